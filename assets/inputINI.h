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
  bool fullscreen;      // the whole screen at the desktop's own size
  bool mb_auto;         // monitorwidth = auto: mb is measured from the display once the window is open
  char glasses;         // GLASSES_REDBLUE or GLASSES_REDCYAN
  bool swap_eyes;       // glasses worn with the red filter over the right eye
} INIT;

// The glasses the anaglyph is made for: red/blue keeps the left eye's picture
// in red and green; red/cyan gives the right eye green and blue.
enum { GLASSES_REDBLUE, GLASSES_REDCYAN };

// Window sizes a resolution = WxH line may ask for.
#define WINDOW_MIN_W 640
#define WINDOW_MIN_H 480
#define WINDOW_MAX 16384

// The cockpit panel takes the bottom PANEL_ROWS rows of the screen; the 3D
// view, with the nose at its centre, is the rest above it.
#define PANEL_ROWS 113

// The viewing set-up of a usual desk: what a missing init.ini gives, what
// a missing or implausible key falls back to, and what the shipped
// init.ini says.  The derived values (an, zoom, ppm, aap, aspect) are 0
// here; the reader works them out.
extern const INIT default_setup;

// Sets the monitor width (metres) and works out again what follows from it
// and the screen size: the width measured from the display, or a window of
// another size than init.ini asked for.
void set_viewing_width(INIT* init, float mb);

void lese_ini(const char* datei, INIT* init);
void read_ini(FILE* in, INIT* init);

#endif
