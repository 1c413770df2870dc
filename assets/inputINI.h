// Reader of init.ini: the viewer's set-up, the screen mode and clipping.
#ifndef INPUTINI_H
#define INPUTINI_H

#include <stdio.h>

typedef struct INIT {
  float aa;      // eye separation, metres
  float mb;      // monitor width, metres
  float db;      // eyes to monitor, metres
  float an;      // half the eye separation
  float zoom;    // front-view monitor's full view angle, degrees
  float ppm;     // pixels per metre
  int aap;       // eye separation in pixels
  float aspect;  // front-view monitor's aspect
  float near_clip;
  float far_clip;
  short aufl_w;
  short aufl_h;
  short farbtiefe;      // colour depth
  short z_puffer;       // depth-buffer bits
  bool keyboard_stick;  // arrow keys fly the ship when no joystick is found
  bool mouse_stick;     // the mouse flies it instead
  bool aim;             // the mouse and the arrow keys move an aim the ship turns onto
} INIT;

// The cockpit panel takes the bottom PANEL_ROWS rows of the screen; the 3D
// view, with the nose at its centre, is the rest above it.
#define PANEL_ROWS 113

// The viewing set-up of a usual desk: what a missing init.ini gives, what
// a missing or implausible key falls back to, and what the shipped
// init.ini says.  The derived values (an, zoom, ppm, aap, aspect) are 0
// here; the reader works them out.
extern const INIT default_setup;

void lese_ini(const char* datei, INIT* init);
void read_ini(FILE* in, INIT* init);

#endif
