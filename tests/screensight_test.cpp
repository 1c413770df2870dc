// The screen pilot's eyes (bench/screensight): pictures drawn here as the
// game draws its markers, scopes and HUD digits, and what the pilot reads
// from them.
#include <gtest/gtest.h>

#include <math.h>

#include <string>

#include "screensight.h"

namespace {

// Paints small synthetic pictures in memory and checks that look_at reads back what was painted.
// Each test starts from clear_picture, and the drawing helpers stamp shapes on it through put,
// later ones covering earlier ones. The fields of the returned Sight are then compared with the
// coordinates used for drawing, within a pixel or a few. Scope and status plate sit at fixed
// places counted up from the bottom edge, so they depend on this picture size.
const int W = 640, H = 480, VIEW_H = H - kPanel;

// Pixels are three bytes each, row by row from the top. The buffer's length must match w and h,
// since put checks only those before it writes.
Pixels clear_picture(void)
{
  Pixels p;
  p.w = W;
  p.h = H;
  p.rgb.assign((size_t)W * H * 3, 40);
  return p;
}

void put(Pixels* p, int x, int y, int r, int g, int b)
{
  // Points outside the picture are dropped, which lets the helpers draw shapes that hang over an
  // edge, such as a bracket centred at y = -20.
  if (x < 0 || y < 0 || x >= p->w || y >= p->h)
    return;
  uint8_t* c = &p->rgb[((size_t)y * p->w + x) * 3];
  c[0] = (uint8_t)r;
  c[1] = (uint8_t)g;
  c[2] = (uint8_t)b;
}

// The aim ring: the left eye's at full red, the right eye's at full blue.
void ring(Pixels* p, float cx, float cy, bool left)
{
  // Steps of 5 degrees at radius 9 are about 0.8 pixel apart, so the rounded points leave no gaps
  // in the ring.
  for (int k = 0; k < 72; k++) {
    double a = k * 5.0 * M_PI / 180.0;
    int x = (int)lround(cx + 9 * cos(a)), y = (int)lround(cy + 9 * sin(a));
    if (left)
      put(p, x, y, 255, 17, 40);
    else
      put(p, x, y, 40, 40, 255);
  }
}

// A bracket as the left eye draws it: four corners, each two arms a tenth of
// the side long, turned by `turn` degrees.
void bracket(Pixels* p, float cx, float cy, float half, float turn)
{
  double c = cos(turn * M_PI / 180.0), s = sin(turn * M_PI / 180.0);
  // Turns an offset from the centre and rounds it to a pixel. Rows grow downwards, so a positive
  // turn looks clockwise.
  auto at = [&](float u, float v, int* x, int* y) {
    *x = (int)lround(cx + u * c - v * s);
    *y = (int)lround(cy + u * s + v * c);
  };
  // The signs su and sv pick the corner. For a half side of 40 the arm is 8 pixels and n is 25, a
  // step of 0.32 pixel, so a turned arm stays unbroken. The added 1 keeps n above zero for tiny
  // brackets.
  for (int su = -1; su <= 1; su += 2)
    for (int sv = -1; sv <= 1; sv += 2)
      for (int k = 0, n = (int)(half * 0.2f * 3) + 1; k <= n; k++) {
        // Distance from the corner along the arm; both arms start at the corner itself, where t is
        // 0.
        float t = half * 0.2f * k / n;
        int x, y;
        at(su * (half - t), sv * half, &x, &y);
        put(p, x, y, 131, 17, 60);
        at(su * half, sv * (half - t), &x, &y);
        put(p, x, y, 131, 17, 60);
      }
}

// The lead mark: a diamond 8 pixels from its centre to each corner, turned
// by `turn` degrees, around a dot, in the lit colour of palette entry 15.
void lead_mark(Pixels* p, float cx, float cy, float turn)
{
  double c = cos(turn * M_PI / 180.0), s = sin(turn * M_PI / 180.0);
  // The first corner is repeated at the end so that the fourth edge closes the diamond.
  const float corner[5][2] = {{0, 8}, {8, 0}, {0, -8}, {-8, 0}, {0, 8}};
  for (int e = 0; e < 4; e++)
    for (int k = 0; k <= 40; k++) {
      float u = corner[e][0] + (corner[e + 1][0] - corner[e][0]) * k / 40;
      float v = corner[e][1] + (corner[e + 1][1] - corner[e][1]) * k / 40;
      put(p, (int)lround(cx + u * c - v * s), (int)lround(cy + u * s + v * c), 160, 5, 20);
    }
  // The dot is two pixels square. Around a centre of 120.5 it covers 120 and 121.
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++)
      put(p, (int)lround(cx - 0.5f) + x, (int)lround(cy - 0.5f) + y, 160, 5, 20);
}

