// The whole game as a player meets it: the real binary, started from its data
// directory in its own X server, played through its window with key events.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gameproc.h"
#include "panel.h"

namespace {

// The game window's picture, top-down RGB rows.
struct Picture {
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  const unsigned char* at(int x, int y) const { return &rgb[((size_t)y * w + x) * 3]; }
};

class Game : public testing::Test {
 protected:
  GameRun run;

  void TearDown() override { stop_all(&run); }

  // A copy of the data for this run; `damage` may change it.
  void prepare(const std::string& name, const std::string& damage = "")
  {
    run.dir = copy_data_dir(name);
    ASSERT_FALSE(run.dir.empty());
    if (!damage.empty()) {
      ASSERT_EQ(system(("cd '" + run.dir + "' && " + damage).c_str()), 0) << damage;
    }
  }

  void launch()
  {
    ASSERT_TRUE(start_display(&run));
    ASSERT_TRUE(start_game(&run, PARALLAX_BIN));
  }

  // Starts the game on a copy of the data; `damage` may change the copy first.
  void start(const std::string& name, const std::string& damage = "")
  {
    prepare(name, damage);
    launch();
  }

  void start_playing(const std::string& name, const std::string& damage = "")
  {
    start(name, damage);
    ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);
    sleep_ms(1500);
  }

  Picture look(const std::string& tag)
  {
    Picture p;
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : test)
      if (ch == '/')
        ch = '-';
    std::string path = std::string(PARALLAX_BUILD_DIR) + "/e2e-" + test + "-" + tag + ".png";
    // A busy machine can be slow to hand out the picture: try again.
    bool ok = false;
    for (int attempt = 0; attempt < 3 && !ok; attempt++) {
      ok = screenshot(&run, path) && load_png(path, &p.rgb, &p.w, &p.h) && p.w == 640 && p.h == 480;
      if (!ok)
        sleep_ms(500);
    }
    if (!ok) {
      ADD_FAILURE() << "no 640 x 480 screenshot of the game (got " << p.w << " x " << p.h << ")";
      p.w = 640;
      p.h = 480;
      p.rgb.assign((size_t)p.w * p.h * 3, 0);
    }
    return p;
  }

  static void sleep_ms(int ms) { usleep(ms * 1000); }

  void hold(const std::string& keys, int ms)
  {
    send_keys(&run, "keydown", keys);
    sleep_ms(ms);
    send_keys(&run, "keyup", keys);
  }

  // A 20 ms tap, timed by one xdotool run (a second run would add its own
  // start-up to the hold).
  void tap(const std::string& keys)
  {
    send_keys(&run, "keydown", keys + " sleep 0.02 keyup --window " + run.window + " " + keys);
  }

  void quit_with_escape()
  {
    // A 20 ms tap: the game latches Escape between its looks.  The game may
    // be gone before the key is let go, so xdotool's answer is not asked.
    std::string cmd = "DISPLAY=" + run.display + " xdotool keydown --window " + run.window +
                      " Escape sleep 0.02 keyup --window " + run.window + " Escape >/dev/null 2>&1";
    if (system(cmd.c_str()) < 0)
      ADD_FAILURE() << "could not run xdotool";
    int status = wait_game(&run, kPatience);
    EXPECT_EQ(status, 0) << read_log(run);
    std::string log = read_log(run);
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    // The flight's end told on the console: its time and the kills.
    EXPECT_NE(log.find("Quit - flight time "), std::string::npos) << log;
    EXPECT_NE(log.find(", kills "), std::string::npos) << log;
    EXPECT_EQ(sanitizer_findings(run), "");
  }
};

// Counts the pixels of a rectangle (screen coordinates, top-left origin) that
// satisfy pred.
template <typename Pred>
int count(const Picture& p, int x0, int y0, int x1, int y1, Pred pred)
{
  int n = 0;
  for (int y = y0; y < y1 && y < p.h; y++)
    for (int x = x0; x < x1 && x < p.w; x++)
      if (pred(p.at(x, y)))
        n++;
  return n;
}

