// Reader of init.ini: "key = value ; remark" lines, then the values the
// stereo cameras and the monitors derive from them.
#include "inputINI.h"

#include "datafile.h"

#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Eyes 6.5 cm apart, a 32 cm wide picture 55 cm away, 640 x 480 in 32-bit
// colour with a 24-bit depth buffer, the mouse and the arrow keys aiming.
const INIT default_setup = {
    0.065f,   // aa
    0.32f,    // mb
    0.55f,    // db
    0.0f,     // an
    0.0f,     // zoom
    0.0f,     // ppm
    0,        // aap
    0.0f,     // aspect
    0.5f,     // near_clip
    5000.0f,  // far_clip
    640,      // aufl_w
    480,      // aufl_h
    32,       // farbtiefe
    24,       // z_puffer
    true,     // keyboard_stick
    false,    // mouse_stick
    true,     // aim
    false,    // fullscreen
    true,     // mb_auto: without a file the display's own size gives the width
    GLASSES_REDBLUE,
    false,  // swap_eyes
};

#define INI_LINE 256       // 255 characters and the terminating zero
#define INI_WORD INI_LINE  // a key or a value is never cut: it fits its line

// Copies line[from..] up to the stop character (or the line's end) into out,
// dropping blanks and tabs and lowering '@' and the capitals. Returns the
// index of the stop character, or -1 when the line ended first.
static int collect(const char* line, int from, char stop, char* out)
{
  int n = 0;
  int i;
  for (i = from; line[i]; i++) {
    char ch = line[i];
    if (ch == stop)
      break;
    if (ch == ' ' || ch == '\t')
      continue;
    if (ch >= 64 && ch <= 90)
      ch = (char)(ch + 32);
    out[n++] = ch;
  }
  out[n] = 0;
  return line[i] == stop ? i : -1;
}

static bool blank_line(const char* line)
{
  for (; *line; line++)
    if (*line != ' ' && *line != '\t')
      return false;
  return true;
}

// The keys, in the order they are tried: the first whose keyword begins the
// key wins, so "farclipping" is "farclip" and any "rem..." a remark.
enum {
  KEY_EYES,
  KEY_MONITOR_WIDTH,
  KEY_MONITOR_DISTANCE,
  KEY_COLOUR_BITS,
  KEY_DEPTH_BITS,
  KEY_NEAR_CLIP,
  KEY_FAR_CLIP,
  KEY_MODE_640,
  KEY_MODE_800,
  KEY_MODE_1024,
  KEY_WINDOW_SIZE,
  KEY_FULLSCREEN,
  KEY_GLASSES,
  KEY_SWAP_EYES,
  KEY_KEYBOARD_STICK,
  KEY_MOUSE_STICK,
  KEY_AIM,
  KEY_REMARK,
  KEY_UNKNOWN
};

static const char* const keyword[KEY_UNKNOWN] = {"eyeseperation",
                                                 "monitorwidth",
                                                 "monitordistance",
                                                 "colordepth",
                                                 "z-buffer",
                                                 "nearclip",
                                                 "farclip",
                                                 "resolution640x480",
                                                 "resolution800x600",
                                                 "resolution1024x768",
                                                 "resolution",
                                                 "fullscreen",
                                                 "glasses",
                                                 "swapeyes",
                                                 "keyboardstick",
                                                 "mousestick",
                                                 "aim",
                                                 "rem"};

static int find_key(const char* key)
{
  int k;
  for (k = 0; k < KEY_UNKNOWN; k++)
    if (checkstr(keyword[k], key))
      return k;
  return KEY_UNKNOWN;
}

// A decimal number as a player writes it: an optional sign, digits with at
// most one decimal point, an optional exponent, and nothing else. "5abc",
// "1,5", "nan", "inf" and "0x10" are no numbers; strtod would take a part of
// each, or a value no range check can hold.
static bool decimal(const char* text, double* d)
{
  const char* p = text;
  char* end;
  int digits = 0;

  if (*p == '+' || *p == '-')
    p++;
  for (; *p >= '0' && *p <= '9'; p++)
    digits++;
  if (*p == '.')
    for (p++; *p >= '0' && *p <= '9'; p++)
      digits++;
  if (digits == 0)
    return false;
  if (*p == 'e') {
    p++;
    if (*p == '+' || *p == '-')
      p++;
    if (!(*p >= '0' && *p <= '9'))
      return false;
    while (*p >= '0' && *p <= '9')
      p++;
  }
  if (*p)
    return false;
  *d = strtod(text, &end);
  return *end == 0;
}

