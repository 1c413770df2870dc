// One stereo frame: cameras, lighting, the anaglyph and the HUD.
#ifndef FRAME_H
#define FRAME_H

#include <allegro.h>
#include <alleggl.h>

// Palettes by eye: 0 left, 1 right, 2 left hit flash, 3 right hit flash.
extern const GLubyte col[4][16][3];

// Scratch for the one matrix being handed to OpenGL.
extern GLfloat glm[16];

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
void glMultMatrix_allegro(MATRIX_f* m);
// Half-height of the stereo window on the monitor plane, in metres: the
// monitor's width times the view's own aspect, so pixels stay square.
double view_half_height(void);
void init_lighting(void);

// Screen size from the current graphics driver, 0 when there is none.
int screen_width(void);
int screen_height(void);

// The player's target, or 0 when there is none or it names no unit slot.
int player_target(void);

#endif
