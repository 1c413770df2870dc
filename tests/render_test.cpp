// The stereo frame drawn through the real AllegroGL window on Mesa: the
// anaglyph, the units, hit flashes, markers, GL state left behind, and the
// HUD text. Pixels are read back before the flip.
#include <float.h>
#include <algorithm>
#include <gtest/gtest.h>

#include "render_fixtures.h"
#include "scenetest.h"
#include "cockpit.h"
#include "explode.h"
#include "font.h"
#include "aim.h"

namespace {

const int W = 640, H = 480;
const int CX = 320;                                 // centre of the 3D view
const int CY = PANEL_HEIGHT + (H - PANEL_HEIGHT) / 2;

const short QUAD15 = 20;  // big quad in palette colour 15
const short QUAD3 = 21;   // quad in palette colour 3
const short BLOCK = 22;   // wide quad that hides what is behind it

// Pixels from the view centre of an offset at a distance (no eye shift).
int view_px(float offset, float dist)
{
  return (int)lround(offset / (dist * 0.09175f / init.db) * (H - PANEL_HEIGHT) / 2.0f);
}

class RenderTest : public SceneTest {
 protected:
  void set_scene() override
  {
    install_model(QUAD15, {quad_part(4, 15)});
    install_model(QUAD3, {quad_part(4, 3)});
    install_model(BLOCK, {quad_part(8, 3)});
    install_block_fonts();
  }

