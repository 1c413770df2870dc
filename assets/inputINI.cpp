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
};

#define INI_LINE 256  // 255 characters and the terminating zero
#define INI_WORD 128  // keys and values: 127 characters and the zero

// Copies line[from..] up to the stop character (or the line's end) into out,
// dropping blanks and lowering '@' and the capitals. Returns the index of the
// stop character, or -1 when the line ended first.
static int collect(const char* line, int from, char stop, char* out)
{
  int n = 0;
  int i;
  for (i = from; line[i] && line[i] != '\n' && line[i] != '\r'; i++) {
    char ch = line[i];
    if (ch == stop)
      break;
    if (ch == ' ')
      continue;
    if (ch >= 64 && ch <= 90)
      ch = (char)(ch + 32);
    if (n < INI_WORD - 1)
      out[n++] = ch;
  }
  out[n] = 0;
  return line[i] == stop ? i : -1;
}

static bool blank_line(const char* line)
{
  for (; *line; line++)
    if (*line != ' ' && *line != '\t' && *line != '\n' && *line != '\r')
      return false;
  return true;
}

// A value as a number; what cannot be read is 0.  Read in double and turned
// into float by hand: a number beyond float's range becomes infinite instead
// of an undefined conversion, so the range checks see it.
static float number(const char* value)
{
  double d = strtod(value, NULL);
  if (d > FLT_MAX)
    return INFINITY;
  if (d < -FLT_MAX)
    return -INFINITY;
  return (float)d;
}

// Bit counts are 16, 24 or 32; anything else (also 1e40 or 24.5) becomes -1
// and is reported with the ranges.
static short bits(const char* value)
{
  double d = strtod(value, NULL);
  if (d == 16.0 || d == 24.0 || d == 32.0)
    return (short)d;
  return d == 0.0 ? 0 : -1;
}

static void apply_key(const char* key, const char* value, INIT* init)
{
  if (checkstr("eyeseperation", key))
    init->aa = number(value);
  else if (checkstr("monitorwidth", key))
    init->mb = number(value);
  else if (checkstr("monitordistance", key))
    init->db = number(value);
  else if (checkstr("colordepth", key))
    init->farbtiefe = bits(value);
  else if (checkstr("z-buffer", key))
    init->z_puffer = bits(value);
  else if (checkstr("nearclip", key))
    init->near_clip = number(value);
  else if (checkstr("farclip", key))
    init->far_clip = number(value);
  else if (checkstr("resolution640x480", key)) {
    if (value[0] == '1') {
      init->aufl_w = 640;
      init->aufl_h = 480;
    }
  } else if (checkstr("resolution800x600", key)) {
    if (value[0] == '1') {
      init->aufl_w = 800;
      init->aufl_h = 600;
    }
  } else if (checkstr("resolution1024x768", key)) {
    if (value[0] == '1') {
      init->aufl_w = 1024;
      init->aufl_h = 768;
    }
  } else if (checkstr("keyboardstick", key))
    init->keyboard_stick = number(value) != 0.0f;
  else if (checkstr("mousestick", key))
    init->mouse_stick = number(value) != 0.0f;
  else if (checkstr("aim", key))
    init->aim = number(value) != 0.0f;
  else if (checkstr("rem", key))
    ;
  else
    printf("!!! '%s' unbekannt !!!\n", key);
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

// Reads one line into buf; the rest of an over-long line is read and dropped.
// Returns false at the end of the file.
static bool read_line(FILE* in, char* buf, int* line_no)
{
  size_t len;
  if (!fgets(buf, INI_LINE, in))
    return false;
  (*line_no)++;
  len = strlen(buf);
  if (len == INI_LINE - 1 && buf[len - 1] != '\n') {
    int ch = fgetc(in);
    // Exactly 255 characters: only the line end was left unread.
    if (ch == '\n' || ch == EOF)
      return true;
    printf("init.ini: line %d is longer than %d characters; the rest is ignored\n", *line_no, INI_LINE - 1);
    while ((ch = fgetc(in)) != EOF && ch != '\n')
      ;
  }
  return true;
}

void read_ini(FILE* in, INIT* init)
{
  char line[INI_LINE];
  char key[INI_WORD];
  char value[INI_WORD];
  int line_no = 0;

  init->aufl_w = default_setup.aufl_w;
  init->aufl_h = default_setup.aufl_h;
  init->keyboard_stick = default_setup.keyboard_stick;
  init->mouse_stick = default_setup.mouse_stick;
  init->aim = default_setup.aim;

  while (read_line(in, line, &line_no)) {
    int eq;
    if (blank_line(line))
      continue;
    eq = collect(line, 0, '=', key);
    if (eq < 0) {
      printf("init.ini: line %d has no '=' and is ignored\n", line_no);
      continue;
    }
    // A missing ';' ends the value at the end of the line.
    collect(line, eq + 1, ';', value);
    apply_key(key, value, init);
  }

  sane_values(init);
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
