// The cockpit panel: pictures, logos and noise, the two scanner scopes,
// the target view with its ladders and the front view with its reticle,
// all through the real AllegroGL window, read back before the flip.
#include <gtest/gtest.h>
#include <GL/glu.h>

#include "render_fixtures.h"
#include "scenetest.h"
#include "cockpit.h"
#include "explode.h"
#include "gameloop.h"
#include "motion.h"
#include "sound.h"

namespace {

const short NOLINES = 24;  // a model whose root part has nothing to draw

// Screen pixel (top-left origin) to window row (bottom-left origin).
int gl_row(int screen_y)
{
  return screen_height() - 1 - screen_y;
}

BITMAP* solid_bitmap(int w, int h, int r, int g, int b)
{
  BITMAP* bm = create_bitmap(w, h);
  clear_to_color(bm, makecol(r, g, b));
  return bm;
}

class CockpitTest : public SceneTest {
 protected:
  void set_scene() override { install_model(NOLINES, {FxPart()}); }
};

// --- panel pictures -------------------------------------------------------

class PanelSizeTest : public AtScreenSize<CockpitTest> {};

// A panel picture whose every pixel tells its column and row.
BITMAP* panel_coordinates(void)
{
  BITMAP* bm = create_bitmap(640, 113);
  for (int y = 0; y < 113; y++)
    for (int x = 0; x < 640; x++)
      putpixel(bm, x, y, makecol(x & 255, 100 + (x >> 8) * 40, y));
  return bm;
}

bool shows_picture(Rgb c, int x, int y)
{
  return near_rgb(c, x & 255, 100 + (x >> 8) * 40, y, 0);
}

TEST_P(PanelSizeTest, SectionsKeepToTheEdgesAndTheCentreWithFillersBetween)
{
  bmp = panel_coordinates();
  glClear(GL_COLOR_BUFFER_BIT);
  draw_cockpit();
  Pixels p = grab_screen();
  // One scale for the whole panel, in whole steps: 1 up to 959 rows, 2 from
  // 960 (while 1280 columns fit), 3 from 1440 (while 1920 fit).
  int s = H >= 1440 && W >= 1920 ? 3 : H >= 960 && W >= 1280 ? 2 : 1;
  ASSERT_EQ(screen_panel_scale(), s) << W << "x" << H;
  ASSERT_EQ(screen_panel_rows(), 113 * s);
  int rows = 113 * s;
  int extra = W - 640 * s;
  struct {
    int x0, x1, shift;
  } sections[] = {{0, SEAM_MIDDLE, 0}, {SEAM_MIDDLE, SEAM_RIGHT, extra / 2}, {SEAM_RIGHT, 640, extra}};
  for (auto& sec : sections) {
    int wrong = 0;
    // Every picture pixel is an s x s block at its section's place.
    for (int y = 0; y < 113; y++)
      for (int x = sec.x0; x < sec.x1; x++)
        for (int k = 0; k < s * s; k++)
          wrong += !shows_picture(p.at(sec.shift + s * x + k % s, rows - 1 - s * y - k / s), x, y);
    EXPECT_EQ(wrong, 0) << "section from column " << sec.x0 << " at " << W << "x" << H;
  }
  // The gaps continue the metal of the column before each seam: the lip
  // rows above the filler plate show that column's pixels.
  struct {
    int x0, x1, metal;
  } gaps[] = {{s * SEAM_MIDDLE, s * SEAM_MIDDLE + extra / 2, SEAM_MIDDLE - 1},
              {s * SEAM_RIGHT + extra / 2, s * SEAM_RIGHT + extra, SEAM_RIGHT - 1}};
  for (auto& g : gaps)
    for (int y = 0; y < 8 * s; y++)
      for (int x = g.x0; x < g.x1; x += 7)
        ASSERT_TRUE(shows_picture(p.at(x, rows - 1 - y), g.metal, y / s)) << x << "," << y << " at " << W;
  // Not one pixel of the panel keeps the clear colour; above it nothing.
  EXPECT_EQ(p.count(0, 0, W, rows, is_background), 0);
  auto panel_like = [](Rgb c) { return c.g >= 100 && !is_background(c); };
  EXPECT_EQ(p.count(0, rows, W, H - rows, panel_like), 0);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelSizeTest, ::testing::ValuesIn(kScreenSizes));
INSTANTIATE_TEST_SUITE_P(Scaled, PanelSizeTest, ::testing::ValuesIn(kScaledScreenSizes));

TEST_F(CockpitTest, PlayerLogoAlwaysTargetLogoOnlyWithATarget)
{
  logo[PARTY_PLAYER] = solid_bitmap(30, 35, 200, 0, 0);
  logo[PARTY_ENEMY] = solid_bitmap(30, 35, 0, 0, 200);
  logo[PARTY_NEUTRAL] = solid_bitmap(30, 35, 0, 200, 200);
  place_fx_unit(2, TARGET, 0, 0, -100);
  unit[2].party = PARTY_ENEMY;
  auto is = [](Rgb c, int r, int g, int b) { return near_rgb(c, r, g, b, 0); };

  struct {
    int target;
    bool target_logo;
  } cases[] = {{0, false}, {2, true}};
  for (auto& tc : cases) {
    unit[0].target = tc.target;
    glClear(GL_COLOR_BUFFER_BIT);
    draw_cockpit();
    Pixels p = grab_screen();
    // Player's logo: screen (463, 398), 30 x 35, both corners.
    EXPECT_TRUE(is(p.at(463, gl_row(398)), 200, 0, 0));
    EXPECT_TRUE(is(p.at(492, gl_row(432)), 200, 0, 0));
    EXPECT_FALSE(is(p.at(462, gl_row(398)), 200, 0, 0));
    EXPECT_FALSE(is(p.at(463, gl_row(433)), 200, 0, 0));
    // The target's party logo at (267, 380).
    EXPECT_EQ(is(p.at(267, gl_row(380)), 0, 0, 200), tc.target_logo);
    EXPECT_EQ(is(p.at(296, gl_row(414)), 0, 0, 200), tc.target_logo);
    EXPECT_FALSE(is(p.at(297, gl_row(414)), 0, 0, 200));
  }
}

// Noise picture whose every pixel tells where it came from.
BITMAP* coordinate_bitmap(int w, int h)
{
  BITMAP* bm = create_bitmap(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      putpixel(bm, x, y, makecol(x & 255, y & 255, 77));
  return bm;
}

TEST_F(CockpitTest, NoiseWindowComesFromRandomRowAndColumnWhileNoiseRuns)
{
  rauschen = coordinate_bitmap(255, 253);
  logo[PARTY_ENEMY] = solid_bitmap(30, 35, 0, 0, 200);
  place_fx_unit(2, TARGET, 0, 0, -100);
  unit[2].party = PARTY_ENEMY;
  unit[0].target = 2;

  struct {
    int noise_until;
    bool noise;
  } cases[] = {{1001, true}, {1000, false}, {999, false}};
  for (auto& tc : cases) {
    mrauschen = tc.noise_until;
    srand(7);
    int row = rand() % 164;
    int column = rand() % 84;
    srand(7);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_cockpit();
    Pixels p = grab_screen();
    Rgb first = p.at(267, gl_row(380));
    Rgb last = p.at(267 + 171, gl_row(380 + 89));
    if (tc.noise) {
      EXPECT_TRUE(near_rgb(first, column, row, 77, 0)) << first.r << "," << first.g;
      EXPECT_TRUE(near_rgb(last, column + 171, row + 89, 77, 0)) << last.r << "," << last.g;
    } else {
      // The target's logo shows instead.
      EXPECT_TRUE(near_rgb(first, 0, 0, 200, 0)) << "until " << tc.noise_until;
      EXPECT_FALSE(near_rgb(last, column + 171, row + 89, 77, 0));
    }
  }
}

TEST_F(CockpitTest, NoisePictureSmallerThanTheWindowIsUsedFromItsCorner)
{
  rauschen = coordinate_bitmap(100, 50);
  mrauschen = chrono + 100;
  for (int i = 0; i < 20; i++) {  // many random windows
    glClear(GL_COLOR_BUFFER_BIT);
    draw_cockpit();
    Rgb first = grab_screen().at(267, gl_row(380));
    EXPECT_TRUE(near_rgb(first, 0, 0, 77, 0));
  }
}

// --- scanner --------------------------------------------------------------

const int FRONT_X = 17, REAR_X = 582, SCOPE_Y = 37, SCOPE = 43;

bool scanner_green(Rgb c) { return near_rgb(c, 200, 255, 0, 2); }
bool scanner_white(Rgb c) { return c.r >= 253 && c.g >= 253 && c.b >= 230; }

// Window position of a heading's point in a scope.
void scope_pixel(const VECTOR& h, int& x, int& y)
{
  int sx = (int)(-22.0f * h.x), sy = (int)(-22.0f * h.y);
  x = (h.z > 0 ? FRONT_X : REAR_X) + (int)((sx + 22) * SCOPE / 44.0f);
  y = SCOPE_Y + (int)((sy + 22) * SCOPE / 44.0f);
}

TEST_F(CockpitTest, ScannerPutsEachUnitInTheFrontOrRearScope)
{
  struct {
    VECTOR heading;
    bool front;
  } cases[] = {
      {{0, 0, 1}, true},        // straight ahead: centre of the front scope
      {{0, 0, -1}, false},      // straight behind: centre of the rear scope
      {{0.6f, 0.8f, 0}, false}, // exactly abeam: rear scope
      {{-0.5f, 0.3f, 0.81f}, true},
  };
  place_fx_unit(1, TARGET, 0, 0, -100);
  list_units({1});
  RL.u.anz = 0;
  for (auto& tc : cases) {
    unit[1].heading = tc.heading;
    Pixels p = frame();
    int x, y;
    scope_pixel(tc.heading, x, y);
    EXPECT_GT(p.count(x - 2, y - 2, 5, 5, scanner_green), 0)
        << tc.heading.x << "," << tc.heading.y << "," << tc.heading.z;
    int other = tc.front ? REAR_X : FRONT_X;
    EXPECT_EQ(p.count(other, SCOPE_Y, SCOPE, SCOPE, scanner_green), 0);
  }
  // The centres of the scopes, worked out by hand.
  unit[1].heading = {0, 0, 1};
  EXPECT_GT(frame().count(37, 57, 3, 3, scanner_green), 0);
  unit[1].heading = {0, 0, -1};
  EXPECT_GT(frame().count(602, 57, 3, 3, scanner_green), 0);
}

TEST_F(CockpitTest, ScannerShowsShotsAndTheTargetInWhiteButNotThePlayer)
{
  unit[0].heading = {0.5f, 0.5f, 0.7f};  // never drawn
  place_fx_unit(1, TARGET, 0, 0, -100);
  place_fx_unit(2, TARGET, 0, 0, -100);
  list_units({1, 2});
  RL.u.anz = 0;
  unit[1].heading = {0.4f, 0, 0.9f};
  unit[2].heading = {-0.4f, 0, 0.9f};
  shot[0].active = true;
  shot[0].heading = {0, -0.5f, -0.8f};
  AL.shot.anz = 1;
  AL.shot.i[0] = 0;
  unit[0].target = 2;

  Pixels p = frame();
  int x, y;
  scope_pixel(unit[1].heading, x, y);
  EXPECT_GT(p.count(x - 2, y - 2, 5, 5, scanner_green), 0);
  scope_pixel(unit[2].heading, x, y);
  EXPECT_GT(p.count(x - 2, y - 2, 5, 5, scanner_white), 0);
  scope_pixel(shot[0].heading, x, y);
  EXPECT_GT(p.count(x - 2, y - 2, 5, 5, scanner_green), 0);
  scope_pixel(unit[0].heading, x, y);
  EXPECT_EQ(p.count(x - 2, y - 2, 5, 5, scanner_green), 0);
}

TEST_F(CockpitTest, ScannerSkipsAHeadingWithoutDirection)
{
  VECTOR h = {NAN, NAN, NAN};
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3ub(200, 255, 0);
  draw_scanner_point(&h);
  Pixels p = grab_screen();
  EXPECT_EQ(p.count(FRONT_X, SCOPE_Y, SCOPE, SCOPE, scanner_green), 0);
  EXPECT_EQ(p.count(REAR_X, SCOPE_Y, SCOPE, SCOPE, scanner_green), 0);
}

// --- monitor --------------------------------------------------------------

const int MON_X = 265, MON_Y = 8, MON_W = 175, MON_H = 92;
const int MON_CX = MON_X + MON_W / 2, MON_CY = MON_Y + MON_H / 2;

bool bright(Rgb c) { return near_rgb(c, 100, 128, 0, 2); }
bool reticle(Rgb c) { return near_rgb(c, 125, 160, 0, 2); }

TEST_F(CockpitTest, TargetViewDrawsTheTargetsOutline)
{
  place_fx_unit(2, TARGET, 0, 0, -100);
  list_units({2});
  unit[0].target = 2;
  vorhalt = {0, 0, 100};  // behind the player: no bright ladder rung

  Pixels p = frame();
  // The square fills 1 / 1.2 of the monitor's height around its centre.
  int half = (int)(MON_H / 2 / 1.2f);
  EXPECT_GT(p.count(MON_X, MON_CY + half - 3, MON_W, 6, bright), 30);
  EXPECT_GT(p.count(MON_X, MON_CY - half - 3, MON_W, 6, bright), 30);
  EXPECT_GT(p.count(MON_CX - half - 3, MON_Y, 6, MON_H, bright), 30);
  EXPECT_EQ(p.count(MON_CX - 20, MON_CY - 20, 40, 40, bright), 0);
  EXPECT_EQ(p.count(MON_X, MON_Y, MON_W, MON_H, reticle), 0);

  unit[2].model = NOLINES;
  p = frame();
  EXPECT_EQ(p.count(MON_X, MON_Y, MON_W, MON_H, bright), 0);
}

TEST_F(CockpitTest, BrightLaddersCrossAtTheCentreWhenTheNosePointsAtTheLead)
{
  place_fx_unit(2, NOLINES, 0, 0, -100);
  model[NOLINES].size = 10;
  list_units({2});
  unit[0].target = 2;

  struct {
    VECTOR lead;
    int row, column;  // where the bright rungs run
  } cases[] = {
      {{0, 0, -100}, MON_CY, MON_CX},
      // Lead up and to the right: crossing below and left of the centre.
      {{1, 1, -100}, MON_CY - 8, MON_CX - 8},
  };
  for (auto& tc : cases) {
    vorhalt = tc.lead;
    Pixels p = frame();
    EXPECT_GT(p.count(MON_X + 5, tc.row - 2, 30, 5, bright), 20) << tc.lead.x;
    EXPECT_GT(p.count(tc.column - 2, MON_Y + 5, 5, 20, bright), 10) << tc.lead.x;
    if (tc.row != MON_CY) {
      EXPECT_EQ(p.count(MON_X + 5, MON_CY - 1, 30, 3, bright), 0);
      EXPECT_EQ(p.count(MON_CX - 1, MON_Y + 5, 3, 20, bright), 0);
    }
  }
}

TEST_F(CockpitTest, FrontViewWithReticleWithoutTargetOrWithButtonFour)
{
  place_fx_unit(2, TARGET, 0, 0, -100);
  list_units({2});
  vorhalt = {0, 0, 100};
  rauschen = solid_bitmap(255, 253, 0, 0, 90);
  struct {
    int target;
    bool button;
    int noise_until;
    bool reticle, outline;
  } cases[] = {
      {0, false, 0, true, false},
      {2, true, 0, true, false},
      {2, false, 0, false, true},
      {0, false, 5000, false, false},  // noise instead of any monitor
  };
  for (auto& tc : cases) {
    unit[0].target = tc.target;
    button_pressed = tc.button;
    mrauschen = tc.noise_until;
    Pixels p = frame();
    // Arms reach from about 5 to 25 pixels from the centre.
    int right = p.count(MON_CX + 8, MON_CY - 2, 12, 5, reticle);
    int up = p.count(MON_CX - 2, MON_CY + 8, 5, 12, reticle);
    EXPECT_EQ(right > 0 && up > 0, tc.reticle) << tc.target << "/" << tc.button << "/" << tc.noise_until;
    EXPECT_EQ(p.count(MON_CX - 2, MON_CY - 2, 5, 5, reticle), 0);
    int half = (int)(MON_H / 2 / 1.2f);
    EXPECT_EQ(p.count(MON_X, MON_CY + half - 3, MON_W, 6, bright) > 30, tc.outline);
  }
}

TEST_F(CockpitTest, TargetViewAngleFollowsSizeAndDistance)
{
  place_fx_unit(2, TARGET, 0, 0, -100);  // size 10 at 10 sizes' distance
  EXPECT_NEAR(set_target_view(2), 1.2 * atan(0.1) * 180 / M_PI, 1e-3);
  camera.pos = unit[2].pos;  // inside the target: it fills the view
  EXPECT_NEAR(set_target_view(2), 108.0, 1e-3);
  model[TARGET].size = 0;  // no extent: still a proper perspective
  float w = set_target_view(2);
  EXPECT_TRUE(std::isfinite(w) && w > 0);
}

bool finite_matrix(GLenum which)
{
  GLfloat m[16];
  glGetFloatv(which, m);
  for (float v : m)
    if (!std::isfinite(v))
      return false;
  return true;
}

TEST_F(CockpitTest, CameraAtTheTargetLooksAlongTheNoseWithoutNaN)
{
  struct {
    VECTOR target;
    const char* what;
  } cases[] = {
      {{0, 0, 0}, "at the camera"},
      {{0, 50, 0}, "straight above"},
      {{0, -50, 0}, "straight below"},
  };
  get_x_rotate_matrix_f(&unit[0].m, 20);  // the player pitched a little
  invert_matrix(&unit[0].m, &camera.m);
  for (auto& tc : cases) {
    place_fx_unit(2, TARGET, tc.target.x, tc.target.y, tc.target.z);
    // Straight above in the player's frame.
    if (tc.target.y != 0) {
      float s = tc.target.y;
      unit[2].pos = {s * unit[0].m.v[1][0], s * unit[0].m.v[1][1], s * unit[0].m.v[1][2]};
    }
    set_target_view(2);
    EXPECT_TRUE(finite_matrix(GL_PROJECTION_MATRIX)) << tc.what;
    EXPECT_TRUE(finite_matrix(GL_MODELVIEW_MATRIX)) << tc.what;
    GLfloat mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    // A proper rotation: the view's rows have unit length.
    for (int r = 0; r < 3; r++)
      EXPECT_NEAR(mv[r] * mv[r] + mv[4 + r] * mv[4 + r] + mv[8 + r] * mv[8 + r], 1.0f, 1e-4f) << tc.what;
    if (tc.target.y == 0) {
      // The view looks along the player's nose, the negative third row of m.
      float nose[3] = {-unit[0].m.v[2][0], -unit[0].m.v[2][1], -unit[0].m.v[2][2]};
      float ez = mv[2] * nose[0] + mv[6] * nose[1] + mv[10] * nose[2];
      EXPECT_NEAR(ez, -1.0f, 1e-4f);
    }
    unit[0].target = 2;
    vorhalt = unit[2].pos;
    list_units({2});
    render_frame();
    EXPECT_TRUE(finite_matrix(GL_MODELVIEW_MATRIX)) << tc.what;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << tc.what;
  }
}

// --- the HUD's rooms, at every screen size ----------------------------------
//
// The game's own fonts and panel picture. Every HUD line is found in the
// pixels as a band of text rows with blank rows around it; it must lie in
// its room (a dark plate of the picture, or the monitor's caption bar),
// whole, and apart from every other line.

struct Box {
  int x0, y0, x1, y1;  // inclusive, window pixels
};

bool overlap(const Box& a, const Box& b)
{
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

Box room_on_screen(int room)
{
  const panel_rect& r = HUD_ROOM[room];
  int x = section_offset(r.section) + r.x;
  return {x, r.y, x + r.w - 1, r.y + r.h - 1};
}

bool hud_ink(Rgb c) { return near_rgb(c, 100, 128, 0, 2); }
// What the monitor's views draw: outline and bright rung, dim rungs,
// reticle and explosion rings.
bool monitor_ink(Rgb c)
{
  return near_rgb(c, 100, 128, 0, 2) || near_rgb(c, 50, 64, 0, 2) || near_rgb(c, 125, 160, 0, 2);
}

// The lines of text inside a box: bands of inked rows, top to bottom.
std::vector<Box> text_lines(const Pixels& p, const Box& in)
{
  std::vector<Box> lines;
  bool open = false;
  for (int y = in.y1; y >= in.y0; y--) {
    int x0 = 1 << 30, x1 = -1;
    for (int x = in.x0; x <= in.x1; x++)
      if (hud_ink(p.at(x, y))) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
      }
    if (x1 < 0) {
      open = false;
      continue;
    }
    if (!open)
      lines.push_back({x0, y, x1, y});
    Box& b = lines.back();
    b.x0 = std::min(b.x0, x0);
    b.x1 = std::max(b.x1, x1);
    b.y0 = y;
    open = true;
  }
  return lines;
}

class HudRoomTest : public AtScreenSize<SceneTest> {
 protected:
  void set_scene() override
  {
    ASSERT_TRUE(load_real_world()) << "the data directory has no usable models";
    load_bitmaps();
    ASSERT_NE(bmp, nullptr);
    // Only the models stay; the scenario's units go, part matrices and all.
    for (int u = 0; u < MAX_UNITS; u++)
      free(unit[u].om);
    clear_world();
    chrono = 1000;
    player_at_origin();
    install_model(NOLINES, {FxPart()});
    RL.u.anz = 0;

    // The widest values a flight gives.
    unit[0].speed_ist.z = 90;
    unit[0].speed_soll.z = 90;
    unit[0].shield = 100;
    unit[0].hull = 100;
    q = 9999;
    stick.state = JOY_5;
    fps_rate = 1234;
    derive_view(0.1f);
    place_fx_unit(2, NOLINES, 0, 0, -9999);
    model[NOLINES].size = 228;
    unit[2].speed_ist.z = 90;
    unit[2].hull = 100;
    unit[2].shield = 100;
    vorhalt = {0, 0, 100};  // behind: only dim rungs on the monitor
  }
};

TEST_P(HudRoomTest, EveryLineWholeInItsRoomAndApartFromTheOthers)
{
  struct {
    int target;
    std::vector<std::vector<std::string>> rooms;  // lines by room
  } cases[] = {
      {2,
       {{"joy: 4", "fps: 1234", "eye seperation 100.0mm"},
        {"spd : 90", "hull: 100", "dist: 9999", "shld: 100", "size: 228.0"},
        {"target view"},
        {"spd : 90", "trst: 90", "shld: 100", "hull: 100", "9999"}}},
      {0, {{"joy: 4", "fps: 1234", "eye seperation 100.0mm"}, {}, {"front view"}, {"spd : 90", "trst: 90", "shld: 100", "hull: 100", "9999"}}},
  };
  for (int a = 0; a < HUD_ROOMS; a++)
    for (int b = a + 1; b < HUD_ROOMS; b++)
      EXPECT_FALSE(overlap(room_on_screen(a), room_on_screen(b))) << "rooms " << a << " and " << b;

  for (auto& tc : cases) {
    unit[0].target = tc.target;
    render_frame();
    Pixels p = grab_screen();
    std::string where = std::to_string(W) + "x" + std::to_string(H) + " target " + std::to_string(tc.target);

    // The panel spans the screen: no 8 x 8 patch of it keeps the clear colour.
    int bare = 0;
    for (int y = 0; y + 8 <= PANEL_HEIGHT; y += 4)
      for (int x = 0; x + 8 <= W; x += 4)
        bare += p.count(x, y, 8, 8, is_background) == 64;
    EXPECT_EQ(bare, 0) << where;

    // No text anywhere on the panel outside the rooms.
    int stray = 0;
    for (int y = 0; y < PANEL_HEIGHT; y++)
      for (int x = 0; x < W; x++) {
        bool in_room = false;
        for (int r = 0; r < HUD_ROOMS; r++) {
          Box b = room_on_screen(r);
          in_room |= x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
        }
        // The monitor's views may draw in the outline colour below the caption.
        Box mon = {section_offset(SECTION_MIDDLE) + 265, 8, section_offset(SECTION_MIDDLE) + 439, 92};
        bool in_view = x >= mon.x0 && x <= mon.x1 && y >= mon.y0 && y <= mon.y1;
        stray += !in_room && !in_view && hud_ink(p.at(x, y));
      }
    EXPECT_EQ(stray, 0) << where;

    for (int r = 0; r < HUD_ROOMS; r++) {
      Box room = room_on_screen(r);
      std::vector<Box> lines = text_lines(p, room);
      const std::vector<std::string>& want = tc.rooms[r];
      ASSERT_EQ(lines.size(), want.size()) << where << " room " << r;
      for (size_t k = 0; k < lines.size(); k++) {
        const Box& b = lines[k];
        // Whole: as wide as its characters (digits 8 apart, text 4), a
        // glyph high, inside the room.
        bool digits = want[k].find(':') == std::string::npos && r == ROOM_OWN_SHIP;
        int width = digits ? 8 * (int)want[k].size() - 2 : 4 * (int)want[k].size() - 1;
        EXPECT_GE(b.x1 - b.x0 + 1, width - 2) << where << " room " << r << " '" << want[k] << "'";
        EXPECT_LE(b.x1 - b.x0 + 1, width) << where << " room " << r << " '" << want[k] << "'";
        EXPECT_LE(b.y1 - b.y0 + 1, digits ? 8 : 5) << where << " '" << want[k] << "'";
        EXPECT_GE(b.x0, room.x0) << where << " '" << want[k] << "'";
        EXPECT_LE(b.x1, room.x1) << where << " '" << want[k] << "'";
        EXPECT_GE(b.y0, room.y0) << where << " '" << want[k] << "'";
        EXPECT_LE(b.y1, room.y1) << where << " '" << want[k] << "'";
      }
      // The room is a dark plate of the picture where it is on screen.
      long sum = 0, n = 0;
      for (int y = room.y0; y <= room.y1; y++)
        for (int x = room.x0; x <= room.x1; x++) {
          Rgb c = p.at(x, y);
          if (!hud_ink(c) && !monitor_ink(c)) {
            sum += (c.r + c.g + c.b) / 3;
            n++;
          }
        }
      ASSERT_GT(n, 0);
      EXPECT_LT(sum / n, 40) << where << " room " << r;
    }
  }
}

TEST_P(HudRoomTest, MonitorViewsKeepOutOfTheCaptionBar)
{
  // The caption alone: without glyphs no text is drawn at all.
  model[2].obj_anz = 0;
  place_fx_unit(2, TARGET, 0, 0, -100);
  list_units({2});
  Box mon = {section_offset(SECTION_MIDDLE) + 265, 8, section_offset(SECTION_MIDDLE) + 439, 99};
  Box caption = room_on_screen(ROOM_CAPTION);
  struct {
    int target;
    VECTOR lead;
  } cases[] = {{2, {0, 0, -100}}, {2, {0, 30, -100}}, {0, {0, 0, -100}}};
  for (auto& tc : cases) {
    unit[0].target = tc.target;
    vorhalt = tc.lead;
    explosion[0] = {};
    explosion[0].active = true;
    explosion[0].pos = {0, 0, -20};
    explosion[0].mult = 8;  // a ring a little taller than the front view
    AL.explosion.anz = 1;
    AL.explosion.i[0] = 0;
    render_frame();
    Pixels p = grab_screen();
    int below = p.count(mon.x0, caption.y0 - 8, mon.x1 - mon.x0 + 1, 8, monitor_ink);
    int inside = p.count(caption.x0, caption.y0, caption.x1 - caption.x0 + 1, caption.y1 - caption.y0 + 1, monitor_ink);
    EXPECT_GT(below, 0) << "the views draw up to the caption bar, target " << tc.target << " lead " << tc.lead.y;
    EXPECT_EQ(inside, 0) << "target " << tc.target << " lead " << tc.lead.y;
  }
}

// --- round circles ------------------------------------------------------------

// Width to height of a set of pixels from their spread around their
// centre: 1 for a circle, whatever its line width.
double spread_ratio(const Pixels& p, const Box& in, const std::function<bool(Rgb)>& pred, double min_r = 0,
                    double cx = -1, double cy = -1)
{
  double sxx = 0, syy = 0;
  int n = 0;
  if (cx < 0) {
    double sx = 0, sy = 0;
    for (int y = in.y0; y <= in.y1; y++)
      for (int x = in.x0; x <= in.x1; x++)
        if (pred(p.at(x, y))) {
          sx += x;
          sy += y;
          n++;
        }
    if (n == 0)
      return 0;
    cx = sx / n;
    cy = sy / n;
  }
  n = 0;
  for (int y = in.y0; y <= in.y1; y++)
    for (int x = in.x0; x <= in.x1; x++)
      if (pred(p.at(x, y)) && hypot(x - cx, y - cy) >= min_r) {
        sxx += (x - cx) * (x - cx);
        syy += (y - cy) * (y - cy);
        n++;
      }
  return n > 10 && syy > 0 ? sqrt(sxx / syy) : 0;
}

TEST_P(HudRoomTest, ExplosionRingOnTheMonitorAndTheScopesAreRound)
{
  int mx = section_offset(SECTION_MIDDLE) + 265;
  Box view = {mx, 8, mx + 174, 92};
  double cx = mx + 87.5, cy = 8 + 46.0;
  auto ring = [](Rgb c) { return near_rgb(c, 125, 160, 0, 2); };

  // The front view (no target): one of the player's explosions ahead, its
  // ring outside the reticle's arms.
  unit[0].target = 0;
  explosion[0] = {};
  explosion[0].active = true;
  explosion[0].pos = {0, 0, -50};
  explosion[0].mult = 14;
  AL.explosion.anz = 1;
  AL.explosion.i[0] = 0;
  render_frame();
  Pixels p = grab_screen();
  double r = spread_ratio(p, view, ring, 29.0, cx, cy);
  EXPECT_NEAR(r, 1.0, 0.02) << "front view ring at " << W << "x" << H;

  // The target view: the ring around the target.
  place_fx_unit(2, NOLINES, 0, 0, -100);
  model[NOLINES].size = 10;
  list_units({2});
  unit[0].target = 2;
  explosion[0].pos = {0, 0, -100};
  explosion[0].mult = 3.5f;
  render_frame();
  p = grab_screen();
  r = spread_ratio(p, view, ring, 0, cx, cy);
  EXPECT_NEAR(r, 1.0, 0.02) << "target view ring at " << W << "x" << H;

  // The scopes: the picture's ring where the scanner draws, and the
  // scanner's points at right angles to the flight axis all equally far
  // from the scope's centre.
  struct {
    const panel_rect* scope;
    float z;
  } scopes[] = {{&FRONT_SCOPE, 0.001f}, {&REAR_SCOPE, -0.001f}};
  for (auto& sc : scopes) {
    int x0 = section_offset(sc.scope->section) + sc.scope->x;
    Box box = {x0 - 5, sc.scope->y - 5, x0 + sc.scope->w + 4, sc.scope->y + sc.scope->h + 4};
    auto scope_ring = [](Rgb c) { return near_rgb(c, 40, 78, 44, 12) && c.g > c.r + 25; };
    double scx = x0 + sc.scope->w / 2.0, scy = sc.scope->y + sc.scope->h / 2.0;
    EXPECT_NEAR(spread_ratio(p, box, scope_ring, 18.0, scx, scy), 1.0, 0.02) << "scope picture at " << W;

    VECTOR dirs[4] = {{0.9f, 0, sc.z}, {-0.9f, 0, sc.z}, {0, 0.9f, sc.z}, {0, -0.9f, sc.z}};
    double dist[4];
    for (int k = 0; k < 4; k++) {
      glClear(GL_COLOR_BUFFER_BIT);
      glColor3ub(200, 255, 0);
      glPointSize(1.0f);
      draw_scanner_point(&dirs[k]);
      Pixels q = grab_screen();
      double sx = 0, sy = 0;
      int n = 0;
      for (int y = box.y0; y <= box.y1; y++)
        for (int x = box.x0; x <= box.x1; x++)
          if (near_rgb(q.at(x, y), 200, 255, 0, 2)) {
            sx += x + 0.5;
            sy += y + 0.5;
            n++;
          }
      ASSERT_EQ(n, 1) << "scanner point " << k << " at " << W;
      dist[k] = hypot(sx - scx, sy - scy);
    }
    for (int k = 1; k < 4; k++)
      EXPECT_NEAR(dist[k] / dist[0], 1.0, 0.02) << "scanner point " << k << " at " << W;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, HudRoomTest, ::testing::ValuesIn(kScreenSizes));

// --- the real world -------------------------------------------------------

TEST(RealWorld, ScreenshotOfAFrameWithATarget)
{
  if (!open_test_window(640, 480, true))
    GTEST_SKIP() << "no X display";
  ASSERT_TRUE(load_real_world()) << "the data directory has no usable models";
  load_bitmaps();
  ASSERT_NE(bmp, nullptr);
  init_explode();
  init_sinus10();
  init_lighting();
  init_stars();
  chrono = 1000;
  fcount = (float)chrono;
  unit[0].target = 1;
  for (int i = 0; i < 10; i++) {
    chrono += 16;
    game_pass();
  }
  unit[0].target = 1;
  mrauschen = 0;
  render_frame();
  Pixels p = grab_screen();
  ASSERT_TRUE(write_png(PARALLAX_BUILD_DIR "/screenshot_frame.png", p.d, 640, 480));

  auto drawn = [](Rgb c) { return !is_background(c); };
  EXPECT_GT(p.count(0, 113, 640, 367, drawn), 1000);      // the 3D view
  EXPECT_GT(p.count(0, 0, 640, 113, drawn), 640 * 100);   // the panel
  EXPECT_GT(p.count(MON_X, MON_Y, MON_W, MON_H, bright), 10);  // outline, text
  EXPECT_GT(p.count(500, 20, 100, 40, bright), 10);       // own-ship block
}

}  // namespace