// A number as float, turned by hand: a number beyond float's range becomes
// infinite instead of an undefined conversion, so the range checks see it.
static float to_float(double d)
{
  if (d > FLT_MAX)
    return INFINITY;
  if (d < -FLT_MAX)
    return -INFINITY;
  return (float)d;
}

// Bit counts are 16, 24 or 32; anything else (also 1e40 or 24.5) becomes -1
// and is reported with the ranges.
static short bits(double d)
{
  if (d == 16.0 || d == 24.0 || d == 32.0)
    return (short)d;
  return d == 0.0 ? 0 : -1;
}

static float* metres(INIT* init, int k)
{
  switch (k) {
  case KEY_EYES:
    return &init->aa;
  case KEY_MONITOR_WIDTH:
    return &init->mb;
  case KEY_MONITOR_DISTANCE:
    return &init->db;
  case KEY_NEAR_CLIP:
    return &init->near_clip;
  case KEY_FAR_CLIP:
    return &init->far_clip;
  }
  return NULL;
}

static short* bit_count(INIT* init, int k)
{
  if (k == KEY_COLOUR_BITS)
    return &init->farbtiefe;
  if (k == KEY_DEPTH_BITS)
    return &init->z_puffer;
  return NULL;
}

static bool* stick_switch(INIT* init, int k)
{
  if (k == KEY_KEYBOARD_STICK)
    return &init->keyboard_stick;
  if (k == KEY_MOUSE_STICK)
    return &init->mouse_stick;
  if (k == KEY_AIM)
    return &init->aim;
  if (k == KEY_FULLSCREEN)
    return &init->fullscreen;
  if (k == KEY_SWAP_EYES)
    return &init->swap_eyes;
  return NULL;
}

static bool mode_key(int k)
{
  return k == KEY_MODE_640 || k == KEY_MODE_800 || k == KEY_MODE_1024 || k == KEY_WINDOW_SIZE;
}

// "1920x1080": two whole numbers of at most five digits around an x.
static bool window_size(const char* text, int* w, int* h)
{
  int n[2] = {0, 0};
  int part = 0, digits = 0;

  for (const char* p = text;; p++) {
    if (*p >= '0' && *p <= '9') {
      if (++digits > 5)
        return false;
      n[part] = n[part] * 10 + (*p - '0');
    } else if ((*p == 'x' && part == 0) || *p == 0) {
      if (digits == 0)
        return false;
      if (*p == 0)
        break;
      part = 1;
      digits = 0;
    } else {
      return false;
    }
  }
  if (part != 1)
    return false;
  *w = n[0];
  *h = n[1];
  return true;
}

// A key whose line cannot be trusted gets the default set-up's value, as if
// the line were not there; a screen mode key then selects nothing.  Ends the
// console line that the caller began.
static void use_default(int k, INIT* init)
{
  INIT d = default_setup;
  float* m = metres(init, k);
  short* b = bit_count(init, k);
  bool* s = stick_switch(init, k);

  if (m) {
    *m = *metres(&d, k);
    printf("; '%s' uses %g\n", keyword[k], *m);
  } else if (b) {
    *b = *bit_count(&d, k);
    printf("; '%s' uses %d\n", keyword[k], *b);
  } else if (s) {
    *s = *stick_switch(&d, k);
    printf("; '%s' uses %d\n", keyword[k], *s ? 1 : 0);
  } else if (k == KEY_GLASSES) {
    init->glasses = d.glasses;
    printf("; 'glasses' uses redblue\n");
  } else if (mode_key(k)) {
    printf("; it selects no screen mode\n");
  } else {
    printf("\n");
  }
}

// The text of a key or value for the console: bytes that a terminal might
// take for a command are shown as '?'.
static const char* shown(const char* text)
{
  static char out[INI_WORD];
  int n;
  for (n = 0; text[n] && n < INI_WORD - 1; n++)
    out[n] = text[n] >= 32 && text[n] < 127 ? text[n] : '?';
  out[n] = 0;
  return out;
}

