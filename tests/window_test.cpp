// The game's OpenGL screen as init_gfx leaves it: size, base state and a
// depth buffer that really sorts.
#include <gtest/gtest.h>

#include <allegro.h>
#include <alleggl.h>

#include "testwin.h"
#include "variablen.h"

namespace {

// Checks the OpenGL state that open_game_window leaves behind, then draws into the window and
// reads a pixel back. SetUp runs before each test, and a failed open skips the body, so a machine
// without a display reports skips and not failures. The state test only queries; the depth test
// sets its own viewport, matrices and depth test first.
class Window : public testing::Test {
 protected:
  void SetUp() override
  {
    if (!open_game_window())
      GTEST_SKIP() << "no X display";
  }
};

TEST_F(Window, OpensAtTheConfiguredSizeWithTheBaseState)
{
  EXPECT_EQ(SCREEN_W, 640);
  EXPECT_EQ(SCREEN_H, 480);
  GLint v[2];
  glGetIntegerv(GL_CULL_FACE_MODE, v);
  EXPECT_EQ(v[0], GL_BACK);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  glGetIntegerv(GL_FRONT_FACE, v);
  EXPECT_EQ(v[0], GL_CCW);
  glGetIntegerv(GL_SHADE_MODEL, v);
  EXPECT_EQ(v[0], GL_FLAT);
  glGetIntegerv(GL_POLYGON_MODE, v);
  EXPECT_EQ(v[0], GL_FILL);
  // GL_POLYGON_MODE returns two values, front faces then back faces, so v needs two elements.
  EXPECT_EQ(v[1], GL_POINT);
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_NEAR(clear[0], 0.156f, 1e-3);
  EXPECT_NEAR(clear[3], 1.0f, 1e-6);
  GLint alpha_func;
  GLfloat alpha_ref;
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &alpha_func);
  glGetFloatv(GL_ALPHA_TEST_REF, &alpha_ref);
  EXPECT_EQ(alpha_func, GL_GREATER);
  EXPECT_FLOAT_EQ(alpha_ref, 0.5f);
  GLint doublebuffer = 0;
  glGetIntegerv(GL_DOUBLEBUFFER, &doublebuffer);
  EXPECT_TRUE(doublebuffer);
}

// The corners run counter-clockwise seen from +z, so back-face culling keeps the quad.
void quad(float z, GLubyte r, GLubyte g, GLubyte b)
{
  glColor3ub(r, g, b);
  glBegin(GL_QUADS);
  glVertex3f(-1, -1, z);
  glVertex3f(1, -1, z);
  glVertex3f(1, 1, z);
  glVertex3f(-1, 1, z);
  glEnd();
}

TEST_F(Window, DepthBufferHidesWhatLiesBehind)
{
  GLint bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  EXPECT_GE(bits, 16);

  glViewport(0, 0, 640, 480);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Near 0 and far 10 put z = -2 at depth 0.2 and z = -5 at 0.5.
  glOrtho(-1, 1, -1, 1, 0, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The near red square first, then the far blue one: the red must stay.
  quad(-2, 255, 0, 0);
  quad(-5, 0, 0, 255);
  std::vector<unsigned char> px = read_pixels(320, 240, 1, 1);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[2], 0);
}

}  // namespace