  // One eye pass alone, all channels writable, into a clean buffer.
  Pixels eye_pass(bool right)
  {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (right)
      set_camera_r();
    else
      set_camera_l();
    glEnable(GL_DEPTH_TEST);
    if (right)
      move_camera_r();
    else
      move_camera_l();
    render_pipeline(right ? 1 : 0);
    return grab(0, PANEL_HEIGHT, W, H - PANEL_HEIGHT);
  }
};

TEST_F(RenderTest, AnaglyphTakesRedAndGreenFromLeftPaletteAndBlueFromRight)
{
  place_fx_unit(1, QUAD15, 0, 0, -50);
  list_units({1});
  render_frame();
  Pixels p = grab_screen();

  // Colour 15: left (160, 5, 20), right (0, 0, 240).
  Rgb centre = p.at(CX, CY);
  EXPECT_TRUE(near_rgb(centre, lit(160), 5, lit(240)))
      << centre.r << "," << centre.g << "," << centre.b;
  // Where nothing was drawn the clear colour stays in all channels.
  EXPECT_TRUE(is_background(p.at(5, H - 5)));
}

TEST_F(RenderTest, RightPassAloneWritesOnlyBlueOverTheLeftImage)
{
  // Only the right eye sees this quad: with a wide separation it lies left
  // of the left eye's window and inside the right eye's at this depth.
  init.aa = 0.4f;
  init.an = 0.2f;
  camera.stereo = {init.an, 0, 0};
  install_model(QUAD15, {quad_part(0.05f, 15)});
  place_fx_unit(1, QUAD15, -0.3f, 0, -0.9f);
  list_units({1});
  Pixels left = eye_pass(false);
  Pixels right = eye_pass(true);
  auto drawn = [](Rgb c) { return !is_background(c); };
  ASSERT_GT(right.count(0, PANEL_HEIGHT, W, H - PANEL_HEIGHT, drawn), 0);

  render_frame();
  Pixels p = grab_screen();
  // Pixels the right eye drew but the left did not: red and green stay the
  // clear colour's, blue is the right palette's.
  int checked = 0;
  for (int y = PANEL_HEIGHT; y < H; y += 3)
    for (int x = 0; x < W; x += 3) {
      if (drawn(right.at(x, y)) && !drawn(left.at(x, y))) {
        Rgb c = p.at(x, y);
        EXPECT_TRUE(near_rgb(c, 40, 40, lit(240))) << x << "," << y << ": " << c.r << "," << c.g << "," << c.b;
        checked++;
      }
    }
  EXPECT_GT(checked, 0);
}

TEST_F(RenderTest, ZeroEyeSeparationGivesTheSameImageForBothEyes)
{
  install_model(QUAD15, {quad_part(0.5f, 15)});
  place_fx_unit(1, QUAD15, 0.3f, 0.2f, -5);
  list_units({1});
  auto drawn = [](Rgb c) { return !is_background(c); };

  struct { float aa; bool same; } cases[] = {{0.0f, true}, {0.065f, false}};
  for (auto& tc : cases) {
    derive_view(tc.aa);
    Pixels l = eye_pass(false);
    Pixels r = eye_pass(true);
    int differ = 0, covered = 0;
    for (int y = PANEL_HEIGHT; y < H; y++)
      for (int x = 0; x < W; x++) {
        covered += drawn(l.at(x, y));
        differ += drawn(l.at(x, y)) != drawn(r.at(x, y));
      }
    EXPECT_GT(covered, 100) << "aa " << tc.aa;
    if (tc.same)
      EXPECT_EQ(differ, 0) << "aa " << tc.aa;
    else
      EXPECT_GT(differ, 100) << "aa " << tc.aa;
  }
}

TEST_F(RenderTest, UnitAheadIsAtTheViewCentreAndUnitBehindIsNotDrawn)
{
  derive_view(0.0f);  // no eye shift: the image is centred on the view
  place_fx_unit(1, QUAD15, 0, 0, -50);
  place_fx_unit(2, QUAD15, 0, 0, 50);
  get_y_rotate_matrix_f(&unit[2].m, 128);  // turned to face the player
  auto drawn = [](Rgb c) { return !is_background(c); };

  list_units({1});
  render_frame();
  Pixels ahead = grab(0, PANEL_HEIGHT, W, H - PANEL_HEIGHT);
  int half = view_px(4, 50);
  EXPECT_TRUE(drawn(ahead.at(CX, CY)));
  // The 8-unit square spans the same pixels left and right of the centre.
  EXPECT_TRUE(drawn(ahead.at(CX - half + 3, CY)));
  EXPECT_TRUE(drawn(ahead.at(CX + half - 3, CY)));
  EXPECT_FALSE(drawn(ahead.at(CX - half - 12, CY)));
  EXPECT_FALSE(drawn(ahead.at(CX + half + 12, CY)));

  list_units({2});
  render_frame();
  Pixels behind = grab(0, PANEL_HEIGHT, W, H - PANEL_HEIGHT);
  EXPECT_EQ(behind.count(0, PANEL_HEIGHT, W, H - PANEL_HEIGHT, drawn), 0);
}

TEST_F(RenderTest, HitUnitFlashesUnlessBig)
{
  struct {
    int justhit;
    bool big;
    Rgb expect;
  } cases[] = {
      {1000, false, {lit(160), 5, lit(240)}},  // flash palettes 2 and 3
      {1000, true, {lit(32), 40, lit(48)}},    // colour 3 of palettes 0 and 1
      {0, false, {lit(32), 40, lit(48)}},
  };
  place_fx_unit(1, QUAD3, 0, 0, -50);
  list_units({1});
  for (auto& tc : cases) {
    unit[1].justhit = tc.justhit;
    unit[1].big = tc.big;
    render_frame();
    Rgb c = grab_screen().at(CX, CY);
    EXPECT_TRUE(near_rgb(c, tc.expect.r, tc.expect.g, tc.expect.b))
        << "justhit " << tc.justhit << " big " << tc.big << ": " << c.r << "," << c.g << "," << c.b;
  }
}

TEST_F(RenderTest, MarkersShowOverNearerUnitsOnlyWithATarget)
{
  derive_view(0.0f);  // both eyes' brackets on the same pixels
  place_fx_unit(1, BLOCK, 0, 0, -30);
  place_fx_unit(2, TARGET, 0, 0, -100);
  list_units({1, 2});
  vorhalt = {15, 0, -100};
  auto marker = [](Rgb c) { return c.r > 100 && c.b > 150; };

  // Target brackets: half-size 5 around the target; the lead point has a
  // mark of its own (LeadMark... below).
  int t = view_px(5, 100);
  struct {
    int x, y;
  } corners[] = {{CX - t, CY + t}, {CX + t, CY - t}, {CX - t, CY - t}, {CX + t, CY + t}};

  unit[0].target = 0;
  glEnable(GL_DEPTH_TEST);
  render_frame();
  Pixels none = grab_screen();
  EXPECT_EQ(none.count(0, PANEL_HEIGHT, W, H - PANEL_HEIGHT, marker), 0);

  unit[0].target = 2;
  render_frame();
  Pixels with = grab_screen();
  for (auto& k : corners)
    EXPECT_GT(with.count(k.x - 3, k.y - 3, 7, 7, marker), 0) << k.x << "," << k.y;
  // Only the brackets: the middle of the target's square shows the blocker.
  EXPECT_FALSE(marker(with.at(CX, CY)));
}

TEST_F(RenderTest, PipelineLeavesDepthTestOnWithoutTargetAndOffWithOne)
{
  place_fx_unit(2, TARGET, 0, 0, -100);
  list_units({2});
  struct {
    int target;
    GLboolean depth;
  } cases[] = {{0, GL_TRUE}, {2, GL_FALSE}};
  for (auto& tc : cases) {
    unit[0].target = tc.target;
    set_camera_l();
    glEnable(GL_DEPTH_TEST);
    move_camera_l();
    render_pipeline(0);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), tc.depth) << "target " << tc.target;
  }
}

