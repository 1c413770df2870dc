// Explosions and engine outlines: life, growth, drift, table limits and the
// particle chain and outline colours as they reach OpenGL.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <allegro.h>
#include <alleggl.h>

#include "testwin.h"
#include "variablen.h"
#include "engine.h"
#include "explode.h"
#include "handmade.h"
#include "scene.h"

namespace {

class Explosions : public ::testing::Test {
protected:
  void SetUp() override
  {
    clear_world();
    chrono = 5000;
    fmult = 0.01f;
  }

  // Starts one explosion at pos drifting along -z at `speed`.
  int start(VECTOR pos, float speed, char property = 3, bool dir = false)
  {
    MATRIX_f m = identity_matrix_f;
    start_explode(&pos, &m, &speed, property, dir, NULL);
    for (int i = MAX_EXPLOSIONS - 1; i >= 0; i--)
      if (explosion[i].active && explosion[i].t == chrono && explosion[i].pos.x == pos.x &&
          explosion[i].pos.y == pos.y && explosion[i].pos.z == pos.z)
        return i;
    return -1;
  }

  // One pass of ms milliseconds.
  void pass(int ms)
  {
    chrono += ms;
    fmult = ms / 1000.0f;
    proceed_explode();
  }
};

TEST_F(Explosions, DirectionsAreUnitLengthWithNonZeroX)
{
  init_explode();
  int positive_x = 0;
  for (int i = 0; i < 64; i++) {
    VECTOR* p = &partikel[0][i];
    EXPECT_NEAR(sqrtf(p->x * p->x + p->y * p->y + p->z * p->z), 1.0f, 1e-5f) << i;
    EXPECT_NE(p->x, 0.0f) << i;
    positive_x += p->x > 0;
  }
  // Spread over the whole sphere, not one side of it.
  EXPECT_GT(positive_x, 8);
  EXPECT_LT(positive_x, 56);
}

TEST_F(Explosions, StartCopiesTheMoverAndDrawsTheFactors)
{
  MATRIX_f m;
  get_y_rotate_matrix_f(&m, 40);
  m.t[0] = 9;  // copied too: all twelve values
  VECTOR pos = vec(1, 2, 3);
  float speed = 77;
  start_explode(&pos, &m, &speed, 5, true, NULL);
  struct explosion* e = &explosion[0];
  ASSERT_TRUE(e->active);
  EXPECT_EQ(memcmp(&e->m, &m, sizeof(m)), 0);
  EXPECT_FLOAT_EQ(e->pos.z, 3);
  EXPECT_FLOAT_EQ(e->speed, 77);
  EXPECT_EQ(e->t, chrono);
  EXPECT_EQ(e->anz, 64);
  EXPECT_FLOAT_EQ(e->mult, 0.1f);
  EXPECT_EQ(e->property, 5);
  EXPECT_TRUE(e->dir);
  float lo = 1, hi = 0;
  for (int j = 0; j < 64; j++) {
    EXPECT_GE(e->partikel[j], 0.0f);
    EXPECT_LE(e->partikel[j], 0.49951171875f);
    // (a random number modulo 1024) / 2048: a whole multiple of 1/2048
    EXPECT_EQ(e->partikel[j] * 2048, floorf(e->partikel[j] * 2048));
    lo = fminf(lo, e->partikel[j]);
    hi = fmaxf(hi, e->partikel[j]);
  }
  EXPECT_LT(lo, hi);
}

TEST_F(Explosions, LivesExactly1800msAndEndsInThePassAfter)
{
  int i = start(vec(0, 0, 0), 0);
  ASSERT_EQ(i, 0);
  for (int k = 0; k < 18; k++)
    pass(100);
  EXPECT_TRUE(explosion[i].active) << "at exactly 1800 ms";
  pass(1);
  EXPECT_FALSE(explosion[i].active);
}

TEST_F(Explosions, TheSeventeenthIsDroppedUntilASlotIsFree)
{
  for (int k = 0; k < MAX_EXPLOSIONS; k++)
    ASSERT_EQ(start(vec((float)k, 0, 0), 0), k);
  struct explosion before[MAX_EXPLOSIONS];
  memcpy(before, explosion, sizeof(before));
  VECTOR p = vec(99, 0, 0);
  float s = 0;
  start_explode(&p, &identity_matrix_f, &s, 1, false, NULL);
  EXPECT_EQ(memcmp(before, explosion, sizeof(before)), 0);

  explosion[6].active = false;
  EXPECT_EQ(start(vec(99, 0, 0), 0), 6);
}

struct DriftCase {
  float speed;
  int passes;  // of 100 ms
  float speed_after;
  float z_after;  // drifting along -z
};

TEST_F(Explosions, DriftsOnAndSlowsAtThirtyPerSecondSquared)
{
  const DriftCase cases[] = {
    {0, 10, 0, 0},          // a stationary object's impact stays put
    // 87 + 84 + ... + 60, each for 0.1 s
    {90, 10, 60, -73.5f},
    // 27 + 24 + ... + 3, then at rest, never backwards
    {30, 15, 0, -13.5f},
  };
  for (const DriftCase& c : cases) {
    SetUp();
    int i = start(vec(0, 0, 0), c.speed);
    for (int k = 0; k < c.passes; k++)
      pass(100);
    EXPECT_NEAR(explosion[i].speed, c.speed_after, 1e-3) << c.speed;
    EXPECT_NEAR(explosion[i].pos.z, c.z_after, 1e-3) << c.speed;
    EXPECT_FLOAT_EQ(explosion[i].pos.x, 0);
  }
}

TEST_F(Explosions, GrowsOncePerParticleLeftAndThinsOut)
{
  int i = start(vec(0, 0, 0), 0);
  // The first pass at age 0: each particle still drawn adds 2/400.
  pass(0);
  EXPECT_NEAR(explosion[i].mult, 0.1f + explosion[i].anz * 0.005f, 1e-5);
  EXPECT_GE(explosion[i].anz, 63);

  // About every other pass one particle fewer.
  int passes = 0;
  while (explosion[i].anz > 0 && passes < 1000) {
    pass(1);
    passes++;
  }
  EXPECT_GT(passes, 64);
  EXPECT_LT(passes, 400);
  ASSERT_LE(explosion[i].anz, 0);

  // No particle left: no growth, and the count may go on falling.
  float mult = explosion[i].mult;
  for (int k = 0; k < 200; k++)
    pass(1);
  EXPECT_FLOAT_EQ(explosion[i].mult, mult);
  EXPECT_TRUE(explosion[i].active);
}

TEST_F(Explosions, GrowthPerPassFallsOffWithAge)
{
  // Each pass adds 2 / (age + 400) once per particle still drawn, the age
  // being the milliseconds since the start.
  int i = start(vec(0, 0, 0), 0);
  const int steps[] = {100, 250, 1, 649, 300, 499};  // ages 100 .. 1799
  for (int ms : steps) {
    float before = explosion[i].mult;
    pass(ms);
    int age = chrono - explosion[i].t;
    int drawn = explosion[i].anz > 0 ? explosion[i].anz : 0;
    float expected = before + drawn * (2.0f / (float)(age + 400));
    EXPECT_NEAR(explosion[i].mult, expected, 1e-5f * expected) << "age " << age;
    EXPECT_GT(explosion[i].mult - before, 0.0f) << "age " << age;
  }
}

TEST_F(Explosions, DriftFollowsTheThirdRowOfAnyMatrix)
{
  const float turns[][3] = {{20, 50, -30}, {64, 0, 0}, {0, -100, 7}};
  for (const auto& r : turns) {
    SetUp();
    MATRIX_f m;
    get_rotation_matrix_f(&m, r[0], r[1], r[2]);
    VECTOR pos = vec(1, 2, 3);
    float speed = 60;
    start_explode(&pos, &m, &speed, 3, false, NULL);
    pass(100);  // slows to 57 first, then moves 5.7 along -row 2
    EXPECT_NEAR(explosion[0].pos.x, 1 - m.v[2][0] * 5.7f, 1e-4) << r[0] << " " << r[1] << " " << r[2];
    EXPECT_NEAR(explosion[0].pos.y, 2 - m.v[2][1] * 5.7f, 1e-4) << r[0] << " " << r[1] << " " << r[2];
    EXPECT_NEAR(explosion[0].pos.z, 3 - m.v[2][2] * 5.7f, 1e-4) << r[0] << " " << r[1] << " " << r[2];
  }
}

// --- engine outlines -----------------------------------------------------

class Outlines : public Explosions {
protected:
  int in_use(int u)
  {
    int n = 0;
    for (int i = 0; i < 10; i++)
      n += unit[u].engine[i].active;
    return n;
  }