bool hud_colour(const unsigned char* c) { return c[0] == 100 && c[1] == 128 && c[2] == 0; }

// The rows of the own-ship block (x 505..600) that carry HUD text, grouped
// into lines separated by empty rows: spd, trst, shld, hull, missiles.
std::vector<std::pair<int, int>> hud_lines(const Picture& p)
{
  std::vector<std::pair<int, int>> lines;
  int start = -1;
  for (int y = 367; y <= p.h; y++) {
    bool ink = y < p.h && count(p, 505, y, 600, y + 1, hud_colour) > 0;
    if (ink && start < 0)
      start = y;
    if (!ink && start >= 0) {
      lines.push_back({start, y});
      start = -1;
    }
  }
  return lines;
}

std::string line_signature(const Picture& p, std::pair<int, int> rows)
{
  std::string s;
  for (int y = rows.first; y < rows.second; y++)
    for (int x = 505; x < 600; x++)
      s += hud_colour(p.at(x, y)) ? '#' : '.';
  return s;
}

// Star pixels of the 3D view, as the left eye draws them: palette entry 12,
// (128, 24, 33), whose green and blue the left light leaves as they are.
// Polygons of that entry are lit the same way, so only small specks count.
std::vector<int> stars(const Picture& p)
{
  auto entry12 = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= p.w || y >= 367)
      return false;
    const unsigned char* c = p.at(x, y);
    return c[1] == 24 && c[2] == 33 && c[0] > 100;
  };
  std::vector<int> where;
  for (int y = 0; y < 367; y++)
    for (int x = 0; x < p.w; x++) {
      if (!entry12(x, y))
        continue;
      int around = 0;
      for (int v = -2; v <= 2; v++)
        for (int u = -2; u <= 2; u++)
          around += entry12(x + u, y + v);
      if (around <= 6)
        where.push_back(y * p.w + x);
    }
  return where;
}

double stars_kept(const std::vector<int>& a, const std::vector<int>& b)
{
  if (a.empty())
    return 0.0;
  size_t same = 0, j = 0;
  for (int v : a) {
    while (j < b.size() && b[j] < v)
      j++;
    if (j < b.size() && b[j] == v)
      same++;
  }
  return (double)same / a.size();
}

TEST_F(Game, StartsDrawsTheAnaglyphViewPanelAndHudAndQuitsOnEscape)
{
  start_playing("start");
  Picture p = look("start");
  ASSERT_EQ(p.w, 640);
  ASSERT_EQ(p.h, 480);
  // Both eyes reached the 3D view: red tones of the left eye, blue of the right.
  int red = count(p, 0, 0, 640, 367, [](const unsigned char* c) { return c[0] > 60 && c[0] > c[2]; });
  int blue = count(p, 0, 0, 640, 367, [](const unsigned char* c) { return c[2] > 60 && c[2] > c[0]; });
  EXPECT_GT(red, 50);
  EXPECT_GT(blue, 50);
  // The panel covers the bottom rows, not the grey of an empty screen.
  int grey = count(p, 0, 367, 640, 480, [](const unsigned char* c) { return c[0] == 40 && c[1] == 40 && c[2] == 40; });
  EXPECT_LT(grey, 640 * 113 / 2);
  // Text of the own-ship block and the status block.
  EXPECT_GE(hud_lines(p).size(), 4u);
  EXPECT_GT(count(p, 120, 430, 250, 470, hud_colour), 20);
  quit_with_escape();
}

TEST_F(Game, SpeedKeysChangeTheShownThrust)
{
  start_playing("thrust");
  sleep_ms(3000);  // the ship settles at its commanded speed
  Picture before = look("before");
  for (int i = 0; i < 8; i++) {
    send_keys(&run, "key", "KP_Add");
    sleep_ms(80);
  }
  Picture after = look("after");
  auto a = hud_lines(before), b = hud_lines(after);
  ASSERT_GE(a.size(), 2u);
  ASSERT_GE(b.size(), 2u);
  EXPECT_NE(line_signature(before, a[1]), line_signature(after, b[1])) << "the trst line did not change";
  quit_with_escape();
}