TEST_F(RenderTest, FrameKeepsMatrixStacksAndLeavesAllChannelsWritable)
{
  init_explode();
  place_fx_unit(1, QUAD3, 0, 0, -50);
  place_fx_unit(2, TARGET, 10, 0, -100);
  place_fx_unit(3, QUAD15, -5, 0, -40);
  unit[3].type = UNIT_MISSILE;  // the player's missile, also on the monitor
  unit[3].property = 0;
  list_units({1, 2, 3});
  shot[0] = {};
  shot[0].active = true;
  shot[0].type = LASER;
  shot[0].m = identity_matrix_f;
  shot[0].pos = {0, 0, -20};
  shot[1] = shot[0];
  shot[1].type = PLASMA;
  shot[1].pos = {1, 0, -20};
  AL.shot.anz = 2;
  AL.shot.i[0] = 0;
  AL.shot.i[1] = 1;
  float speed = 10;
  MATRIX_f m = identity_matrix_f;
  start_explode(&unit[1].pos, &m, &speed, 0, false, NULL);
  AL.explosion.anz = 1;
  AL.explosion.i[0] = 0;
  vorhalt = {10, 0, -90};

  struct {
    int target;
    bool button;
    int noise_until;
  } cases[] = {{0, false, 0}, {2, false, 0}, {2, true, 0}, {2, false, 5000}};
  for (auto& tc : cases) {
    unit[0].target = tc.target;
    button_pressed = tc.button;
    mrauschen = tc.noise_until;
    GLint mv0, pr0, mv1, pr1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &mv0);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &pr0);
    render_frame();
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &mv1);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &pr1);
    EXPECT_EQ(mv0, mv1) << "target " << tc.target;
    EXPECT_EQ(pr0, pr1) << "target " << tc.target;
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(mask[i], GL_TRUE) << "channel " << i;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  }
}

// The HUD in the block font: every glyph a 3 x 5 cell, every digit 6 x 5.
class HudTest : public RenderTest {
 protected:
  static bool hud(Rgb c) { return near_rgb(c, 100, 128, 0, 2); }
};

