// Mouse aim in the real game: the binary started from a copy of its data in
// its own X server, moved with real (relative) mouse motion and key events.
// Every wait is for an outcome (a picture at rest, a marker in its place),
// looked at again and again, never a fixed time.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gameproc.h"

namespace {

const int kViewRows = 480 - 113;
// The left eye's picture of a direction lies half the eye separation (130
// pixels with the shipped set-up) left of the view's centre.
const int kLeftEyeX = 320 - 65;

class Aim : public testing::Test {
 protected:
  GameRun run;
  int looks = 0;

  void TearDown() override { stop_all(&run); }

  void start(const std::string& name, const std::string& change = "")
  {
    run.dir = copy_data_dir(name);
    ASSERT_FALSE(run.dir.empty());
    if (!change.empty()) {
      ASSERT_EQ(system(("cd '" + run.dir + "' && " + change).c_str()), 0) << change;
    }
    ASSERT_TRUE(start_display(&run));
    ASSERT_TRUE(start_game(&run, PARALLAX_BIN));
    ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);
    // The controls are printed once the stick is found, after the window opened.
    for (int i = 0; i < kPatience * 10 && read_log(run).find("Esc  quit") == std::string::npos; i++)
      usleep(100000);
  }


 public:
  Picture look()
  {
    Picture p;
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string path = std::string(PARALLAX_BUILD_DIR) + "/e2e-aim-" + test + "-" + std::to_string(looks++ % 8) + ".png";
    for (int attempt = 0; attempt < 3; attempt++) {
      if (screenshot(&run, path) && load_png(path, &p.rgb, &p.w, &p.h) && p.w == 640 && p.h == 480)
        return p;
      usleep(500000);
    }
    ADD_FAILURE() << "no 640 x 480 screenshot of the game";
    p.w = 640;
    p.h = 480;
    p.rgb.assign((size_t)p.w * p.h * 3, 0);
    return p;
  }

 protected:
  void xdotool(const std::string& args)
  {
    std::string cmd = "DISPLAY=" + run.display + " xdotool " + args + " >/dev/null 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
  }

  void quit_with_escape()
  {
    std::string cmd = "DISPLAY=" + run.display + " xdotool keydown --window " + run.window +
                      " Escape sleep 0.02 keyup --window " + run.window + " Escape >/dev/null 2>&1";
    if (system(cmd.c_str()) < 0)
      ADD_FAILURE() << "could not run xdotool";
    EXPECT_EQ(wait_game(&run, kPatience), 0) << read_log(run);
    EXPECT_EQ(sanitizer_findings(run), "");
  }
};

// Marker pixels of the left eye: palette entry 13, whose green the left
// light keeps as it is.
bool marker(const unsigned char* c)
{
  return c[1] == 17 && c[0] > 100;
}

// Marker pixels on a ring of 5 to 13 pixels around (x, y).
int ring_at(const Picture& p, int x, int y)
{
  int n = 0;
  for (int v = -13; v <= 13; v++)
    for (int u = -13; u <= 13; u++) {
      int r2 = u * u + v * v;
      if (r2 < 25 || r2 > 169 || x + u < 0 || x + u >= p.w || y + v < 0 || y + v >= kViewRows)
        continue;
      n += marker(p.at(x + u, y + v));
    }
  return n;
}

// Looks until two pictures half a second apart show the same sky: the ship
// has come to rest.  Returns the later picture.
bool comes_to_rest(Aim* t, Picture* out)
{
  for (int i = 0; i < 120; i++) {
    Picture a = t->look();
    usleep(500000);
    Picture b = t->look();
    if (stars(a).size() > 20u && stars_kept(stars(a), stars(b)) > 0.6) {
      *out = b;
      return true;
    }
  }
  return false;
}

// The aim is the default: the game says so, the marker stands on the
// view's centre, a move of the mouse puts it elsewhere and the ship turns
// its nose onto it and comes to rest there, with the marker back on the
// centre.
TEST_F(Aim, TheMouseMovesTheAimAndTheShipTurnsOntoIt)
{
  start("aim-mouse");
  EXPECT_NE(read_log(run).find("move the aim marker"), std::string::npos) << read_log(run);
  // No target: only the aim marker has the markers' colour.
  send_keys(&run, "key", "o");
  Picture still;
  ASSERT_TRUE(comes_to_rest(this, &still)) << "the ship never comes to rest at the start";
  EXPECT_GT(ring_at(still, kLeftEyeX, kViewRows / 2), 20) << "no aim marker on the view's centre";

  // The pointer, hidden and held in the window, to its middle (the aim
  // moves by as much), and the ship at rest again.
  send_keys(&run, "mousemove", "320 240");
  ASSERT_TRUE(comes_to_rest(this, &still)) << "the ship never comes to rest on the aim";
  // 120 pixels to the right (about 6 degrees at this screen size).
  xdotool("mousemove_relative -- 120 0");
  Picture turned;
  ASSERT_TRUE(comes_to_rest(this, &turned)) << "the ship never comes to rest on the aim";
  EXPECT_LT(stars_kept(stars(still), stars(turned)), 0.1) << "the mouse did not turn the ship";
  EXPECT_GT(ring_at(turned, kLeftEyeX, kViewRows / 2), 20) << "the nose did not come onto the aim";
  quit_with_escape();
}

// The arrow keys move the same aim; the ship stops where they left it.
TEST_F(Aim, ArrowKeysMoveTheAimAndTheShipStopsOnIt)
{
  start("aim-keys");
  send_keys(&run, "key", "o");
  Picture still;
  ASSERT_TRUE(comes_to_rest(this, &still));
  send_keys(&run, "keydown", "Up");
  usleep(400000);
  send_keys(&run, "keyup", "Up");
  Picture turned;
  ASSERT_TRUE(comes_to_rest(this, &turned)) << "the ship never comes to rest on the aim";
  EXPECT_LT(stars_kept(stars(still), stars(turned)), 0.1) << "Up did not turn the ship";
  EXPECT_GT(ring_at(turned, kLeftEyeX, kViewRows / 2), 20) << "the nose did not come onto the aim";
  quit_with_escape();
}

// The rate mouse stick, asked for by name, rests with the pointer on the
// view's centre (above the panel), and turns with it below that.
TEST_F(Aim, MouseStickRestsOnTheViewsCentre)
{
  start("aim-mousestick", "sed -i 's/^mousestick = 0/mousestick = 1/' init.ini");
  EXPECT_NE(read_log(run).find("mouse stick"), std::string::npos) << read_log(run);
  send_keys(&run, "mousemove", std::to_string(320) + " " + std::to_string(kViewRows / 2));
  Picture still;
  EXPECT_TRUE(comes_to_rest(this, &still)) << "the pointer on the view's centre turns the ship";
  // The window's centre, 56 pixels lower, dips the nose.
  send_keys(&run, "mousemove", "320 240");
  bool turning = false;
  for (int i = 0; i < 60 && !turning; i++) {
    Picture a = look();
    usleep(500000);
    Picture b = look();
    turning = stars(a).size() > 20u && stars_kept(stars(a), stars(b)) < 0.35;
  }
  EXPECT_TRUE(turning) << "the pointer below the view's centre does not turn the ship";
  send_keys(&run, "mousemove", std::to_string(320) + " " + std::to_string(kViewRows / 2));
  quit_with_escape();
}

}  // namespace