// The target's party emblem stands left of the monitor only while there is a target.
int emblem_change(const Picture& a, const Picture& b)
{
  int n = 0;
  for (int y = 382; y < 412; y++)
    for (int x = 268; x < 295; x++)
      if (memcmp(a.at(x, y), b.at(x, y), 3) != 0)
        n++;
  return n;
}

bool reticle_colour(const unsigned char* c) { return c[0] == 125 && c[1] == 160 && c[2] == 0; }

TEST_F(Game, TargetKeysSelectAndClear)
{
  start_playing("target");
  Picture with_target = look("start");  // the game starts with a target
  send_keys(&run, "key", "o");
  sleep_ms(600);
  Picture cleared = look("cleared");
  // The front view with its reticle replaces the target view.
  EXPECT_GT(count(cleared, 330, 400, 375, 450, reticle_colour), 6);
  EXPECT_GT(emblem_change(with_target, cleared), 100);
  send_keys(&run, "key", "r");
  sleep_ms(600);
  Picture picked = look("picked");
  EXPECT_GT(emblem_change(cleared, picked), 100);
  EXPECT_LT(count(picked, 330, 400, 375, 450, reticle_colour), count(cleared, 330, 400, 375, 450, reticle_colour));
  quit_with_escape();
}

TEST_F(Game, ArrowKeysTurnTheView)
{
  start_playing("turn");
  Picture a = look("a");
  sleep_ms(500);
  Picture b = look("b");
  // Without turning, the sky stands still (ships flying by and spinning
  // rocks hide some of it); turning moves all of it.
  ASSERT_GT(stars(a).size(), 20u) << "no sky to compare";
  EXPECT_GT(stars_kept(stars(a), stars(b)), 0.35);
  hold("Left", 1200);
  sleep_ms(300);
  Picture c = look("c");
  EXPECT_LT(stars_kept(stars(b), stars(c)), 0.1);
  quit_with_escape();
}

// A model file of one square part whose polygons take palette entry `entry`,
// so that what it shows on screen can be told apart from everything else.
void write_marker_model(const std::string& path, int entry, float half, bool both_sides)
{
  std::vector<unsigned char> f;
  auto put = [&](int32_t v) {
    for (int i = 0; i < 4; i++)
      f.push_back((unsigned char)((uint32_t)v >> (8 * i)));
  };
  auto fix = [](float v) { return (int32_t)(v / 0.4f * 65536.0f); };
  const int polys = both_sides ? 2 : 1;
  const int name = 52, verts = 60, prims = verts + 4 * 12, idx = prims + polys * 32;
  put(0); put(4); put(polys); put(0);  // version, vertices, polygons, selection
  put(0); put(0); put(0);          // offset from the parent
  put(name); put(0); put(verts); put(prims); put(0); put(0);
  const char nm[8] = "marker";
  f.insert(f.end(), nm, nm + 8);
  float q[4][3] = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
  for (auto& v : q) { put(fix(v[0])); put(fix(v[1])); put(fix(v[2])); }
  for (int k = 0; k < polys; k++) {
    put(95 - entry); put(4); put(0); put(idx + k * 8); put(0); put(0); put(0); put(0);
  }
  // Front face towards +z (the back of a thing flying along -z), and with
  // both_sides a back face towards -z.
  const short order[2][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  for (int k = 0; k < polys; k++)
    for (short i : order[k]) { f.push_back((unsigned char)(i & 0xff)); f.push_back((unsigned char)(i >> 8)); }
  FILE* out = fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  fwrite(f.data(), 1, f.size(), out);
  fclose(out);
}

// Palette entry 0 of the left eye is (0, 40, 40): the only colour of the
// view with no red and some green (the right eye writes blue only).
bool entry0(const unsigned char* c) { return c[0] == 0 && c[1] > 30 && c[1] < 50; }

TEST_F(Game, FireKeyShootsLasersThatAppearInTheView)
{
  // The computer's fighters fire too: the bolt shows only its back, so
  // bolts flying at the player stay unseen, and the player's own bolts,
  // close in front of the eyes, cover far more of the view than any other.
  prepare("fire");
  write_marker_model(run.dir + "/3do/shot.3do", 0, 1.5f, false);
  launch();
  ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);
  sleep_ms(1500);
  int before = 0;
  for (int i = 0; i < 3; i++)
    before = std::max(before, count(look("before" + std::to_string(i)), 0, 0, 640, 367, entry0));
  send_keys(&run, "keydown", "space");
  int seen = 0;
  for (int i = 0; i < 10; i++) {
    sleep_ms(50);
    seen = std::max(seen, count(look("firing" + std::to_string(i)), 0, 0, 640, 367, entry0));
  }
  send_keys(&run, "keyup", "space");
  // A bolt of the player's, even 100 units out, covers more than this.
  EXPECT_GT(seen, before + 600) << "no laser bolt of the player in the view";
  quit_with_escape();
}

