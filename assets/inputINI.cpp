// Reader of init.ini: "key = value ; remark" lines, then the values the
// stereo cameras and the monitors derive from them.
#include "inputINI.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define INI_LINE 256  // 255 characters and the terminating zero
#define INI_WORD 128  // keys and values: 127 characters and the zero

// 1 when wort begins with the whole of arg.
static int checkstr(const char* arg, const char* wort)
{
  while (*arg) {
    if (*arg != *wort)
      return 0;
    arg++;
    wort++;
  }
  return 1;
}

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

static void apply_key(const char* key, const char* value, INIT* init)
{
  if (checkstr("eyeseperation", key))
    init->aa = (float)atof(value);
  else if (checkstr("monitorwidth", key))
    init->mb = (float)atof(value);
  else if (checkstr("monitordistance", key))
    init->db = (float)atof(value);
  else if (checkstr("colordepth", key))
    init->farbtiefe = (short)atoi(value);
  else if (checkstr("z-buffer", key))
    init->z_puffer = (short)atoi(value);
  else if (checkstr("nearclip", key))
    init->near_clip = (float)atof(value);
  else if (checkstr("farclip", key))
    init->far_clip = (float)atof(value);
  else if (checkstr("resolution640x480", key)) {
    if (value[0] == '1') { init->aufl_w = 640; init->aufl_h = 480; }
  } else if (checkstr("resolution800x600", key)) {
    if (value[0] == '1') { init->aufl_w = 800; init->aufl_h = 600; }
  } else if (checkstr("resolution1024x768", key)) {
    if (value[0] == '1') { init->aufl_w = 1024; init->aufl_h = 768; }
  } else if (checkstr("keyboardstick", key))
    init->keyboard_stick = atoi(value) != 0;
  else if (checkstr("rem", key))
    ;
  else
    printf("!!! '%s' unbekannt !!!\n", key);
}

static void default_float(float* v, float fallback, bool positive, const char* name)
{
  if (!isfinite(*v) || (positive && *v <= 0.0f)) {
    printf("init.ini: '%s' is missing or unusable, using %g\n", name, fallback);
    *v = fallback;
  }
}

static void default_short(short* v, short fallback, const char* name)
{
  if (*v <= 0) {
    printf("init.ini: '%s' is missing or unusable, using %d\n", name, fallback);
    *v = fallback;
  }
}

// Values the projections divide by, and the screen mode, must be usable;
// a missing or broken key falls back to a common desktop set-up.
static void sane_values(INIT* init)
{
  default_float(&init->aa, 0.065f, false, "eyeseperation");
  default_float(&init->mb, 0.32f, true, "monitorwidth");
  default_float(&init->db, 0.55f, true, "monitordistance");
  default_float(&init->near_clip, 0.5f, true, "nearclip");
  default_float(&init->far_clip, 5000.0f, true, "farclip");
  default_short(&init->farbtiefe, 32, "colordepth");
  default_short(&init->z_puffer, 24, "z-buffer");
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
    printf("init.ini: line %d is longer than %d characters; the rest is ignored\n",
           *line_no, INI_LINE - 1);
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

  init->aufl_w = 640;
  init->aufl_h = 480;
  init->keyboard_stick = true;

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

void lese_ini(const char* datei, INIT* init)
{
  FILE* in = fopen(datei, "r");
  if (!in) {
    fprintf(stderr, " Konnte Quelldatei nicht finden \n");
    printf("init.ini: '%s' not found, using the default viewing set-up\n", datei);
    init->aufl_w = 640;
    init->aufl_h = 480;
    init->keyboard_stick = true;
    init->aa = 0.065f;
    init->mb = 0.32f;
    init->db = 0.55f;
    init->near_clip = 0.5f;
    init->far_clip = 5000.0f;
    init->farbtiefe = 32;
    init->z_puffer = 24;
    derive(init);
    return;
  }
  read_ini(in, init);
  fclose(in);
}