// A ship's picture: a lit disc.
void ship(Pixels* p, float cx, float cy, float r)
{
  // The box around the disc is scanned and the distance test cuts it round. Only blue sets this
  // colour well apart from the lead mark's: 90 against 20.
  for (int y = (int)(cy - r); y <= (int)(cy + r); y++)
    for (int x = (int)(cx - r); x <= (int)(cx + r); x++)
      if (hypotf(x - cx, y - cy) <= r)
        put(p, x, y, 158, 5, 90);
}

// A ship's polygons in the lead mark's colour.
void ship_in_marks_colour(Pixels* p)
{
  // A solid disc of radius 12 at a fixed place, (400, 250), which the lead marks in the cases stay
  // clear of.
  for (int y = 238; y <= 262; y++)
    for (int x = 388; x <= 412; x++)
      if (hypotf(x - 400.0f, y - 250.0f) <= 12)
        put(p, x, y, 160, 5, 20);
}

// The target's point in a scope, right and up of its centre.
void scope_point(Pixels* p, int scope_x0, int right, int up)
{
  // The scope's centre is 21 columns right of scope_x0 and 59 rows above the bottom. With scope_x0
  // 17, right 5 and up -3 the point is centred on (43, 424).
  int cx = scope_x0 + 21 + right, cy = H - 59 - up;
  for (int y = cy - 1; y <= cy + 1; y++)
    for (int x = cx - 1; x <= cx + 1; x++)
      put(p, x, y, 255, 255, 239);
}