TEST_F(Game, MissileCanBeLaunched)
{
  prepare("missile");
  write_marker_model(run.dir + "/3do/RezuvUdu.3do", 0, 1.2f, true);
  launch();
  ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);
  sleep_ms(1500);
  Picture before = look("before");
  EXPECT_EQ(count(before, 0, 0, 640, 367, entry0), 0);
  tap("Control_L");
  int seen = 0;
  for (int i = 0; i < 6 && seen == 0; i++) {
    sleep_ms(150);
    seen = count(look("launched" + std::to_string(i)), 0, 0, 640, 367, entry0);
  }
  EXPECT_GT(seen, 0) << "no missile in the view";
  quit_with_escape();
}

// The HUD text lines inside a rectangle of the panel, top to bottom, each as
// its pattern of lit pixels (lines are separated by empty rows).
std::vector<std::string> text_lines(const Picture& p, int x0, int y0, int x1, int y1)
{
  std::vector<std::string> lines;
  std::string cur;
  for (int y = y0; y <= y1; y++) {
    std::string row;
    bool ink = false;
    for (int x = x0; x < x1 && y < y1; x++) {
      bool h = hud_colour(p.at(x, y));
      ink = ink || h;
      row += h ? '#' : '.';
    }
    if (ink) {
      cur += row;
    } else if (!cur.empty()) {
      lines.push_back(cur);
      cur.clear();
    }
  }
  return lines;
}

// Own-ship block: spd, trst, shld, hull, missiles.  Status block: joy, fps,
// eye separation.
std::string trst_line(const Picture& p)
{
  auto l = text_lines(p, 505, 367, 600, 480);
  return l.size() > 1 ? l[1] : "";
}
std::string status_line(const Picture& p, size_t i)
{
  auto l = text_lines(p, 120, 420, 300, 480);
  return l.size() > i ? l[i] : "";
}

