// What the drawing files share: the eye palettes, the hand-over of an
// Allegro matrix to OpenGL, the screen size, the player's target and the
// drawing state of a new screen.
#ifndef GFX_H
#define GFX_H

#include <allegro.h>
#include <alleggl.h>

// Palettes by eye: 0 left, 1 right, 2 left hit flash, 3 right hit flash.
extern const GLubyte col[4][16][3];

// Scratch for the one matrix being handed to OpenGL.
extern GLfloat glm[16];

void glMultMatrix_allegro(MATRIX_f* m);

// The drawing state every frame relies on, set once on a new screen:
// culled back faces, flat shading, the clear colour, vertex arrays on.
void init_gl_state(void);

// Screen size from the current graphics driver, 0 when there is none.
int screen_width(void);
int screen_height(void);

// The cockpit panel's scale on the current screen (1 at 640 x 480) and the
// rows it takes along the bottom; the view is the rest above it.
int screen_panel_scale(void);
int screen_panel_rows(void);

// The player's target, or 0 when there is none or it names no unit slot.
int player_target(void);

#endif
