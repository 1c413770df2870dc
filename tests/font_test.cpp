// The model font: which glyph each character draws, where the pen ends up,
// and what happens with glyphs or digits the font models do not have.
#include <limits.h>
#include <gtest/gtest.h>
#include <GL/glu.h>

#include "render_fixtures.h"
#include "font.h"

namespace {

const int W = 640, H = 480;

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    if (!open_test_window(W, H))
      GTEST_SKIP() << "no X display";
    clear_world();
    install_block_fonts();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, W, 0, H);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3ub(255, 255, 255);
  }

  static bool ink(Rgb c) { return c.r == 255 && c.g == 255 && c.b == 255; }

  // Draws with the pen starting at (x, y); returns the pen's move.
  VECTOR pen_after(const std::function<void()>& draw, float x = 100, float y = 100)
  {
    GLfloat m[16];
    glLoadIdentity();
    glTranslatef(x, y, 0);
    draw();
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glLoadIdentity();
    return {m[12] - x, m[13] - y, m[14]};
  }

  int ink_after(const std::function<void()>& draw)
  {
    glClear(GL_COLOR_BUFFER_BIT);
    pen_after(draw, 100, 100);
    return grab(90, 90, 200, 40).count(90, 90, 200, 40, ink);
  }

  // A glyph model with a filled cell in object `only` alone, or in every
  // object but `only` (invert).
  void glyph_model_marking(int only, bool invert)
  {
    std::vector<FxPart> g(75);
    for (int k = 0; k < 75; k++)
      if ((k == only) != invert)
        g[k] = rect_part(0, 0, 3, 5);
    install_model(2, g);
  }
};

TEST_F(FontTest, PenMovesFourPerCharacterAndNewlineReturnsOneLineDown)
{
  struct {
    const char* text;
    float dx, dy;
  } cases[] = {
      {"spd : 12\n", 0, -6},
      {"", 0, 0},
      {"abc", 12, 0},
      {"\n", 0, -6},
      {"target view", 44, 0},
      {"\xC4\xD6 ", 12, 0},  // umlauts and a blank move like any character
  };
  for (auto& tc : cases) {
    VECTOR d = pen_after([&] { draw_string(tc.text); });
    EXPECT_FLOAT_EQ(d.x, tc.dx) << '"' << tc.text << '"';
    EXPECT_FLOAT_EQ(d.y, tc.dy) << '"' << tc.text << '"';
  }
}

TEST_F(FontTest, IntegerMovesEightPerDigitAndMinusSign)
{
  struct {
    int number;
    float dx;
  } cases[] = {{0, 8}, {7, 8}, {105, 24}, {-5, 16}, {-120, 32}, {INT_MIN, 88}};
  for (auto& tc : cases) {
    VECTOR d = pen_after([&] { draw_integer(tc.number); });
    EXPECT_FLOAT_EQ(d.x, tc.dx) << tc.number;
    EXPECT_FLOAT_EQ(d.y, 0) << tc.number;
  }
}

TEST_F(FontTest, SpeedLineDrawsEveryPrintableCharacterAndSkipsBlanks)
{
  glClear(GL_COLOR_BUFFER_BIT);
  pen_after([] { draw_string("spd : 12\n"); });
  Pixels p = grab(90, 90, 100, 30);
  // s p d _ : _ 1 2 \n: cells every 4 pixels from x = 100.
  const bool filled[9] = {true, true, true, false, true, false, true, true, false};
  for (int i = 0; i < 9; i++)
    EXPECT_EQ(ink(p.at(101 + 4 * i, 102)), filled[i]) << "character " << i;
  // Nothing on the next line: the newline only moves the pen.
  EXPECT_EQ(p.count(90, 90, 100, 10, ink), 0);
}

TEST_F(FontTest, EmptyStringDrawsNothing)
{
  EXPECT_EQ(ink_after([] { draw_string(""); }), 0);
  EXPECT_GT(ink_after([] { draw_string("A"); }), 0);
}

// Character (Latin-1) -> glyph object, -1 for none.
struct MapCase {
  unsigned char code;
  int glyph;
};