// Every command key, tapped for 20 ms, does its work once; Escape tapped
// for 20 ms ends the game.
TEST_F(Game, EveryCommandKeyTakesA20msTap)
{
  start_playing("taps");
  // With a target the monitor shows the target's emblem (the party's, or the
  // planet of a neutral object) in its top left corner; the front view shows
  // only its own olive lines there.
  auto emblem = [](const Picture& p) {
    return count(p, 262, 376, 302, 418, [](const unsigned char* c) { return c[0] > 150 || c[2] > 150; });
  };
  auto has_target = [&](const Picture& p) { return emblem(p) > 100; };
  // Looks until the key's work shows in two looks in a row (the monitor's
  // short noise after a pick is not taken for a state), for up to a minute:
  // a busy machine takes its time. The last look is returned either way, for
  // the checks; a key taken twice never shows the state waited for.
  auto look_until = [&](const std::string& tag, auto holds) {
    Picture p;
    int in_a_row = 0;
    for (int i = 0; i < 120 && in_a_row < 2; i++) {
      p = look(tag);
      in_a_row = holds(p) ? in_a_row + 1 : 0;
      if (in_a_row < 2)
        sleep_ms(250);
    }
    return p;
  };
  auto trst_until = [&](const std::string& tag, auto holds) {
    return trst_line(look_until(tag, [&](const Picture& p) { return holds(trst_line(p)); }));
  };
  auto status_until = [&](const std::string& tag, size_t i, auto holds) {
    return status_line(look_until(tag, [&](const Picture& p) { return holds(status_line(p, i)); }), i);
  };

  // Targets: O clears, Left Alt picks by the reticle (first, while the
  // asteroid ahead at the start is still under it), R picks the nearest
  // enemy, T and Y step from none to a target.
  tap("o");
  EXPECT_EQ(emblem(look_until("front-view", [&](const Picture& p) { return emblem(p) == 0; })), 0)
      << "o: no target";
  const struct { const char* key; bool target; } targets[] = {
    {"Alt_L", true}, {"o", false}, {"r", true}, {"o", false}, {"t", true}, {"o", false}, {"y", true},
  };
  for (const auto& c : targets) {
    tap(c.key);
    Picture p = look_until(std::string("target-") + c.key,
                           [&](const Picture& q) { return has_target(q) == c.target; });
    EXPECT_EQ(has_target(p), c.target) << c.key << (c.target ? ": no target chosen" : ": the target stays");
  }

  // Speed: Backspace is full thrust, 0 stops, pad +/- step the commanded
  // speed by one, Enter matches the target's speed.
  std::string start = trst_line(look("start"));
  ASSERT_FALSE(start.empty());
  tap("BackSpace");
  std::string full = trst_until("full", [&](const std::string& l) { return !l.empty() && l != start; });
  EXPECT_NE(full, start) << "BackSpace";
  tap("0");
  std::string zero = trst_until("zero", [&](const std::string& l) { return !l.empty() && l != full; });
  EXPECT_NE(zero, full) << "0";
  tap("KP_Add");
  std::string one = trst_until("one", [&](const std::string& l) { return !l.empty() && l != zero; });
  EXPECT_NE(one, zero) << "KP_Add";
  EXPECT_NE(one, full);
  tap("KP_Subtract");
  EXPECT_EQ(trst_until("zero-again", [&](const std::string& l) { return l == zero; }), zero) << "KP_Subtract";
  tap("BackSpace");
  EXPECT_EQ(trst_until("full-again", [&](const std::string& l) { return l == full; }), full) << "BackSpace";
  tap("0");
  EXPECT_EQ(trst_until("stop", [&](const std::string& l) { return l == zero; }), zero) << "0";
  tap("r");
  look_until("enemy", has_target);
  tap("Return");
  EXPECT_NE(trst_until("matched", [&](const std::string& l) { return !l.empty() && l != zero; }), zero)
      << "Return: the enemy flies";

  // J steps the stick's curve, E and Shift+E the eye separation.
  std::string joy = status_line(look("joy"), 0);
  ASSERT_FALSE(joy.empty());
  tap("j");
  EXPECT_NE(status_until("joy-next", 0, [&](const std::string& l) { return !l.empty() && l != joy; }), joy)
      << "j";
  std::string eye = status_line(look("eye"), 2);
  ASSERT_FALSE(eye.empty());
  tap("e");
  EXPECT_NE(status_until("eye-wider", 2, [&](const std::string& l) { return !l.empty() && l != eye; }), eye)
      << "e";
  tap("shift+e");
  EXPECT_EQ(status_until("eye-back", 2, [&](const std::string& l) { return l == eye; }), eye) << "Shift+e";

  quit_with_escape();
}

// The player's bolts of one Space tap: left of the view's centre from the
// left gun, right of it from the right gun.
struct Bolts {
  int left = 0, right = 0;
};