static void apply_key(const char* key, const char* value, int line_no, INIT* init)
{
  int k = find_key(key);
  double d = 0.0;

  if (k == KEY_REMARK)
    return;
  if (k == KEY_UNKNOWN) {
    printf("!!! '%s' unbekannt !!!\n", shown(key));
    return;
  }
  if (k == KEY_MONITOR_WIDTH && strcmp(value, "auto") == 0) {
    init->mb_auto = true;
    init->mb = default_setup.mb;  // until the display is asked, once the window is open
    return;
  }
  if (k == KEY_MONITOR_WIDTH)
    init->mb_auto = false;  // a number still wins, also over an earlier auto
  if (k == KEY_GLASSES) {
    if (strcmp(value, "redblue") == 0 || strcmp(value, "redcyan") == 0) {
      init->glasses = value[3] == 'b' ? GLASSES_REDBLUE : GLASSES_REDCYAN;
    } else {
      printf("init.ini: line %d: 'glasses' = '%s' is not redblue or redcyan", line_no, shown(value));
      use_default(k, init);
    }
    return;
  }
  if (k == KEY_WINDOW_SIZE) {
    int w, h;
    if (!window_size(value, &w, &h) || w > WINDOW_MAX || h > WINDOW_MAX) {
      printf("init.ini: line %d: 'resolution' = '%s' is not a size like 1920x1080", line_no, shown(value));
      use_default(k, init);
    } else if (w < WINDOW_MIN_W || h < WINDOW_MIN_H) {
      printf("init.ini: line %d: 'resolution' = '%s' is smaller than 640x480", line_no, shown(value));
      use_default(k, init);
    } else {
      init->aufl_w = (short)w;
      init->aufl_h = (short)h;
    }
    return;
  }
  // Switches and screen modes take 0 or 1, the others any decimal number;
  // the ranges are checked once the whole file is read.
  bool flag = stick_switch(init, k) || mode_key(k);
  if (!decimal(value, &d) || (flag && d != 0.0 && d != 1.0)) {
    printf("init.ini: line %d: '%s' = '%s' is not %s", line_no, keyword[k], shown(value),
           flag ? "0 or 1" : "a number");
    use_default(k, init);
    return;
  }
  if (metres(init, k)) {
    *metres(init, k) = to_float(d);
  } else if (bit_count(init, k)) {
    *bit_count(init, k) = bits(d);
  } else if (stick_switch(init, k)) {
    *stick_switch(init, k) = d != 0.0;
  } else if (d == 1.0) {
    init->aufl_w = k == KEY_MODE_640 ? 640 : k == KEY_MODE_800 ? 800 : 1024;
    init->aufl_h = k == KEY_MODE_640 ? 480 : k == KEY_MODE_800 ? 600 : 768;
  }
}

// The set-ups the game accepts.  The clip ranges do not overlap and the far
// plane lies beyond the farthest monitor (the stereo cameras' near plane) and
// beyond the station at the start, so every view shows the scenario.
#define EYES_MIN 0.03f
#define EYES_MAX 0.09f
#define MONITOR_WIDTH_MIN 0.1f
#define MONITOR_WIDTH_MAX 10.0f
#define MONITOR_DISTANCE_MIN 0.2f
#define MONITOR_DISTANCE_MAX 20.0f
#define NEAR_CLIP_MIN 0.01f
#define NEAR_CLIP_MAX 10.0f
#define FAR_CLIP_MIN 2000.0f
#define FAR_CLIP_MAX 100000.0f

// Zero is what a missing key or an unreadable number leaves.
static void keep_in_range(float* v, float lo, float hi, float fallback, const char* name)
{
  if (*v == 0.0f || isnan(*v)) {
    printf("init.ini: '%s' is missing or unusable, using %g\n", name, fallback);
    *v = fallback;
  } else if (!(*v >= lo && *v <= hi)) {
    printf("init.ini: '%s' = %g is outside %g to %g, using %g\n", name, *v, lo, hi, fallback);
    *v = fallback;
  }
}

static void keep_bits(short* v, short fallback, const char* name)
{
  if (*v == 0) {
    printf("init.ini: '%s' is missing or unusable, using %d\n", name, fallback);
    *v = fallback;
  } else if (*v != 16 && *v != 24 && *v != 32) {
    printf("init.ini: '%s' is not 16, 24 or 32, using %d\n", name, fallback);
    *v = fallback;
  }
}

// Every value within a plausible range; whatever is missing or outside is
// reported by name and replaced by the default set-up's value.  The range
// also keeps the derived values finite: aap stays below a thousand pixels.
static void sane_values(INIT* init)
{
  const INIT& d = default_setup;

  keep_in_range(&init->aa, EYES_MIN, EYES_MAX, d.aa, "eyeseperation");
  keep_in_range(&init->mb, MONITOR_WIDTH_MIN, MONITOR_WIDTH_MAX, d.mb, "monitorwidth");
  keep_in_range(&init->db, MONITOR_DISTANCE_MIN, MONITOR_DISTANCE_MAX, d.db, "monitordistance");
  keep_in_range(&init->near_clip, NEAR_CLIP_MIN, NEAR_CLIP_MAX, d.near_clip, "nearclip");
  keep_in_range(&init->far_clip, FAR_CLIP_MIN, FAR_CLIP_MAX, d.far_clip, "farclip");
  keep_bits(&init->farbtiefe, d.farbtiefe, "colordepth");
  keep_bits(&init->z_puffer, d.z_puffer, "z-buffer");
}