  // The unit update's part of it, once per pass.
  void update(int u)
  {
    proceed_engine_outline((short)u);
    if (chrono - unit[u].enginetimer > 100) {
      start_engine_outline((short)u);
      unit[u].enginetimer = chrono;
    }
  }
};

TEST_F(Outlines, RecordedAtTStillThereAtT300DroppedAtT301)
{
  unit[4].active = true;
  unit[4].pos = vec(1, 2, 3);
  get_x_rotate_matrix_f(&unit[4].m, 20);
  int t = chrono;
  start_engine_outline(4);
  EL* e = &unit[4].engine[0];
  ASSERT_TRUE(e->active);
  EXPECT_EQ(e->t, t);
  EXPECT_FLOAT_EQ(e->pos.y, 2);
  EXPECT_EQ(memcmp(&e->m, &unit[4].m, sizeof(MATRIX_f)), 0);

  chrono = t + 300;
  proceed_engine_outline(4);
  EXPECT_TRUE(e->active);
  chrono = t + 301;
  proceed_engine_outline(4);
  EXPECT_FALSE(e->active);
}

TEST_F(Outlines, AUnitFlyingStraightUsesAtMostThree)
{
  unit[4].active = true;
  int most = 0;
  for (int k = 0; k < 500; k++) {
    chrono += 7;
    update(4);
    unit[4].pos.z -= 0.7f;  // 100 units per second along -z
    most = in_use(4) > most ? in_use(4) : most;
  }
  EXPECT_EQ(most, 3);
  // Evenly spaced behind it: recorded 105 ms apart (the first pass of
  // 7 ms steps past 100), 0.1 units per ms.
  int n = 0;
  for (int a = 0; a < 10; a++) {
    EL* ea = &unit[4].engine[a];
    if (!ea->active)
      continue;
    n++;
    for (int b = a + 1; b < 10; b++) {
      EL* eb = &unit[4].engine[b];
      if (!eb->active)
        continue;
      int dt = abs(ea->t - eb->t);
      EXPECT_EQ(dt % 105, 0);
      EXPECT_NEAR(fabsf(ea->pos.z - eb->pos.z), dt * 0.1f, 1e-2);
    }
  }
  EXPECT_GE(n, 2);
}

TEST_F(Outlines, TenAtMostEvenWithoutExpiry)
{
  for (int k = 0; k < 12; k++) {
    chrono += 1;
    start_engine_outline(4);
  }
  EXPECT_EQ(in_use(4), 10);
  EXPECT_EQ(unit[4].engine[9].t, chrono - 2);  // the last two were dropped
}

struct ColourCase {
  int age;
  int entry;
};

TEST_F(Outlines, ColourDarkensWithAgeAndStaysInsideThePalette)
{
  const ColourCase cases[] = {
    {0, 15},   {24, 15},  {25, 14},  {100, 11}, {300, 3},
    {399, 0},  {400, 0},  {425, 0},  {1000, 0}, {1 << 30, 0},
    {-1, 15},  {-100, 15},  // a clock set back never reads past the palette
  };
  for (const ColourCase& c : cases)
    EXPECT_EQ(engine_outline_colour(c.age), c.entry) << "age " << c.age;
}

// --- drawing -------------------------------------------------------------

class Drawing : public Explosions {
protected:
  void SetUp() override
  {
    Explosions::SetUp();
    if (!open_game_window(320, 240))
      GTEST_SKIP() << "no X display";
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  void modelview(float* m) { glGetFloatv(GL_MODELVIEW_MATRIX, m); }
};

TEST_F(Drawing, ParticleOffsetsAccumulateIntoAChain)
{
  init_explode();
  int i = start(vec(0, 0, 0), 0);
  struct explosion* e = &explosion[i];
  e->mult = 2;
  for (int n : {0, 1, 5, -3}) {
    e->anz = (short)n;
    glLoadIdentity();
    draw_explode(i, 0);
    float m[16];
    modelview(m);
    VECTOR sum = {0, 0, 0};
    for (int k = 0; k < n; k++) {
      float f = e->partikel[k] * e->mult;
      sum.x += f * partikel[0][k].x;
      sum.y += f * partikel[0][k].y;
      sum.z += f * partikel[0][k].z;
    }
    // Left where the last particle sits: the sum of all offsets.
    EXPECT_NEAR(m[12], sum.x, 1e-5) << n;
    EXPECT_NEAR(m[13], sum.y, 1e-5) << n;
    EXPECT_NEAR(m[14], sum.z, 1e-5) << n;
  }
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Drawing, TheMonitorCircleIsScaledAndLeftScaled)
{
  draw_circle_explode(2.5f);
  float m[16];
  modelview(m);
  EXPECT_FLOAT_EQ(m[0], 2.5f);
  EXPECT_FLOAT_EQ(m[5], 2.5f);
  EXPECT_FLOAT_EQ(m[10], 2.5f);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Drawing, StaleOutlinesDrawAndLeaveTheMatrixAsFound)
{
  static O3D parts[2];
  static VECTOR verts[2] = {{0, 0, 0}, {1, 0, 0}};
  static short lines[2] = {0, 1};
  memset(parts, 0, sizeof(parts));
  parts[1].vert_anz = 2;
  parts[1].vert = verts;
  parts[1].line_anz = 1;
  parts[1].line = lines;
  model[3].obj_anz = 2;
  model[3].o3d = parts;
  model[3].engine = 1;
  unit[4].active = true;
  unit[4].model = 3;
  unit[4].pos = vec(10, 0, 0);
  unit[4].m = identity_matrix_f;
  start_engine_outline(4);
  chrono += 1000;  // far too old: must still draw with a palette entry
  glTranslatef(1, 2, 3);
  draw_engine_outline(4, true);
  draw_engine_outline(4, false);
  float m[16];
  modelview(m);
  EXPECT_FLOAT_EQ(m[12], 1);
  EXPECT_FLOAT_EQ(m[13], 2);
  EXPECT_FLOAT_EQ(m[14], 3);
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  memset(&model[3], 0, sizeof(MODEL));
}

}  // namespace