// The HUD's glyphs, rows top to bottom.
const char* const kGlyphs[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"},
    {"###", "..#", "###", "#..", "###"}, {"###", "..#", ".##", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", ".#.", ".#."},
    {"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "###"},
};
// Stands in for the plate's letters. It matches none of the ten digits, so a reader cannot take it
// for part of the number.
const char* const kBlock[5] = {"###", "#..", "##.", "#..", "#.."};

void glyph(Pixels* p, int x0, int y0, const char* const rows[5])
{
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 3; c++)
      if (rows[r][c] == '#')
        put(p, x0 + c, y0 + r, 100, 128, 0);
}

// The status plate: a first line, then "fps: " and the number.
void status_plate(Pixels* p, int fps)
{
  // The second line starts 6 rows below the first: 5 rows of glyph and a blank one.
  int x0 = 127, top = H - 40;
  glyph(p, x0, top, kBlock);
  for (int k = 0; k < 4; k++)
    glyph(p, x0 + 4 * k, top + 6, kBlock);
  std::string digits = std::to_string(fps);
  // Characters are 4 columns apart, 3 of glyph and 1 of gap. Cells 0 to 3 hold the label and cell
  // 4 stays blank as the space, so the digits of 123 start at columns 147, 151 and 155. The number
  // must not be negative, as a minus sign has no entry in kGlyphs.
  for (size_t k = 0; k < digits.size(); k++)
    glyph(p, x0 + 4 * (5 + (int)k), top + 6, kGlyphs[digits[k] - '0']);
}

TEST(ScreenSight, FindsTheAimRingOfEitherEye)
{
  struct {
    float x, y;
    bool left, right;
  } cases[] = {
      {300, 150, true, true}, {254.5f, 183, true, false}, {73, 31, false, true}, {600, 350, true, false}};
  for (auto& tc : cases) {
    Pixels p = clear_picture();
    if (tc.left)
      ring(&p, tc.x, tc.y, true);
    if (tc.right)
      ring(&p, tc.x + 130, tc.y, false);
    Sight v = look_at(p);
    // The ring flag speaks for the left eye alone: a picture with only the blue ring must leave it
    // false.
    EXPECT_EQ(v.ring, tc.left) << tc.x << "," << tc.y;
    if (tc.left) {
      EXPECT_NEAR(v.rx, tc.x, 1.0) << tc.x << "," << tc.y;
      EXPECT_NEAR(v.ry, tc.y, 1.0) << tc.x << "," << tc.y;
    }
    // The right ring's far edge is 130 + 9 pixels from the left ring's centre; its position is
    // checked only when that edge is inside the picture.
    if (tc.right && tc.x + 130 + 9 < W) {
      EXPECT_TRUE(v.right_ring) << tc.x << "," << tc.y;
      EXPECT_NEAR(v.rrx, tc.x + 130, 1.0) << tc.x << "," << tc.y;
    }
  }
}

TEST(ScreenSight, TellsTheLeadBracketFromTheTargetsAtAnyTurn)
{
  struct {
    float tx, ty, thalf, lx, ly, lhalf, turn;
  } cases[] = {
      {200, 120, 40, 270, 160, 38, 0},
      {200, 120, 40, 290, 170, 38, 30},
      {400, 200, 60, 300, 150, 62, 45},
      {320, 200, 12, 345, 190, 11, 10},
  };
  // Both brackets have the same colour and turn and nearly the same size, and in the third case
  // the lead's is the larger. Only the target's has a ship inside.
  for (auto& tc : cases) {
    Pixels p = clear_picture();
    ring(&p, 254.5f, 183, true);
    ship(&p, tc.tx, tc.ty, tc.thalf * 0.5f);
    bracket(&p, tc.tx, tc.ty, tc.thalf, tc.turn);
    bracket(&p, tc.lx, tc.ly, tc.lhalf, tc.turn);
    Sight v = look_at(p);
    ASSERT_TRUE(v.lead) << "turn " << tc.turn;
    EXPECT_TRUE(v.lead_open) << "turn " << tc.turn;
    EXPECT_NEAR(v.lx, tc.lx, 2.0) << "turn " << tc.turn;
    EXPECT_NEAR(v.ly, tc.ly, 2.0) << "turn " << tc.turn;
    // The size may be off by 15 percent and a pixel, 6.7 for a half side of 38. That would let 38
    // and 40 be swapped, so it is the position checks that catch a mix-up.
    EXPECT_NEAR(v.lhalf, tc.lhalf, 0.15 * tc.lhalf + 1) << "turn " << tc.turn;
    EXPECT_NEAR(v.thalf, tc.thalf, 0.15 * tc.thalf + 1) << "turn " << tc.turn;
  }
}

// Two corners in the view at least: with none, only the arms' ends show,
// and the pilot has the scope to go by.
TEST(ScreenSight, ABracketLargerThanTheViewStillShowsItsPlace)
{
  struct {
    float x, y, half, turn;
  } cases[] = {{320, -20, 150, 0}, {330, 330, 100, 0}, {-30, 180, 120, 0}, {330, 300, 90, 20}};
  // The centre has to be worked out from the corners that remain. In the first case the lower two
  // are at (170, 130) and (470, 130), while the upper two and the centre are above the picture. A
  // lone bracket counts as the lead.
  for (auto& tc : cases) {
    Pixels p = clear_picture();
    bracket(&p, tc.x, tc.y, tc.half, tc.turn);
    Sight v = look_at(p);
    ASSERT_TRUE(v.lead) << tc.x << "," << tc.y;
    EXPECT_NEAR(v.lx, tc.x, 3.0) << tc.x << "," << tc.y;
    EXPECT_NEAR(v.ly, tc.y, 3.0) << tc.x << "," << tc.y;
    EXPECT_NEAR(v.lhalf, tc.half, 0.1 * tc.half) << tc.x << "," << tc.y;
  }
}

TEST(ScreenSight, AFarBracketIsASpeckAndNoneIsNothing)
{
  Pixels p = clear_picture();
  Sight none = look_at(p);
  EXPECT_FALSE(none.lead);
  EXPECT_FALSE(none.ring);
  EXPECT_EQ(none.scope, 0);

  // Pixels 500 and 501 by 100 and 101 put the speck's middle at (500.5, 100.5). It has a place,
  // but is too small to show corners, so lead_open must stay false.
  for (int y = 100; y < 102; y++)
    for (int x = 500; x < 502; x++)
      put(&p, x, y, 131, 17, 60);
  Sight speck = look_at(p);
  ASSERT_TRUE(speck.lead);
  EXPECT_FALSE(speck.lead_open);
  EXPECT_NEAR(speck.lx, 500.5, 1.0);
  EXPECT_NEAR(speck.ly, 100.5, 1.0);
}

TEST(ScreenSight, FindsTheLeadMarkAtAnyTurnAndNotAShipOfItsColour)
{
  struct {
    float x, y, turn;
  } cases[] = {{300, 150, 0}, {300, 150, 45}, {120.5f, 300.5f, 20}, {500, 40, 70}};
  for (auto& tc : cases) {
    Pixels p = clear_picture();
    // The decoy is in every picture, so colour alone cannot pick out the mark; the last check
    // shows the decoy by itself gives none.
    ship_in_marks_colour(&p);
    lead_mark(&p, tc.x, tc.y, tc.turn);
    Sight v = look_at(p);
    ASSERT_TRUE(v.mark) << tc.x << "," << tc.y << " turn " << tc.turn;
    EXPECT_NEAR(v.mx, tc.x, 1.0) << tc.x << "," << tc.y << " turn " << tc.turn;
    EXPECT_NEAR(v.my, tc.y, 1.0) << tc.x << "," << tc.y << " turn " << tc.turn;
  }
  Pixels only_ship = clear_picture();
  ship_in_marks_colour(&only_ship);
  EXPECT_FALSE(look_at(only_ship).mark);
}

TEST(ScreenSight, ReadsTheTargetsPointInEitherScope)
{
  struct {
    int x0, scope, right, up;
  } cases[] = {{17, 1, 0, 0}, {17, 1, 5, -3}, {17, 1, -20, 20}, {582, -1, -7, 10}, {582, -1, 20, -20}};
  // The scope reads 1 for the one at column 17 and -1 for the one at 582, with 0 kept for no
  // point. Offsets come back with up as positive, against the direction of the rows.
  for (auto& tc : cases) {
    Pixels p = clear_picture();
    scope_point(&p, tc.x0, tc.right, tc.up);
    Sight v = look_at(p);
    EXPECT_EQ(v.scope, tc.scope) << tc.x0 << ": " << tc.right << "," << tc.up;
    EXPECT_NEAR(v.sx, tc.right, 0.5) << tc.x0 << ": " << tc.right << "," << tc.up;
    EXPECT_NEAR(v.sy, tc.up, 0.5) << tc.x0 << ": " << tc.right << "," << tc.up;
  }
}

TEST(ScreenSight, ReadsTheFrameRateOnTheStatusPlate)
{
  // These rates use all ten digits between them and run from one digit to four.
  for (int fps : {0, 7, 18, 60, 123, 459, 1000}) {
    Pixels p = clear_picture();
    status_plate(&p, fps);
    EXPECT_EQ(look_at(p).fps, fps);
  }
  // Without a plate the answer is -1, which keeps it apart from a true reading of 0.
  EXPECT_EQ(look_at(clear_picture()).fps, -1);
}

}  // namespace
