// Mouse aim in the real game: the binary started from a copy of its data in
// its own X server, moved with real (relative) mouse motion and key events.
// Every wait is for the game's own word (the aim moved, the nose is on it,
// the ship turns or rests) and then for what the picture shows, never a
// fixed time or a picture that may come before the game took the input.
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
    // The controls are printed before the first frame.
    ASSERT_TRUE(wait_event(&run, "frame")) << "no first frame\n" << read_log(run);
  }

  // Every key and pointer move sent before this has been taken by the game:
  // X hands them to it in the order they were sent, and the pass that
  // takes the command key `key` (which must change what `what` says) has
  // taken the moves before it.
  void taken(const std::string& key, const std::string& what)
  {
    skip_events(&run);
    ASSERT_TRUE(command_key(&run, key)) << "the keys stay locked\n" << read_log(run);
    ASSERT_TRUE(wait_event(&run, what)) << key << ": no \"" << what << "\" event\n" << read_log(run);
  }

  // The game's word that the nose rests on the aim, then its picture.
  Picture nose_on_aim(const char* why)
  {
    EXPECT_TRUE(wait_state(&run, "nose", [](const TraceEvent& e) { return e.num("on") == 1; }))
        << why << "\n"
        << read_log(run);
    return look();
  }

 public:
  Picture look()
  {
    Picture p;
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string path =
        std::string(PARALLAX_BUILD_DIR) + "/e2e-aim-" + test + "-" + std::to_string(looks++ % 8) + ".png";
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

bool on(const TraceEvent& e)
{
  return e.num("on") == 1;
}
double degrees(const TraceEvent& e, const char* key)
{
  return atof(e.get(key).c_str());
}
bool off(const TraceEvent& e)
{
  return e.num("on") == 0;
}

// The shipped set-up's view (init.ini): the monitor's width and distance and
// half the eye separation, in metres, and the view's half-height on the
// monitor at 640 x 480.
const double kMonitorWidth = 0.32, kMonitorDistance = 0.55, kHalfEyes = 0.0325;
const double kHalfHeight = kMonitorWidth / 2 * kViewRows / 640;
const double kDegree = M_PI / 180;

// The direction (in the eye's frame, looking along -z) that the left eye
// draws at the middle of view pixel (x, y): its window on the monitor is
// shifted by half the eye separation.
void pixel_direction(double x, double y, double d[3])
{
  d[0] = kHalfEyes - kMonitorWidth / 2 + (x + 0.5) / 640 * kMonitorWidth;
  d[1] = kHalfHeight - (y + 0.5) / kViewRows * 2 * kHalfHeight;
  d[2] = -kMonitorDistance;
}

// The pixel the left eye draws a direction at; false behind the eye.
bool direction_pixel(const double d[3], double* x, double* y)
{
  if (!(d[2] < 0))
    return false;
  double u = kMonitorDistance * d[0] / -d[2], v = kMonitorDistance * d[1] / -d[2];
  *x = (u - kHalfEyes + kMonitorWidth / 2) / kMonitorWidth * 640 - 0.5;
  *y = (kHalfHeight - v) / (2 * kHalfHeight) * kViewRows - 0.5;
  return true;
}

// How far the ship turned right (degrees) between two pictures of a still
// sky: the yaw that carries the most star pixels of `a` onto star pixels of
// `b` (within a pixel).  *matched: how many it carried there.
double sky_yaw(const Picture& a, const Picture& b, int* matched)
{
  std::vector<char> in_b((size_t)b.w * kViewRows, 0);
  for (int i : stars(b))
    in_b[i] = 1;
  double best = 0;
  *matched = -1;
  for (double yaw = -10; yaw <= 60; yaw += 0.05) {
    double c = cos(yaw * kDegree), s = sin(yaw * kDegree);
    int n = 0;
    for (int i : stars(a)) {
      double d[3], t[3], x, y;
      pixel_direction(i % a.w, i / a.w, d);
      // Turned right by yaw, the sky turns left about the ship's up axis.
      t[0] = c * d[0] + s * d[2];
      t[1] = d[1];
      t[2] = -s * d[0] + c * d[2];
      if (!direction_pixel(t, &x, &y))
        continue;
      int px = (int)lround(x), py = (int)lround(y);
      bool hit = false;
      for (int v = -1; v <= 1 && !hit; v++)
        for (int u = -1; u <= 1 && !hit; u++)
          hit = px + u >= 0 && px + u < b.w && py + v >= 0 && py + v < kViewRows &&
                in_b[(size_t)(py + v) * b.w + px + u];
      n += hit;
    }
    if (n > *matched) {
      *matched = n;
      best = yaw;
    }
  }
  return best;
}

// The aim is the default: the game says so, the marker stands on the
// view's centre, a move of the mouse puts it elsewhere and the ship turns
// its nose onto it and comes to rest there, with the marker back on the
// centre.
TEST_F(Aim, TheMouseMovesTheAimAndTheShipTurnsOntoIt)
{
  start("aim-mouse");
  EXPECT_NE(read_log(run).find("move the aim marker"), std::string::npos) << read_log(run);
  // The pointer, hidden and held in the window, to its middle (the aim
  // may move by as much); then O clears the target, so that only the aim
  // marker has the markers' colour, and says when the move is taken.
  send_keys(&run, "mousemove", "320 240");
  ASSERT_NO_FATAL_FAILURE(taken("o", "target"));
  Picture still = nose_on_aim("the ship never comes to rest at the start");
  ASSERT_GT(stars(still).size(), 20u) << "no sky to compare";
  EXPECT_GT(ring_at(still, kLeftEyeX, kViewRows / 2), 20) << "no aim marker on the view's centre";

  // 120 pixels to the right (about 6 degrees at this screen size): the
  // game says the aim moved, then that the nose is on it. How far the aim
  // moved, not how far it is from the nose: a slow pass may turn the ship
  // onto it in the pass that moved it.
  skip_events(&run);
  xdotool("mousemove_relative -- 120 0");
  TraceEvent moved;
  ASSERT_TRUE(wait_event(&run, "aim", &moved, [](const TraceEvent& e) { return degrees(e, "moved") > 3; }))
      << "the mouse did not move the aim\n"
      << read_log(run);
  EXPECT_LT(degrees(moved, "moved"), 9) << moved.line;
  ASSERT_TRUE(wait_state(&run, "nose", on)) << "the nose never came onto the aim\n" << read_log(run);
  Picture turned = look();
  EXPECT_LT(stars_kept(stars(still), stars(turned)), 0.1) << "the mouse did not turn the ship";
  EXPECT_GT(ring_at(turned, kLeftEyeX, kViewRows / 2), 20) << "the nose did not come onto the aim";
  quit_with_escape();
}

// The arrow keys move the same aim; the ship stops where they left it.
TEST_F(Aim, ArrowKeysMoveTheAimAndTheShipStopsOnIt)
{
  start("aim-keys");
  ASSERT_NO_FATAL_FAILURE(taken("o", "target"));
  Picture still = nose_on_aim("the ship never comes to rest at the start");
  ASSERT_GT(stars(still).size(), 20u) << "no sky to compare";
  // Held until the game says the aim has gone a few degrees.
  skip_events(&run);
  send_keys(&run, "keydown", "Up");
  double travelled = 0;
  bool moved = wait_event(&run, "aim", nullptr, [&](const TraceEvent& e) {
    travelled += degrees(e, "moved");
    return travelled > 5;
  });
  send_keys(&run, "keyup", "Up");
  ASSERT_TRUE(moved) << "Up did not move the aim\n" << read_log(run);
  // Let go, the aim stops: the nose comes to rest on it.
  ASSERT_TRUE(wait_event(&run, "nose", nullptr, on)) << "the nose never came onto the aim\n" << read_log(run);
  Picture turned = look();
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
  // X links the guns and says when the pointer's place is taken; the ship
  // then comes to rest, and stays so while the game takes X once more.
  ASSERT_NO_FATAL_FAILURE(taken("x", "guns"));
  ASSERT_TRUE(wait_state(&run, "turning", off)) << "the pointer on the view's centre turns the ship\n"
                                                << read_log(run);
  skip_events(&run);
  size_t resting = run.mark;
  Picture still = look();
  ASSERT_GT(stars(still).size(), 20u) << "no sky to compare";
  ASSERT_NO_FATAL_FAILURE(taken("x", "guns"));
  for (const TraceEvent& e : trace_events(run, resting))
    EXPECT_FALSE(e.what == "turning" && e.end <= run.mark)
        << "the pointer on the view's centre turns the ship: " << e.line;
  // The window's centre, 56 pixels lower, dips the nose.
  skip_events(&run);
  send_keys(&run, "mousemove", "320 240");
  ASSERT_TRUE(wait_event(&run, "turning", nullptr, on))
      << "the pointer below the view's centre does not turn the ship\n"
      << read_log(run);
  Picture turned;
  EXPECT_TRUE(picture_until(&run, std::string(PARALLAX_BUILD_DIR) + "/e2e-aim-mousestick-turned.png", 640,
                            480, &turned,
                            [&](const Picture& p) { return stars_kept(stars(still), stars(p)) < 0.1; }))
      << "the sky does not move";
  send_keys(&run, "mousemove", std::to_string(320) + " " + std::to_string(kViewRows / 2));
  quit_with_escape();
}

// Every mickey counts: a quick stroke of 400 pixels to the right, twenty
// reports of the mouse 5 ms apart, turns the ship by what 400 pixels of
// aim are (one pixel of the view per pixel at the centre: 20.8 degrees),
// with the game as fast as the machine lets it and held at five frames a
// second, where the whole stroke falls between two frames and crosses more
// than the half of the window it starts in.
TEST_F(Aim, AStrokeTurnsTheShipAsFarAtFiveFramesASecond)
{
  const double expected = 400 * kMonitorWidth / (640 * kMonitorDistance) / kDegree;
  std::string stroke;
  for (int i = 0; i < 20; i++)
    stroke += " mousemove_relative -- 20 0 sleep 0.005";
  const struct {
    const char* name;
    int pass_ms;
  } cases[] = {{"as fast as it goes", 0}, {"at five frames a second", 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stop_all(&run);
    run = GameRun();
    run.pass_ms = c.pass_ms;
    start(std::string("aim-stroke-") + std::to_string(c.pass_ms));
    // The first pass says whether the pointer is held; start() has read past it.
    ASSERT_TRUE(wait_state(&run, "pointer", [](const TraceEvent& e) { return e.num("held") == 1; }))
        << read_log(run);
    send_keys(&run, "key", "o");
    // Pictures of the sky at rest, by the game's own word: the nose on the
    // aim and no turn left.
    auto on = [](const TraceEvent& e) { return e.num("on") == 1; };
    ASSERT_TRUE(wait_state(&run, "nose", on)) << read_log(run);
    Picture before = look();
    xdotool(stroke);
    // Taken: one pass moved the aim far (a slow pass takes the whole stroke,
    // and may turn the nose most of the way onto it too), or the aim stands
    // well off the nose (quick passes take the stroke bit by bit, faster than
    // the ship turns); then the nose comes onto it.
    auto taken = [](const TraceEvent& e) { return degrees(e, "moved") > 3 || degrees(e, "err") > 3; };
    ASSERT_TRUE(wait_event(&run, "aim", nullptr, taken)) << "the stroke did not move the aim\n"
                                                         << read_log(run);
    ASSERT_TRUE(wait_event(&run, "nose", nullptr, on)) << "the ship never comes to rest on the aim";
    Picture after = look();
    int matched = 0;
    double yaw = sky_yaw(before, after, &matched);
    EXPECT_GT(matched, 12) << "too few stars to tell the turn";
    EXPECT_NEAR(yaw, expected, 1.0) << "the stroke turned the ship by " << yaw << " degrees";
    quit_with_escape();
  }
}

// A fight started with the mouse alone, not a key pressed: the wheel gives
// thrust (5 a notch), a double click of the middle button picks the
// nearest enemy (and its second click picks nothing by the reticle after
// it), the left button fires, and the wheel turned back stops the ship.
TEST_F(Aim, TheMouseAloneStartsAFight)
{
  start("aim-mouse-only");
  // The first pass tells the starting state, in this order; start() has
  // read past it, so read it again from the beginning.
  run.mark = 0;
  TraceEvent target, thrust;
  ASSERT_TRUE(wait_event(&run, "target", &target)) << read_log(run);
  ASSERT_TRUE(wait_event(&run, "thrust", &thrust));
  ASSERT_TRUE(wait_event(&run, "pointer", nullptr, [](const TraceEvent& e) { return e.num("held") == 1; }))
      << read_log(run);
  double from = atof(thrust.get("soll").c_str());

  // Four notches: 20 more, or 15 to 20 when the target's speed lay on the
  // way (a notch stops on it).
  xdotool("click --repeat 4 --delay 60 4");
  ASSERT_TRUE(wait_event(&run, "thrust", &thrust, [&](const TraceEvent& e) {
    return atof(e.get("soll").c_str()) >= from + 15 - 0.001;
  })) << "the wheel did not give thrust";
  EXPECT_LE(atof(thrust.get("soll").c_str()), from + 20 + 0.001);

  // The target after the double click is the one the last target line
  // before its button 3 names (the pick may leave it as it was).
  size_t before = run.mark;
  xdotool("click --repeat 2 --delay 120 2");
  TraceEvent button3;
  ASSERT_TRUE(wait_event(&run, "button3", &button3, [](const TraceEvent& e) { return e.num("held") == 1; }))
      << "the double click was not taken";
  for (const TraceEvent& e : trace_events(run, before)) {
    if (e.what == "target" && e.end <= button3.end)
      target = e;
  }
  EXPECT_EQ(target.num("party"), 1) << "the double click picked no enemy: " << target.line;
  size_t picked = run.mark;

  xdotool("click 1");
  TraceEvent shot;
  ASSERT_TRUE(wait_event(&run, "shot", &shot, [](const TraceEvent& e) { return e.num("unit") == 0; }))
      << "the left button did not fire";
  for (const TraceEvent& e : trace_events(run, picked)) {
    if (e.end <= shot.end) {
      EXPECT_NE(e.what, "target") << "the double click's second click picked again: " << e.line;
    }
  }

  // The wheel the other way stops the ship.
  xdotool("click --repeat 8 --delay 60 5");
  EXPECT_TRUE(wait_event(&run, "thrust", nullptr, [](const TraceEvent& e) { return e.num("soll") == 0; }))
      << "the wheel did not stop the ship";
  quit_with_escape();
}

}  // namespace