static void derive(INIT* init)
{
  init->an = init->aa / 2.0f;
  init->zoom = (float)(2.0 * atan((init->mb / 2.0 + init->an) / init->db) * 57.0);
  init->ppm = (float)init->aufl_w / init->mb;
  init->aap = (int)(init->aa * init->ppm);
  init->aspect = (float)(init->aap + init->aufl_w) / (float)(init->aufl_h - 113);
}

// What makes a whole line untrustworthy.
enum { LINE_FINE, LINE_TOO_LONG, LINE_WITH_NUL };

// Reads one line, up to its line feed or the end of the file, into buf: at
// most 255 characters are kept, the rest is read and dropped.  A carriage
// return before the line end belongs to the line end.  *fault says whether
// the line was longer than 255 characters or held a NUL byte, which would
// hide the rest of the line from the parser.  False at the end of the file.
static bool read_line(FILE* in, char* buf, int* line_no, int* fault)
{
  int ch = getc(in);
  int n = 0;
  long length = 0;
  int last = 0;
  bool nul = false;

  if (ch == EOF)
    return false;
  (*line_no)++;
  for (; ch != EOF && ch != '\n'; ch = getc(in)) {
    if (ch == 0)
      nul = true;
    if (n < INI_LINE - 1)
      buf[n++] = (char)ch;
    length++;
    last = ch;
  }
  if (last == '\r') {
    if (n == length)
      n--;
    length--;
  }
  buf[n] = 0;
  *fault = length > INI_LINE - 1 ? LINE_TOO_LONG : nul ? LINE_WITH_NUL : LINE_FINE;
  return true;
}

void read_ini(FILE* in, INIT* init)
{
  char line[INI_LINE];
  char key[INI_WORD];
  char value[INI_WORD];
  int line_no = 0;
  int fault;

  init->aufl_w = default_setup.aufl_w;
  init->aufl_h = default_setup.aufl_h;
  init->keyboard_stick = default_setup.keyboard_stick;
  init->mouse_stick = default_setup.mouse_stick;
  init->aim = default_setup.aim;
  init->fullscreen = default_setup.fullscreen;
  init->mb_auto = false;  // a file measures the screen only when it says auto
  init->glasses = default_setup.glasses;
  init->swap_eyes = default_setup.swap_eyes;

  while (read_line(in, line, &line_no, &fault)) {
    int eq;
    if (fault == LINE_FINE && blank_line(line))
      continue;
    eq = collect(line, 0, '=', key);
    if (fault != LINE_FINE) {
      // Nothing of such a line is taken: a value cut at the limit, or the
      // half of a line behind a NUL, is not what the player wrote.
      printf("init.ini: line %d %s and is ignored", line_no,
             fault == LINE_TOO_LONG ? "is longer than 255 characters" : "holds a NUL byte");
      use_default(eq < 0 ? KEY_UNKNOWN : find_key(key), init);
      continue;
    }
    if (eq < 0) {
      printf("init.ini: line %d has no '=' and is ignored\n", line_no);
      continue;
    }
    // A value without ';' runs to the end of the line; it is taken only when
    // it is a number, so a remark without ';' is reported, not read.
    collect(line, eq + 1, ';', value);
    apply_key(key, value, line_no, init);
  }

  sane_values(init);
  derive(init);
}

void set_viewing_width(INIT* init, float mb)
{
  init->mb = mb;
  derive(init);
}

static void use_default_setup(INIT* init)
{
  *init = default_setup;
  derive(init);
}

void lese_ini(const char* datei, INIT* init)
{
  // Only a regular file of at most 64 KiB: a FIFO would block the start and
  // /dev/zero would be read as blank lines for ever.
  DataFault fault;
  FILE* in = open_data_file(datei, MAX_INI_BYTES, NULL, &fault);
  if (!in) {
    if (fault == DATA_MISSING) {
      fprintf(stderr, " Konnte Quelldatei nicht finden \n");
      printf("init.ini: '%s' not found, using the default viewing set-up\n", datei);
    } else if (fault == DATA_DENIED) {
      printf("init.ini: cannot read '%s' (permission denied), using the default viewing set-up\n", datei);
    } else {
      printf("init.ini: '%s' is %s, using the default viewing set-up\n", datei,
             fault == DATA_TOO_LARGE ? "larger than 64 KiB" : data_fault_text(fault));
    }
    use_default_setup(init);
    return;
  }
  read_ini(in, init);
  fclose(in);
}
