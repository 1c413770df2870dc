// One stereo frame: cameras, lighting, the anaglyph and the HUD.
#ifndef FRAME_H
#define FRAME_H

#include <allegro.h>
#include <alleggl.h>

#include "gfx.h"
#include "panel.h"  // PANEL_HEIGHT: the cockpit panel along the bottom

// Draws the whole frame into the back buffer without presenting it
// (tests read the pixels back from here).
void render_frame(void);
// render_frame, then present.
void render(void);
void set_camera_l(void);
void set_camera_r(void);
void move_camera_l(void);
void move_camera_r(void);
// Half-height of the stereo window on the monitor plane, in metres: the
// monitor's width times the view's own aspect, so pixels stay square.
double view_half_height(void);
void init_lighting(void);

#endif