TEST_F(FontTest, CharactersDrawExactlyTheirGlyphObject)
{
  const MapCase cases[] = {
      {'!', 0},  {'0', 15}, {'9', 24}, {':', 25}, {'A', 32}, {'a', 32}, {'M', 44}, {'m', 44},
      {'Z', 57}, {'z', 57}, {'[', 58}, {'`', 63}, {'{', 64}, {'~', 67}, {127, 68}, {223, 71},
      {196, 72}, {228, 72}, {214, 73}, {246, 73}, {220, 74}, {252, 74},
  };
  for (const MapCase& tc : cases) {
    char text[2] = {(char)tc.code, 0};
    glyph_model_marking(tc.glyph, false);
    EXPECT_GT(ink_after([&] { draw_string(text); }), 0) << "code " << (int)tc.code;
    glyph_model_marking(tc.glyph, true);
    EXPECT_EQ(ink_after([&] { draw_string(text); }), 0) << "code " << (int)tc.code;
  }
}

TEST_F(FontTest, CharactersWithoutGlyphDrawNothing)
{
  const unsigned char codes[] = {1, '\n', ' ', 128, 160, 200, 222, 224, 255};
  for (unsigned char code : codes) {
    char text[2] = {(char)code, 0};
    EXPECT_EQ(ink_after([&] { draw_string(text); }), 0) << "code " << (int)code;
  }
}

TEST_F(FontTest, NoCharacterReachesGlyphs69And70AndCaseDoesNotMatter)
{
  for (int code = 0; code < 256; code++) {
    int g = font_glyph((char)code);
    EXPECT_TRUE(g >= -1 && g <= 74 && g != 69 && g != 70) << code;
  }
  for (char c = 'a'; c <= 'z'; c++)
    EXPECT_EQ(font_glyph(c), font_glyph((char)(c - 32))) << c;
}

TEST_F(FontTest, GlyphOrDigitBeyondTheModelDrawsNothingButStillAdvances)
{
  install_block_fonts(40, 5);  // glyphs 0..39, digits 0..4
  EXPECT_EQ(ink_after([] { draw_string("Z"); }), 0);   // glyph 57
  EXPECT_GT(ink_after([] { draw_string("A"); }), 0);   // glyph 32
  EXPECT_EQ(ink_after([] { draw_integer(789); }), 0);
  EXPECT_GT(ink_after([] { draw_integer(34); }), 0);
  EXPECT_FLOAT_EQ(pen_after([] { draw_integer(789); }).x, 24);
  EXPECT_FLOAT_EQ(pen_after([] { draw_string("ZZ"); }).x, 8);

  // No font models at all.
  memset(&model[2], 0, sizeof(MODEL));
  memset(&model[9], 0, sizeof(MODEL));
  EXPECT_EQ(ink_after([] { draw_string("spd : 12\n"); draw_integer(-3); }), 0);
}

TEST_F(FontTest, IntegerDrawsItsDigitsAndMinusIsTheFontsDashGlyph)
{
  // Only the dash (glyph 12) in the glyph model; digits all filled.
  glyph_model_marking(12, false);
  glClear(GL_COLOR_BUFFER_BIT);
  pen_after([] { draw_integer(-5); });
  Pixels p = grab(90, 90, 100, 30);
  EXPECT_TRUE(ink(p.at(101, 102)));   // the dash
  EXPECT_TRUE(ink(p.at(109, 102)));   // the digit, 8 further
  EXPECT_FALSE(ink(p.at(117, 102)));

  glClear(GL_COLOR_BUFFER_BIT);
  pen_after([] { draw_integer(0); });
  p = grab(90, 90, 100, 30);
  EXPECT_TRUE(ink(p.at(101, 102)));
  EXPECT_TRUE(ink(p.at(105, 102)));   // digits are 6 wide
  EXPECT_FALSE(ink(p.at(109, 102)));
}

TEST_F(FontTest, GlyphPolygonsWithFewCornersDrawWhatTheyHave)
{
  struct {
    std::vector<short> corners;
    bool drawn;
  } cases[] = {{{0, 1, 2, 3}, true}, {{0, 1, 2}, true}, {{0, 1}, false}, {{0}, false}};
  for (auto& tc : cases) {
    FxPart part = rect_part(0, 0, 3, 5);
    part.polys = {tc.corners};
    std::vector<FxPart> g(75, part);
    install_model(2, g);
    EXPECT_EQ(ink_after([] { draw_string("A"); }) > 0, tc.drawn) << tc.corners.size() << " corners";
  }
}

}  // namespace