TEST_F(Game, SpaceTapFiresOneGunXLinksBoth)
{
  prepare("guns");
  write_marker_model(run.dir + "/3do/shot.3do", 0, 1.5f, false);
  launch();
  ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);
  sleep_ms(1500);
  // Nose up into the open sky, so that nothing ahead swallows the bolts.
  hold("Down", 900);
  sleep_ms(1500);
  auto halves = [&](const Picture& p, Bolts* b) {
    b->left = std::max(b->left, count(p, 0, 0, 320, 367, entry0));
    b->right = std::max(b->right, count(p, 320, 0, 640, 367, entry0));
  };
  Bolts quiet;
  for (int i = 0; i < 3; i++)
    halves(look("quiet" + std::to_string(i)), &quiet);
  // Looks until the bolts of one tap show (each look on a busy machine may
  // take long, so it counts looks, not time), and a few looks more so that a
  // second gun's bolt would show too.
  auto fire = [&](const std::string& tag, bool both) {
    Bolts b;
    tap("space");
    int after = -1;
    for (int i = 0; i < 60 && after < 3; i++) {
      halves(look(tag + std::to_string(i)), &b);
      bool seen = b.left > quiet.left + 300 && (!both || b.right > quiet.right + 300);
      if (seen || after >= 0)
        after++;
    }
    return b;
  };

  Bolts single = fire("single", false);
  EXPECT_GT(single.left, quiet.left + 300) << "the left gun fires first";
  EXPECT_LT(single.right, quiet.right + 300) << "one gun only";
  // The bolt is gone once the view is back to the quiet sky.
  for (int i = 0; i < 120; i++) {
    Bolts now;
    halves(look("gone" + std::to_string(i)), &now);
    if (now.left <= quiet.left + 300 && now.right <= quiet.right + 300)
      break;
    sleep_ms(500);
  }
  tap("x");
  for (int i = 0; i < 3; i++)
    halves(look("quiet-again" + std::to_string(i)), &quiet);
  Bolts linked = fire("linked", true);
  EXPECT_GT(linked.left, quiet.left + 300) << "linked: left gun";
  EXPECT_GT(linked.right, quiet.right + 300) << "linked: right gun";
  quit_with_escape();
}

// The mouse stick: the game says so at start-up; the pointer right of the
// window centre turns the view, at the centre the view holds still; the
// left button fires.
TEST_F(Game, MouseStickTurnsAndFires)
{
  prepare("mouse", "sed -i 's/^mousestick = 0/mousestick = 1/' init.ini");
  write_marker_model(run.dir + "/3do/shot.3do", 0, 1.5f, false);
  launch();
  ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);
  // The controls are printed once the stick is found, after the window opened.
  for (int i = 0; i < kPatience * 10 && read_log(run).find("Esc  quit") == std::string::npos; i++)
    sleep_ms(100);
  EXPECT_NE(read_log(run).find("mouse stick"), std::string::npos) << read_log(run);
  // Still: two looks half a second apart show the same sky. Waited for, as a
  // slow machine takes its time to bring a turn to rest.
  auto comes_to_rest = [&](const std::string& tag) {
    for (int i = 0; i < 60; i++) {
      Picture a = look(tag + "-a" + std::to_string(i));
      sleep_ms(500);
      Picture b = look(tag + "-b" + std::to_string(i));
      if (stars(a).size() > 20u && stars_kept(stars(a), stars(b)) > 0.35)
        return true;
    }
    return false;
  };
  send_keys(&run, "mousemove", "320 240");
  EXPECT_TRUE(comes_to_rest("centre")) << "the pointer at the centre turns the ship";

  // The pointer above the centre lifts the nose towards the open sky.
  Picture before = look("before-turn");
  send_keys(&run, "mousemove", "320 60");
  sleep_ms(1200);
  send_keys(&run, "mousemove", "320 240");
  sleep_ms(1500);  // the turn dies down
  Picture c = look("turned");
  ASSERT_GT(stars(c).size(), 20u) << "no sky after the turn";
  EXPECT_LT(stars_kept(stars(before), stars(c)), 0.1) << "the pointer off the centre did not turn the ship";
  EXPECT_TRUE(comes_to_rest("still")) << "back at the centre the ship still turns";
  // Into the open sky, so that nothing ahead swallows the bolt.
  int quiet = 0;
  for (int i = 0; i < 3; i++)
    quiet = std::max(quiet, count(look("quiet" + std::to_string(i)), 0, 0, 640, 367, entry0));
  send_keys(&run, "click", "1");
  // Looks until the bolt shows: a count of looks, not a time, as a busy
  // machine makes each look slow.
  int seen = 0;
  for (int i = 0; i < 60 && seen <= quiet + 300; i++)
    seen = std::max(seen, count(look("fire" + std::to_string(i)), 0, 0, 640, 367, entry0));
  EXPECT_GT(seen, quiet + 300) << "no laser bolt after a left click";

  quit_with_escape();
}

