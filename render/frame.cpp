// Placeholder until this subsystem is built.
#include "frame.h"
#include "variablen.h"

const GLubyte col[4][16][3] = {};
void render(void) { allegro_gl_flip(); }
void set_camera_l(void) {}
void set_camera_r(void) {}
void move_camera_l(void) {}
void move_camera_r(void) {}
void glMultMatrix_allegro(MATRIX_f* m) { (void)m; }
void init_lighting(void) {}
