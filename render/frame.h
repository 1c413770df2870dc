// One stereo frame: cameras, lighting, the anaglyph and the HUD.
#ifndef FRAME_H
#define FRAME_H

#include <allegro.h>
#include <alleggl.h>

extern const GLubyte col[4][16][3];

void render(void);
void set_camera_l(void);
void set_camera_r(void);
void move_camera_l(void);
void move_camera_r(void);
void glMultMatrix_allegro(MATRIX_f* m);
void init_lighting(void);

#endif