// Damaged data: a clear message and a clean exit, or a game that runs on.
struct DamageCase {
  const char* name;
  const char* damage;
  bool runs;            // the game runs on (else it refuses to start)
  const char* message;  // what the console says
};

class DamagedData : public Game, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedData, ClearOutcome)
{
  const DamageCase& c = GetParam();
  run.check_leaks = c.runs;
  start(c.name, c.damage);
  if (c.runs) {
    ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);
    sleep_ms(1500);
    look("running");
    quit_with_escape();
  } else {
    int status = wait_game(&run, kPatience);
    EXPECT_NE(status, -1) << "the game hangs";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(sanitizer_findings(run), "");
  }
  EXPECT_NE(read_log(run).find(c.message), std::string::npos) << read_log(run);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedData,
    testing::Values(
        DamageCase{"MissingModel", "rm 3do/asteroid02.3do", false, "3do/asteroid02.3do"},
        DamageCase{"TruncatedModel", "head -c 700 3do/station0.3do > t && mv t 3do/station0.3do", false,
                   "3do/station0.3do"},
        DamageCase{"EmptyModel", ": > 3do/kelpa1.3do", false, "3do/kelpa1.3do"},
        DamageCase{"MissingSound", "rm sounds/fusion.wav", true, "sounds/fusion.wav"},
        DamageCase{"MissingPicture", "rm cockpit.bmp", true, "cockpit.bmp"},
        DamageCase{"MissingIni", "rm init.ini", true, "Konnte Quelldatei nicht finden"},
        DamageCase{"BrokenIni", "printf 'monitorwidth\\n=;;\\nmonitordistance=0;\\n' > init.ini", true,
                   "'monitordistance' is missing"}),
    [](const testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.name); });

TEST_F(Game, NoDisplayGivesTheGraphicsModeError)
{
  run.dir = copy_data_dir("nodisplay");
  run.display = "";
  // A display name that no server answers.
  run.display = ":0.99";
  run.check_leaks = false;
  ASSERT_TRUE(start_game(&run, PARALLAX_BIN));
  int status = wait_game(&run, kPatience);
  EXPECT_EQ(status, 1) << read_log(run);
  EXPECT_NE(read_log(run).find("Error setting OpenGL graphics mode"), std::string::npos) << read_log(run);
}

// A long scripted flight: a minute of thousands of frames with turning,
// firing, missiles and target changes; ends cleanly (under the sanitizers:
// no invalid access and no leak of the game's own memory).
TEST_F(Game, LongScriptedFlightEndsCleanly)
{
  start_playing("long");
  const char* script[] = {"KP_Add", "r", "t", "y", "x", "e", "j", "Return", "o", "r", "BackSpace"};
  for (int round = 0; round < 34; round++) {
    send_keys(&run, "key", script[round % 11]);
    send_keys(&run, "keydown", round % 2 ? "Left space" : "Up Control_L");
    sleep_ms(1200);
    send_keys(&run, "keyup", round % 2 ? "Left space" : "Up Control_L");
    hold("Alt_L Right", 600);
    ASSERT_EQ(wait_game(&run, 0.0), -1) << "the game ended during play:\n" << read_log(run);
  }
  look("end");
  quit_with_escape();
}

}  // namespace

