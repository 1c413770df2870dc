// What the drawing files share: the eye palettes, the hand-over of an
// Allegro matrix to OpenGL, the screen size, the player's target and the
// drawing state of a new screen. It sits below the frame, the scene and
// the cockpit, so none of them has to include another to reach these.
#include "gfx.h"

#include "variablen.h"
#include "layout.h"

// The palette keeps its rows of four colours.
// clang-format off
const GLubyte col[4][16][3] = {
  // left eye: reds
  {{0, 40, 40}, {11, 40, 40}, {21, 40, 40}, {32, 40, 40},
   {43, 40, 39}, {53, 40, 39}, {64, 39, 39}, {75, 38, 39},
   {85, 37, 38}, {96, 36, 37}, {107, 32, 34}, {117, 28, 34},
   {128, 24, 33}, {139, 17, 29}, {149, 15, 29}, {160, 5, 20}},
  // right eye: blues
  {{0, 0, 0}, {0, 0, 16}, {0, 0, 32}, {0, 0, 48},
   {0, 0, 64}, {0, 0, 80}, {0, 0, 96}, {0, 0, 112},
   {0, 0, 128}, {0, 0, 144}, {0, 0, 160}, {0, 0, 176},
   {0, 0, 192}, {0, 0, 208}, {0, 0, 224}, {0, 0, 240}},
  // left eye hit flash
  {{160, 5, 20}, {160, 5, 20}, {160, 5, 20}, {160, 5, 20},
   {160, 5, 20}, {160, 5, 20}, {160, 5, 20}, {160, 5, 20},
   {160, 5, 20}, {160, 5, 20}, {160, 5, 20}, {160, 5, 20},
   {160, 5, 20}, {160, 5, 20}, {160, 5, 20}, {160, 5, 20}},
  // right eye hit flash
  {{0, 0, 240}, {0, 0, 240}, {0, 0, 240}, {0, 0, 240},
   {0, 0, 240}, {0, 0, 240}, {0, 0, 240}, {0, 0, 240},
   {0, 0, 240}, {0, 0, 240}, {0, 0, 240}, {0, 0, 240},
   {0, 0, 240}, {0, 0, 240}, {0, 0, 240}, {0, 0, 240}},
};
// clang-format on

GLfloat glm[16];

int screen_width(void)
{
  return gfx_driver ? gfx_driver->w : 0;
}

int screen_height(void)
{
  return gfx_driver ? gfx_driver->h : 0;
}

int screen_panel_scale(void)
{
  return panel_scale(screen_width(), screen_height());
}

int screen_panel_rows(void)
{
  return panel_rows(screen_width(), screen_height());
}

int player_target(void)
{
  int t = unit[SLOT_PLAYER].target;
  if (t <= 0 || t >= MAX_UNITS)
    return NO_TARGET;
  return t;
}

void glMultMatrix_allegro(MATRIX_f* m)
{
  allegro_gl_MATRIX_f_to_GLfloat(m, glm);
  glMultMatrixf(glm);
}

void init_gl_state(void)
{
  glPolygonMode(GL_FRONT, GL_FILL);
  glPolygonMode(GL_BACK, GL_POINT);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glShadeModel(GL_FLAT);
  glAlphaFunc(GL_GREATER, 0.5f);
  glClearColor(0.156f, 0.156f, 0.156f, 1.0f);
  glEnableClientState(GL_VERTEX_ARRAY);
}
