// The HUD's words and numbers as they reach the screen, read back through a
// font whose every glyph and digit is a different pattern: each glyph draws
// its own number as a 3 x 5 block of one-pixel cells, so the pixels spell
// out which glyph was drawn where, and a wrong word, number format or
// character-to-glyph step shows as a different text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <GL/glu.h>

#include "render_fixtures.h"
#include "scenetest.h"
#include "font.h"
#include "flight.h"
#include "ending.h"

namespace {

// Cell k of a glyph's 3 x 5 block is lit when bit k of its code is set; bit 0
// is always set, so a blank cell means no glyph.  Digits have codes of their
// own, apart from every character glyph's.
int glyph_code(int g) { return 1 | ((g + 1) << 1); }
int digit_code(int d) { return 1 | ((d + 101) << 1); }

// One font part drawing `code` as lit one-pixel cells, as quadrilaterals or
// (for the digit model, which is drawn as triangles) two triangles each.
FxPart coded_part(int code, bool triangles)
{
  FxPart p;
  for (int k = 0; k < 15; k++) {
    if (!(code & (1 << k)))
      continue;
    float x = (float)(k % 3), y = (float)(k / 3);
    short b = (short)p.vert.size();
    p.vert.push_back({x, y, 0});
    p.vert.push_back({x + 1, y, 0});
    p.vert.push_back({x + 1, y + 1, 0});
    p.vert.push_back({x, y + 1, 0});
    if (triangles) {
      p.polys.push_back({b, (short)(b + 1), (short)(b + 2)});
      p.polys.push_back({b, (short)(b + 2), (short)(b + 3)});
    } else {
      p.polys.push_back({b, (short)(b + 1), (short)(b + 2), (short)(b + 3)});
    }
  }
  p.colors.assign(p.polys.size(), 0);
  return p;
}

void install_coded_fonts(void)
{
  std::vector<FxPart> glyphs, digits;
  for (int g = 0; g < 75; g++)
    glyphs.push_back(coded_part(glyph_code(g), false));
  for (int d = 0; d < 10; d++)
    digits.push_back(coded_part(digit_code(d), true));
  install_model(2, glyphs);
  install_model(9, digits);
}

bool hud_ink(Rgb c) { return abs(c.r - 100) <= 2 && abs(c.g - 128) <= 2 && abs(c.b) <= 2; }

// Reads `cells` glyph blocks from (x, y) on, `step` pixels apart: upper-case
// letters, digits and signs, a blank for a cell without a glyph, '?' for a
// pattern that is no glyph at all.  Trailing blanks are dropped.
std::string read_text(const Pixels& p, int x, int y, int cells, int step)
{
  std::string text;
  for (int i = 0; i < cells; i++) {
    int code = 0;
    for (int k = 0; k < 15; k++)
      if (hud_ink(p.at(x + step * i + k % 3, y + k / 3)))
        code |= 1 << k;
    char ch = '?';
    if (code == 0)
      ch = ' ';
    for (int d = 0; d < 10; d++)
      if (code == digit_code(d))
        ch = (char)('0' + d);
    // Upper case first: lower-case letters share its glyphs.
    for (int c = 126; c >= 33; c--)
      if (font_glyph((char)c) >= 0 && code == glyph_code(font_glyph((char)c)) && !(c >= 97 && c <= 122))
        ch = (char)c;
    text += ch;
  }
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// A HUD line of at most `cells` characters.
std::string line(const Pixels& p, int x, int y, int cells = 24) { return read_text(p, x, y, cells, 4); }

class HudText : public SceneTest {
 protected:
  void set_scene() override
  {
    install_coded_fonts();
    mrauschen = 0;  // no noise: the monitor and its labels are drawn
  }
};

TEST_F(HudText, OwnShipAndStatusBlocksSpellTheirLines)
{
  struct Case {
    float speed, thrust, shield, hull;
    int missiles;
    int curve;
    float fps, eyes;
    const char* lines[8];
  } cases[] = {
      {70, 1, 100, 37.6f, 105, 2, 59.6f, 0.0655f,
       {"SPD : 70", "TRST: 1", "SHLD: 100", "HULL: 38", "JOY: 2", "FPS: 60", "EYE SEPERATION 65.5MM", "105"}},
      {0, 250, 0.4f, 0, 0, 4, 1234, 0.0f,
       {"SPD : 0", "TRST: 250", "SHLD: 0", "HULL: 0", "JOY: 4", "FPS: 1234", "EYE SEPERATION 0.0MM", "0"}},
      {-12.5f, -3, 9, 99.5f, 7, 0, 0.4f, 0.1f,
       {"SPD : -12", "TRST: -3", "SHLD: 9", "HULL: 100", "JOY: 0", "FPS: 0", "EYE SEPERATION 100.0MM", "7"}},
  };
  for (const Case& c : cases) {
    unit[0].speed_ist.z = c.speed;
    unit[0].speed_soll.z = c.thrust;
    unit[0].shield = c.shield;
    unit[0].hull = c.hull;
    q = c.missiles;
    stick.state = (char)c.curve;
    fps_rate = c.fps;
    init.aa = c.eyes;
    Pixels p = frame();
    SCOPED_TRACE(c.lines[0]);
    for (int k = 0; k < 4; k++)
      EXPECT_EQ(line(p, 510, 50 - 6 * k), c.lines[k]) << "own ship, line " << k;
    // The first line shares its row with the kill count (from x = 175).
    EXPECT_EQ(line(p, 127, 35, 12), c.lines[4]) << "status, line 0";
    for (int k = 1; k < 3; k++)
      EXPECT_EQ(line(p, 127, 35 - 6 * k), c.lines[4 + k]) << "status, line " << k;
    // The missile counter in digits, 8 apart, on the line after "hull".
    EXPECT_EQ(read_text(p, 510, 23, 6, 8), c.lines[7]);
  }
}

TEST_F(HudText, MonitorLabelAndTargetBlock)
{
  // A target whose outline in the monitor is a dot at its centre (its size
  // is huge for its shape), with the lead point behind: nothing else in the
  // monitor is drawn in the HUD colour.
  place_fx_unit(2, TARGET, -30, -40, 120);  // behind: not in the front view
  model[TARGET].size = 1000;
  list_units({2});
  vorhalt = {0, 0, 100};
  unit[2].speed_ist.z = 20;
  unit[2].hull = 5;
  unit[2].shield = 12.5f;

  unit[0].target = 0;
  Pixels p = frame();
  // The labels end before the target block begins at x = 399.
  EXPECT_EQ(line(p, 329, 95, 16), "FRONT VIEW");
  EXPECT_EQ(line(p, 399, 95), "");

  unit[0].target = 2;
  p = frame();
  EXPECT_EQ(line(p, 331, 95, 16), "TARGET VIEW");
  const char* block[5] = {"SPD : 20", "HULL: 5", "DIST: 130", "SHLD: 12", "SIZE: 1000.0"};
  for (int k = 0; k < 5; k++)
    EXPECT_EQ(line(p, 126, 91 - 6 * k), block[k]) << "target, line " << k;
}

// After a kill the HUD counts it beside the stick's curve, and the target's
// plate, which the kill left empty, tells it (a friend apart) until its
// notice has stood 3 s or a new target takes the plate.
TEST_F(HudText, KillCountAndNoticeOfTheLastKill)
{
  const short kelpa1 = MODEL_ENEMY_FIGHTER, kelpa2 = MODEL_FRIEND_FIGHTER;
  place_fx_unit(2, TARGET, 0, 0, -100);
  list_units({2});
  reset_ending();
  unit[0].target = 0;
  Pixels p = frame();
  EXPECT_EQ(line(p, 175, 35, 12), "KILLS: 0");
  EXPECT_EQ(line(p, 126, 91, 14), "") << "a notice before any kill";

  const struct {
    const char* what;
    short by, mod, party;
    int at;    // chrono of the frame, the kill at 1000
    short target;
    const char* count;
    const char* notice[2];
  } cases[] = {
      {"an enemy shot down", SLOT_PLAYER, kelpa1, PARTY_ENEMY, 1000, 0, "KILLS: 1", {"KILL 1", "KELPA1"}},
      {"its notice stands 3 s", SLOT_PLAYER, kelpa1, PARTY_ENEMY, 4000, 0, "KILLS: 2", {"KILL 2", "KELPA1"}},
      {"and then goes", SLOT_PLAYER, kelpa1, PARTY_ENEMY, 4001, 0, "KILLS: 3", {"", ""}},
      {"a new target takes the plate", SLOT_PLAYER, kelpa1, PARTY_ENEMY, 1000, 2, "KILLS: 4", {"SPD : 0", "HULL: 0"}},
      {"a friend shot down", SLOT_PLAYER, kelpa2, PARTY_PLAYER, 1000, 0, "KILLS: 4", {"FRIENDLY FIRE", "KELPA2"}},
      {"a kill by another unit", 5, kelpa1, PARTY_ENEMY, 1000, 0, "KILLS: 4", {"FRIENDLY FIRE", "KELPA2"}},
  };
  for (const auto& c : cases) {
    chrono = 1000;
    count_kill(c.by, c.mod, c.party);
    chrono = c.at;
    unit[0].target = c.target;
    p = frame();
    EXPECT_EQ(line(p, 175, 35, 12), c.count) << c.what;
    EXPECT_EQ(line(p, 126, 91, 14), c.notice[0]) << c.what;
    EXPECT_EQ(line(p, 126, 85, 14), c.notice[1]) << c.what;
  }
  reset_ending();
}

// draw_integer straight onto the HUD plane: every digit its own glyph.
TEST_F(HudText, IntegersDrawEachDigitsOwnGlyph)
{
  const struct {
    int number;
    const char* text;
  } cases[] = {{1234567890, "1234567890"}, {0, "0"}, {9081, "9081"}, {-305, "-305"}};
  for (const auto& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, W, H);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluOrtho2D(0, W, 0, H);
    glColor4ub(100, 128, 0, 0);
    glTranslatef(100, 200, 0);
    draw_integer(c.number);
    Pixels p = grab(0, 0, W, H);
    EXPECT_EQ(read_text(p, 100, 200, 12, 8), c.text) << c.number;
  }
}

}  // namespace