namespace {

// The real game binary at every screen size it offers: the panel spans the
// window's width with the scopes at its ends and the monitor in the middle,
// and the HUD lines are in their rooms.
class Screens : public testing::TestWithParam<std::pair<int, int>> {
 protected:
  GameRun run;
  void TearDown() override { stop_all(&run); }
};

TEST_P(Screens, PanelSpansTheWidthWithScopesAtTheEdgesAndTheMonitorCentred)
{
  int W = GetParam().first, H = GetParam().second;
  std::string size = std::to_string(W) + "x" + std::to_string(H);
  run.dir = copy_data_dir("screens-" + size);
  ASSERT_FALSE(run.dir.empty());
  std::string pick = "sed -i -e 's/^resolution\\([0-9x]*\\) = 1 ;/resolution\\1 = 0 ;/' -e 's/^resolution" + size +
                     " = 0 ;/resolution" + size + " = 1 ;/' init.ini";
  ASSERT_EQ(system(("cd '" + run.dir + "' && " + pick).c_str()), 0);
  ASSERT_TRUE(start_display(&run));
  ASSERT_TRUE(start_game(&run, PARALLAX_BIN));
  ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);

  // Wait for a picture of the right size with the panel drawn.
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  std::string png = std::string(PARALLAX_BUILD_DIR) + "/screens-" + size + ".png";
  auto at = [&](int x, int y) { return &rgb[((size_t)y * w + x) * 3]; };
  auto hud = [&](int x, int y) {
    const unsigned char* c = at(x, y);
    return c[0] == 100 && c[1] == 128 && c[2] == 0;
  };
  // HUD text in the own-ship room: the right section, where its room is.
  auto own_ship_ink = [&]() {
    int n = 0;
    for (int y = H - 59; y < H - 21; y++)
      for (int x = W - PANEL_WIDTH + 505; x < W - PANEL_WIDTH + 572; x++)
        n += hud(x, y);
    return n;
  };
  bool drawn = false;
  for (int attempt = 0; attempt < 600 && !drawn; attempt++) {
    usleep(500 * 1000);
    drawn = screenshot(&run, png) && load_png(png, &rgb, &w, &h) && w == W && h == H && own_ship_ink() > 100;
  }
  ASSERT_TRUE(drawn) << "no " << size << " picture with the own ship's lines, got " << w << " x " << h;

  int top = H - PANEL_HEIGHT;
  // No patch of the panel keeps the clear colour.
  int bare = 0;
  for (int y = top; y + 8 <= H; y += 4)
    for (int x = 0; x + 8 <= W; x += 4) {
      int n = 0;
      for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++) {
          const unsigned char* c = at(x + i, y + j);
          n += c[0] == 40 && c[1] == 40 && c[2] == 40;
        }
      bare += n == 64;
    }
  EXPECT_EQ(bare, 0) << size;

  // The scopes' green rims at the panel's two ends.
  auto rim_pixels = [&](double cx, double cy) {
    int n = 0;
    for (int y = (int)cy - 23; y <= (int)cy + 23; y++)
      for (int x = (int)cx - 23; x <= (int)cx + 23; x++) {
        const unsigned char* c = at(x, y);
        double d = hypot(x + 0.5 - cx, y + 0.5 - cy);
        n += d > 20 && d < 22 && c[1] > c[0] + 25 && c[1] > c[2] + 20;
      }
    return n;
  };
  EXPECT_GT(rim_pixels(38.5, top + 54.5), 60) << "front scope at " << size;
  EXPECT_GT(rim_pixels(W - PANEL_WIDTH + 603.5, top + 54.5), 60) << "rear scope at " << size;

  // The monitor's caption in the middle section, and the status lines at
  // the left: HUD text where their rooms are.
  int mid = (W - PANEL_WIDTH) / 2;
  int caption = 0, status = 0;
  for (int y = top + 13; y < top + 20; y++)
    for (int x = mid + 265; x < mid + 440; x++)
      caption += hud(x, y);
  for (int y = top + 68; y < top + 95; y++)
    for (int x = 122; x < 227; x++)
      status += hud(x, y);
  EXPECT_GT(caption, 20) << size;
  EXPECT_GT(status, 100) << size;

  send_keys(&run, "keydown", "Escape");
  EXPECT_EQ(wait_game(&run, kPatience), 0) << read_log(run);
  EXPECT_EQ(sanitizer_findings(run), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, Screens,
                         testing::Values(std::make_pair(640, 480), std::make_pair(800, 600),
                                         std::make_pair(1024, 768)));

}  // namespace