TEST_F(HudTest, OwnShipBlockStacksItsLinesAt510_50)
{
  unit[0].speed_ist.z = 12;
  q = 105;
  Pixels p = frame();
  // "spd : 12": s, p, d, space, colon.
  EXPECT_TRUE(hud(p.at(511, 52)));
  EXPECT_TRUE(hud(p.at(515, 52)));
  EXPECT_FALSE(hud(p.at(523, 52)));  // the space draws nothing
  EXPECT_TRUE(hud(p.at(527, 52)));
  // trst, shld, hull 6 rows apart each, then the missile counter's digits.
  for (int line = 1; line <= 3; line++)
    EXPECT_TRUE(hud(p.at(511, 52 - 6 * line))) << "line " << line;
  // The counter sits three rows lower than a plain next line, off the
  // hull line.
  for (int digit = 0; digit < 3; digit++)
    EXPECT_TRUE(hud(p.at(511 + 8 * digit, 25))) << "digit " << digit;
  EXPECT_FALSE(hud(p.at(511 + 8 * 3, 25)));
  EXPECT_FALSE(hud(p.at(511, 31)));
  // Nothing in the row gap between two lines.
  EXPECT_FALSE(hud(p.at(511, 49)));
}

TEST_F(HudTest, MonitorLabelsFollowTargetAndNoise)
{
  place_fx_unit(2, TARGET, 0, 0, -100);
  list_units({2});
  vorhalt = {0, 0, 100};  // behind: only dim ladder rungs
  struct {
    int target;
    int noise_until;
    bool front_label, target_label, target_block;
  } cases[] = {
      {0, 0, true, false, false},
      {2, 0, false, true, true},
      {0, 5000, false, false, false},
      {2, 5000, false, false, false},
  };
  for (auto& tc : cases) {
    unit[0].target = tc.target;
    mrauschen = tc.noise_until;
    Pixels p = frame();
    // Labels in the monitor's caption bar, from row 95.
    EXPECT_EQ(hud(p.at(330, 97)), tc.front_label) << tc.target << "/" << tc.noise_until;
    // "target view" begins with t; the front view's first letter is 2
    // pixels left of it.
    EXPECT_EQ(hud(p.at(332, 97)) && !hud(p.at(329, 97)), tc.target_label) << tc.target << "/" << tc.noise_until;
    // The target's values on their plate left of the monitor, from (126, 91).
    EXPECT_EQ(hud(p.at(127, 93)), tc.target_block) << tc.target << "/" << tc.noise_until;
    EXPECT_EQ(hud(p.at(127, 87)), tc.target_block) << tc.target << "/" << tc.noise_until;
  }
}

TEST_F(HudTest, StatusBlockAt127_35AndHugeValuesStayInTheLine)
{
  unit[0].speed_ist.z = FLT_MAX;
  unit[0].hull = NAN;
  init.aa = FLT_MAX;
  fps_rate = -FLT_MAX;
  Pixels p = frame();
  EXPECT_TRUE(hud(p.at(128, 37)));
  EXPECT_TRUE(hud(p.at(128, 31)));
  EXPECT_TRUE(hud(p.at(128, 25)));
  EXPECT_TRUE(hud(p.at(511, 52)));
  // ... and are cut off at the edge of their plates.
  EXPECT_EQ(p.count(227, 18, 30, 27, hud), 0);
  EXPECT_EQ(p.count(572, 21, 8, 38, hud), 0);
}

TEST_F(RenderTest, StarsAreUnitDirectionsDrawnInColour12BehindEverything)
{
  srand(1);
  init_stars();
  for (int i = 0; i < 2000; i++) {
    float len = sqrtf(stars[i].x * stars[i].x + stars[i].y * stars[i].y + stars[i].z * stars[i].z);
    ASSERT_NEAR(len, 1.0f, 1e-5f) << i;
  }
  derive_view(0.0f);
  place_fx_unit(1, BLOCK, 0, 0, -60);  // covers the middle of the view
  list_units({1});
  render_frame();
  Pixels p = grab(0, PANEL_HEIGHT, W, H - PANEL_HEIGHT);
  // Left (128, 24, 33) where only the left eye's star fell, right (0,0,192) over it.
  auto star = [](Rgb c) { return c.r > 110 && c.g < 30; };
  EXPECT_GT(p.count(0, PANEL_HEIGHT, W, H - PANEL_HEIGHT, star), 20);
  int half = view_px(8, 60);
  EXPECT_EQ(p.count(CX - half + 2, CY - half + 2, 2 * half - 4, 2 * half - 4, star), 0);
}

}  // namespace

namespace {

// --- the view at every screen size and monitor distance ----------------------

class ViewTest : public AtScreenSize<SceneTest> {
 protected:
  void set_scene() override { derive_view(0.0f); }  // both eyes on the same pixels
};

// A plasma bolt is a disc facing the viewer: round on screen at every size.
TEST_P(ViewTest, DiscInTheViewIsRound)
{
  // 640 x 480 keeps the window it always had.
  if (W == 640) {
    EXPECT_NEAR(view_half_height(), 0.09175, 1e-6);
  }
  shot[0] = {};
  shot[0].active = true;
  shot[0].type = PLASMA;
  shot[0].m = identity_matrix_f;
  shot[0].pos = {0, 0, -3};
  AL.shot.anz = 1;
  AL.shot.i[0] = 0;
  render_frame();
  Pixels p = grab_screen();
  int x0 = W, x1 = -1, y0 = H, y1 = -1;
  for (int y = PANEL_HEIGHT; y < H; y++)
    for (int x = 0; x < W; x++)
      if (p.at(x, y).r > 120 && p.at(x, y).b > 180) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  ASSERT_GT(x1 - x0, 40) << W << "x" << H;
  double ratio = (double)(x1 - x0 + 1) / (y1 - y0 + 1);
  EXPECT_NEAR(ratio, 1.0, 0.02) << W << "x" << H << ": " << x1 - x0 + 1 << " x " << y1 - y0 + 1;
}

// The left eye's stars (the red channel of the finished frame), and where
// stars at the same directions land when drawn the plain way: the eye's own
// projection, the view rotation, the unit sphere scaled by `radius`.
std::vector<bool> left_stars(void)
{
  Pixels p = grab_screen();
  std::vector<bool> s((size_t)p.w * p.h);
  for (int y = PANEL_HEIGHT; y < p.h; y++)
    for (int x = 0; x < p.w; x++)
      s[(size_t)y * p.w + x] = p.at(x, y).r > 100;
  return s;
}

std::vector<bool> stars_at(float radius)
{
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  set_camera_l();
  glDisable(GL_DEPTH_TEST);
  glPointSize(2.0f);
  glPushMatrix();
  glMultMatrix_allegro(&camera.m);
  glScalef(radius, radius, radius);
  draw_stars(0);
  glPopMatrix();
  glViewport(0, 0, screen_width(), screen_height());
  return left_stars();
}

TEST_P(ViewTest, SkyShowsAtEveryMonitorDistance)
{
  srand(3);
  init_stars();
  get_y_rotate_matrix_f(&camera.m, 40);  // some other part of the sky
  derive_view(0.065f);
  struct {
    float db, mb;
    bool unit_sphere_seen;  // the stars' own unit distance is beyond the monitor
  } cases[] = {{0.55f, 0.32f, true}, {3.0f, 1.6f, false}};  // a desk monitor, a TV
  for (auto& tc : cases) {
    init.db = tc.db;
    init.mb = tc.mb;
    render_frame();
    std::vector<bool> sky = left_stars();
    long n = std::count(sky.begin(), sky.end(), true);
    EXPECT_GT(n, 40) << "monitor at " << tc.db << " m, " << W << "x" << H;
    // Exactly where stars far beyond the monitor would be.
    EXPECT_TRUE(sky == stars_at(4.0f * tc.db)) << "monitor at " << tc.db << " m";
    // At 0.55 m that is the picture of stars at unit distance.
    std::vector<bool> unit = stars_at(1.0f);
    EXPECT_EQ(sky == unit, tc.unit_sphere_seen) << "monitor at " << tc.db << " m";
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ViewTest, ::testing::ValuesIn(kScreenSizes));

}  // namespace

namespace {

// The aim marker: a ring where the aim lies, in both eyes (with the eyes
// together both rings fall on the same pixels), held at the view's edge
// while the aim is outside the view, and none without the aim.
TEST_F(RenderTest, AimMarkerStandsWhereTheAimLiesOrAtTheViewsEdge)
{
  derive_view(0.0f);
  auto marker = [](Rgb c) { return c.r > 100 && c.b > 150; };
  // Pixels of the view per unit of tangent, across.
  float px = W / 2.0f / (init.mb / 2.0f / init.db);
  float edge = (W / 2.0f - 9);  // the ring's centre at the right edge
  const struct { float right_deg, up_deg; int x, y; } cases[] = {
      {0, 0, CX, CY},
      {4, 0, CX + (int)lround(tanf(4 * (float)M_PI / 180) * px), CY},
      {0, 3, CX, CY + (int)lround(tanf(3 * (float)M_PI / 180) * px)},
      {60, 0, CX + (int)edge, CY},  // far right: at the edge, level
      {180, 0, CX + (int)edge, CY},  // straight behind: the ship turns right
  };
  for (const auto& c : cases) {
    aim.on = true;
    aim_reset();
    aim_turn(c.right_deg * (float)M_PI / 180, c.up_deg * (float)M_PI / 180);
    render_frame();
    Pixels p = grab(0, PANEL_HEIGHT, W, H - PANEL_HEIGHT);
    int all = p.count(0, PANEL_HEIGHT, W, H - PANEL_HEIGHT, marker);
    int ring = p.count(c.x - 13, c.y - 13, 27, 27, marker);
    int middle = p.count(c.x - 3, c.y - 3, 7, 7, marker);
    EXPECT_GT(ring, 30) << c.right_deg << "," << c.up_deg;
    EXPECT_EQ(ring, all) << c.right_deg << "," << c.up_deg << ": marker pixels elsewhere";
    EXPECT_EQ(middle, 0) << "a ring, not a dot";
  }
  aim.on = false;
  render_frame();
  EXPECT_EQ(grab(0, PANEL_HEIGHT, W, H - PANEL_HEIGHT).count(0, PANEL_HEIGHT, W, H - PANEL_HEIGHT, marker), 0);
}

// The lead mark's pixels of each eye: palette entry 15, (160, 5, 20) for
// the left eye, whose green the light keeps, and (0, 0, 240) for the right,
// brighter than any other blue of the scene (the aim ring's 208, lit).
bool left_lead(Rgb c) { return c.g == 5 && c.r > 100; }
bool right_lead(Rgb c) { return c.b > 215; }

// Where an eye (-1 left, +1 right) draws a point of its own frame (the
// player at the origin looking along -z), in window pixels from the bottom
// left: its window on the monitor is shifted by half the eye separation.
void eye_pixel(int eye, VECTOR p, float* x, float* y)
{
  float half_h = init.mb / 2 * (H - PANEL_HEIGHT) / W;
  float u = init.db * (p.x - eye * init.an) / -p.z + eye * init.an;
  float v = init.db * p.y / -p.z;
  *x = (u + init.mb / 2) / init.mb * W;
  *y = PANEL_HEIGHT + (v + half_h) / (2 * half_h) * (H - PANEL_HEIGHT);
}

struct Spot {
  int n = 0;
  float x = 0, y = 0;  // middle of the pixels' box
  int w = 0, h = 0;    // the box
};

Spot spot(const Pixels& p, bool (*is)(Rgb))
{
  Spot s;
  int x0 = W, x1 = -1, y0 = H, y1 = -1;
  for (int y = PANEL_HEIGHT; y < H; y++)
    for (int x = 0; x < W; x++) {
      if (!is(p.at(x, y)))
        continue;
      s.n++;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  if (s.n) {
    s.x = (x0 + x1 + 1) / 2.0f, s.y = (y0 + y1 + 1) / 2.0f;
    s.w = x1 - x0 + 1, s.h = y1 - y0 + 1;
  }
  return s;
}

// The lead mark is one size on the screen at any range and stands on the
// lead point in each eye, where that eye sees the point's depth: also at 15
// units, where the target (a square of 10) fills the view and its brackets
// lie outside it.
TEST_F(RenderTest, LeadMarkHasOneSizeAndStandsOnTheLeadPointInBothEyes)
{
  const struct {
    const char* what;
    VECTOR lead;
  } cases[] = {
      {"close in, 15 units", {1.5f, -0.8f, -15}},
      {"far, 300 units", {30, -16, -300}},
      {"close in, off to the left", {-3.0f, 1.0f, -15}},
  };
  int size = 0;
  for (const auto& c : cases) {
    place_fx_unit(2, TARGET, c.lead.x, c.lead.y, c.lead.z + 0.5f);
    list_units({2});
    unit[0].target = 2;
    vorhalt = c.lead;
    Pixels p = frame();
    Spot left = spot(p, left_lead), right = spot(p, right_lead);
    float lx, ly, rx, ry;
    eye_pixel(-1, c.lead, &lx, &ly);
    eye_pixel(+1, c.lead, &rx, &ry);
    ASSERT_GT(left.n, 20) << c.what << ": no lead mark in the left eye";
    ASSERT_GT(right.n, 20) << c.what << ": no lead mark in the right eye";
    EXPECT_NEAR(left.x, lx, 1.5f) << c.what;
    EXPECT_NEAR(left.y, ly, 1.5f) << c.what;
    EXPECT_NEAR(right.x, rx, 1.5f) << c.what;
    EXPECT_NEAR(right.y, ry, 1.5f) << c.what;
    // A diamond about 16 pixels across, the same in both eyes and at every range.
    EXPECT_NEAR(left.w, 16, 3) << c.what;
    EXPECT_NEAR(left.w, left.h, 1) << c.what;
    EXPECT_NEAR(right.w, left.w, 1) << c.what;
    if (size) {
      EXPECT_NEAR(left.w, size, 1) << c.what;
    }
    size = left.w;
    // Not a ring: a dot in its middle.
    EXPECT_GT(p.count((int)lx - 1, (int)ly - 1, 3, 3, left_lead), 0) << c.what << ": no dot in the middle";
  }
}

// A lead point outside the view, or behind, puts the mark on the view's
// edge on the way to it, as a direction, in both eyes: the edge of the
// view less half the eye separation and the mark.  Without a target there
// is none.
TEST_F(RenderTest, LeadMarkWaitsAtTheViewsEdge)
{
  const float radius = 0.007f;
  const float wx = (init.mb / 2 - init.an) / init.db - radius;
  const float wy = init.mb / 2 * (H - PANEL_HEIGHT) / W / init.db - radius;
  const struct {
    const char* what;
    VECTOR lead;
    VECTOR edge;  // the direction the mark stands in
  } cases[] = {
      {"far right", {80, 0, -20}, {wx, 0, -1}},
      {"behind", {0, 0, 30}, {wx, 0, -1}},  // the way round is to the right
      {"high above", {0, 50, -10}, {0, wy, -1}},
  };
  place_fx_unit(2, TARGET, 0, 0, -500);
  list_units({2});
  for (const auto& c : cases) {
    unit[0].target = 2;
    vorhalt = c.lead;
    Pixels p = frame();
    VECTOR far = {c.edge.x * 1e6f, c.edge.y * 1e6f, c.edge.z * 1e6f};
    const struct {
      int eye;
      bool (*is)(Rgb);
    } eyes[] = {{-1, left_lead}, {+1, right_lead}};
    for (const auto& e : eyes) {
      Spot s = spot(p, e.is);
      float x, y;
      eye_pixel(e.eye, far, &x, &y);
      ASSERT_GT(s.n, 20) << c.what << ", eye " << e.eye;
      EXPECT_NEAR(s.x, x, 1.5f) << c.what << ", eye " << e.eye;
      EXPECT_NEAR(s.y, y, 1.5f) << c.what << ", eye " << e.eye;
      EXPECT_LE(s.x + s.w / 2.0f, W) << c.what << ", eye " << e.eye << ": cut by the window's edge";
      EXPECT_LE(s.y + s.h / 2.0f, H) << c.what << ", eye " << e.eye << ": cut by the window's edge";
    }
  }
  unit[0].target = 0;
  Pixels none = frame();
  EXPECT_EQ(spot(none, left_lead).n + spot(none, right_lead).n, 0) << "a lead mark without a target";
}

}  // namespace
