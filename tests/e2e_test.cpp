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
#include <functional>
#include <string>
#include <vector>

#include "gameproc.h"
#include "panel.h"

namespace {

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

  // Waits for the window and the first frame drawn in it; later waits see
  // the events after it.
  void playing()
  {
    ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);
    ASSERT_TRUE(wait_event(&run, "frame")) << "no first frame\n" << read_log(run);
  }

  void start_playing(const std::string& name, const std::string& damage = "")
  {
    start(name, damage);
    playing();
  }

  std::string png(const std::string& tag)
  {
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : test)
      if (ch == '/')
        ch = '-';
    return std::string(PARALLAX_BUILD_DIR) + "/e2e-" + test + "-" + tag + ".png";
  }

  // The game's picture; with `holds`, the first one that satisfies it (the
  // last one taken when none did in all the patience, for the checks).
  Picture look(const std::string& tag, const std::function<bool(const Picture&)>& holds = nullptr)
  {
    Picture p;
    if (!picture_until(&run, png(tag), 640, 480, &p, holds) && p.w != 640) {
      ADD_FAILURE() << "no 640 x 480 screenshot of the game";
      p.w = 640;
      p.h = 480;
      p.rgb.assign((size_t)p.w * p.h * 3, 0);
    }
    return p;
  }

  void tap(const std::string& keys) { tap_keys(&run, keys); }

  // A command key, tapped once the lockout of the one before has run out
  // (a key within it is refused, by design).
  void command(const std::string& key)
  {
    EXPECT_TRUE(command_key(&run, key)) << "the keys stay locked\n" << read_log(run);
  }

  // The game's first event `what`: with the frame, its starting state.
  TraceEvent first(const std::string& what)
  {
    for (const TraceEvent& e : trace_events(run))
      if (e.what == what)
        return e;
    ADD_FAILURE() << "no \"" << what << "\" event\n" << read_log(run);
    return TraceEvent();
  }

  // The next event `what` of the game (satisfying `holds`); an empty event
  // and a failure when it never comes.
  TraceEvent next(const std::string& what, const std::function<bool(const TraceEvent&)>& holds = nullptr)
  {
    TraceEvent e;
    EXPECT_TRUE(wait_event(&run, what, &e, holds)) << "no \"" << what << "\" event\n" << read_log(run);
    return e;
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

bool of_player(const TraceEvent& e) { return e.num("unit") == 0; }
bool on(const TraceEvent& e) { return e.num("on") == 1; }
bool off(const TraceEvent& e) { return e.num("on") == 0; }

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

TEST_F(Game, StartsDrawsTheAnaglyphViewPanelAndHudAndQuitsOnEscape)
{
  start_playing("start");
  // Both eyes reached the 3D view: red tones of the left eye, blue of the right.
  auto red = [](const Picture& p) {
    return count(p, 0, 0, 640, 367, [](const unsigned char* c) { return c[0] > 60 && c[0] > c[2]; });
  };
  auto blue = [](const Picture& p) {
    return count(p, 0, 0, 640, 367, [](const unsigned char* c) { return c[2] > 60 && c[2] > c[0]; });
  };
  // The panel covers the bottom rows, not the grey of an empty screen.
  auto grey = [](const Picture& p) {
    return count(p, 0, 367, 640, 480, [](const unsigned char* c) { return c[0] == 40 && c[1] == 40 && c[2] == 40; });
  };
  // Text of the own-ship block and the status block.
  auto status = [](const Picture& p) { return count(p, 120, 430, 250, 470, hud_colour); };
  Picture p = look("start", [&](const Picture& q) {
    return red(q) > 50 && blue(q) > 50 && grey(q) < 640 * 113 / 2 && hud_lines(q).size() >= 4 && status(q) > 20;
  });
  EXPECT_GT(red(p), 50);
  EXPECT_GT(blue(p), 50);
  EXPECT_LT(grey(p), 640 * 113 / 2);
  EXPECT_GE(hud_lines(p).size(), 4u);
  EXPECT_GT(status(p), 20);
  quit_with_escape();
}

TEST_F(Game, SpeedKeysChangeTheShownThrust)
{
  start_playing("thrust");
  Picture before = look("before", [](const Picture& p) { return !trst_line(p).empty(); });
  ASSERT_FALSE(trst_line(before).empty());
  command("KP_Add");
  EXPECT_EQ(next("thrust").get("soll"), "2") << "the commanded speed starts at 1 and steps by 1";
  Picture after = look("after", [&](const Picture& p) {
    return !trst_line(p).empty() && trst_line(p) != trst_line(before);
  });
  EXPECT_NE(trst_line(before), trst_line(after)) << "the trst line did not change";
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

// With a target the monitor shows the target's emblem (the party's, or the
// planet of a neutral object) in its top left corner; the front view shows
// only its own olive lines there.
int emblem(const Picture& p)
{
  return count(p, 262, 376, 302, 418, [](const unsigned char* c) { return c[0] > 150 || c[2] > 150; });
}

bool reticle_colour(const unsigned char* c) { return c[0] == 125 && c[1] == 160 && c[2] == 0; }
int reticle(const Picture& p) { return count(p, 330, 400, 375, 450, reticle_colour); }

TEST_F(Game, TargetKeysSelectAndClear)
{
  start_playing("target");
  // The game starts with a target.
  Picture with_target = look("start", [](const Picture& p) { return emblem(p) > 100; });
  command("o");
  EXPECT_EQ(next("target").num("unit"), 0);
  // The front view with its reticle replaces the target view.
  Picture cleared = look("cleared", [&](const Picture& p) {
    return reticle(p) > 6 && emblem_change(with_target, p) > 100;
  });
  EXPECT_GT(reticle(cleared), 6);
  EXPECT_GT(emblem_change(with_target, cleared), 100);
  command("r");
  EXPECT_NE(next("target").num("unit"), 0) << "r: no enemy picked";
  Picture picked = look("picked", [&](const Picture& p) {
    return emblem_change(cleared, p) > 100 && reticle(p) < reticle(cleared);
  });
  EXPECT_GT(emblem_change(cleared, picked), 100);
  EXPECT_LT(reticle(picked), reticle(cleared));
  quit_with_escape();
}

TEST_F(Game, ArrowKeysTurnTheView)
{
  start_playing("turn");
  // Without a key the ship does not turn: the game says so from the start.
  EXPECT_TRUE(wait_state(&run, "turning", off)) << read_log(run);
  skip_events(&run);
  Picture a = look("a", [](const Picture& p) { return stars(p).size() > 20u; });
  ASSERT_GT(stars(a).size(), 20u) << "no sky to compare";
  // Held until the game turns the ship and the sky has moved away.
  send_keys(&run, "keydown", "Left");
  TraceEvent turning = next("turning", on);
  Picture c = look("c", [&](const Picture& p) { return stars_kept(stars(a), stars(p)) < 0.1; });
  send_keys(&run, "keyup", "Left");
  EXPECT_EQ(turning.num("on"), 1) << "Left did not turn the ship";
  EXPECT_LT(stars_kept(stars(a), stars(c)), 0.1);
  // Let go, the ship comes to rest.
  EXPECT_EQ(next("turning", off).num("on"), 0) << "the ship turns on after Left was let go";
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
int entry0_in_view(const Picture& p) { return count(p, 0, 0, 640, 367, entry0); }

TEST_F(Game, FireKeyShootsLasersThatAppearInTheView)
{
  // The computer's fighters fire too: the bolt shows only its back, so
  // bolts flying at the player stay unseen, and the player's own bolts,
  // close in front of the eyes, cover far more of the view than any other.
  // Held, the key fires a bolt every 400 ms, so some look sees a young one
  // however slow the looks are.
  prepare("fire");
  write_marker_model(run.dir + "/3do/shot.3do", 0, 5.0f, false);
  launch();
  playing();
  int before = 0;
  for (int i = 0; i < 3; i++)
    before = std::max(before, entry0_in_view(look("before" + std::to_string(i))));
  send_keys(&run, "keydown", "space");
  TraceEvent shot = next("shot", of_player);
  // A bolt of the player's, even 200 units out, covers more than this.
  int seen = entry0_in_view(look("firing", [&](const Picture& p) { return entry0_in_view(p) > before + 600; }));
  send_keys(&run, "keyup", "space");
  EXPECT_EQ(shot.get("unit"), "0") << "the space key fired no shot";
  EXPECT_GT(seen, before + 600) << "no laser bolt of the player in the view";
  quit_with_escape();
}

TEST_F(Game, MissileCanBeLaunched)
{
  prepare("missile");
  write_marker_model(run.dir + "/3do/RezuvUdu.3do", 0, 6.0f, true);
  launch();
  playing();
  Picture before = look("before");
  EXPECT_EQ(entry0_in_view(before), 0);
  // Held, the key launches a missile every 250 ms, so some look sees a
  // young one close ahead however slow the looks are (a single missile may
  // have met its target before a slow look).
  send_keys(&run, "keydown", "Control_L");
  TraceEvent missile = next("missile", of_player);
  int seen = entry0_in_view(look("launched", [](const Picture& p) { return entry0_in_view(p) > 0; }));
  send_keys(&run, "keyup", "Control_L");
  EXPECT_EQ(missile.get("unit"), "0") << "Left Ctrl launched no missile";
  // The game starts with a target: the missile homes in on it.
  EXPECT_EQ(missile.get("kind"), "homing");
  EXPECT_GT(seen, 0) << "no missile in the view";
  quit_with_escape();
}

// Every command key, tapped for 20 ms, does its work once (the game says so
// on its test channel); Escape tapped for 20 ms ends the game.
TEST_F(Game, EveryCommandKeyTakesA20msTap)
{
  start_playing("taps");
  const float start_eyes = strtof(first("eyes").get("sep").c_str(), nullptr);
  const long start_curve = first("curve").num("state");

  // Targets: O clears, Left Alt picks by the reticle, R picks the nearest
  // enemy, T and Y step from none to a target.
  const struct {
    const char* key;
    bool target;
  } targets[] = {
      {"o", false}, {"Alt_L", true}, {"o", false}, {"r", true}, {"o", false}, {"t", true}, {"o", false}, {"y", true},
  };
  for (const auto& c : targets) {
    command(c.key);
    TraceEvent e = next("target", [&](const TraceEvent& t) { return (t.num("unit") != 0) == c.target; });
    EXPECT_EQ(e.num("unit") != 0, c.target) << c.key << (c.target ? ": no target chosen" : ": the target stays");
  }

  // Speed: Backspace is full thrust, 0 stops, pad +/- step the commanded
  // speed by one. Each tap is taken once: the next step starts from it.
  const struct {
    const char* key;
    const char* soll;
  } speeds[] = {
      {"BackSpace", "90"}, {"0", "0"}, {"KP_Add", "1"}, {"KP_Subtract", "0"}, {"BackSpace", "90"}, {"0", "0"},
  };
  for (const auto& c : speeds) {
    command(c.key);
    EXPECT_EQ(next("thrust").get("soll"), c.soll) << c.key;
  }
  // Enter matches the speed of the enemy picked with R, which flies.
  command("r");
  next("target", [](const TraceEvent& t) { return t.num("unit") != 0; });
  command("Return");
  EXPECT_NE(next("thrust").get("soll"), "0") << "Return: the enemy flies";

  // X switches the guns, J steps the stick's curve, E and Shift+E the eye
  // separation.
  command("x");
  EXPECT_EQ(next("guns").get("mode"), "linked") << "x";
  command("x");
  EXPECT_EQ(next("guns").get("mode"), "single") << "x";
  command("j");
  EXPECT_EQ(next("curve").num("state"), start_curve + 1) << "j";
  command("e");
  EXPECT_GT(strtof(next("eyes").get("sep").c_str(), nullptr), start_eyes) << "e";
  command("shift+e");
  EXPECT_FLOAT_EQ(strtof(next("eyes").get("sep").c_str(), nullptr), start_eyes) << "Shift+e";

  // The status block shows the stick's curve and the eye separation as they
  // are now.
  Picture now = look("status");
  std::string joy = status_line(now, 0), eye = status_line(now, 2);
  ASSERT_FALSE(joy.empty());
  command("j");
  next("curve");
  Picture after = look("status-after", [&](const Picture& p) { return status_line(p, 0) != joy; });
  EXPECT_NE(status_line(after, 0), joy) << "j: the joy line stays";
  EXPECT_EQ(status_line(after, 2), eye);
  quit_with_escape();
}

// Space fires the left gun, then the right; X links them so that one press
// fires both in the same pass.
TEST_F(Game, SpaceTapFiresOneGunXLinksBoth)
{
  start_playing("guns");
  EXPECT_EQ(first("guns").get("mode"), "single");
  tap("space");
  TraceEvent first = next("shot", of_player);
  EXPECT_EQ(first.get("side"), "left") << "the left gun fires first";
  size_t after_first = run.mark;
  command("x");
  EXPECT_EQ(next("guns").get("mode"), "linked");
  // Everything of the pass that fired is said before the switch.
  for (const TraceEvent& e : trace_events(run, after_first)) {
    if (e.what == "shot" && of_player(e) && e.end < run.mark) {
      EXPECT_NE(e.get("pass"), first.get("pass")) << "one gun only: " << e.line;
    }
  }

  // Held until the guns fire: the first press after a shot waits out the
  // guns' cadence.
  send_keys(&run, "keydown", "space");
  TraceEvent a = next("shot", of_player);
  TraceEvent b = next("shot", of_player);
  send_keys(&run, "keyup", "space");
  EXPECT_EQ(a.get("pass"), b.get("pass")) << "linked: both guns in one pass\n" << a.line << "\n" << b.line;
  EXPECT_NE(a.get("side"), b.get("side")) << "linked: left and right gun\n" << a.line << "\n" << b.line;
  quit_with_escape();
}

// The mouse stick: the game says so at start-up; the pointer above the
// view's centre (320, 183 at 640x480: the middle of the picture above the
// panel) turns the view, on that centre the view holds still; the left
// button fires.
TEST_F(Game, MouseStickTurnsAndFires)
{
  start_playing("mouse", "sed -i 's/^mousestick = 0/mousestick = 1/' init.ini");
  // The controls are printed before the first frame.
  EXPECT_NE(read_log(run).find("mouse stick"), std::string::npos) << read_log(run);
  // X hands the game the pointer's move and then the key X in that order:
  // once the game says the guns are linked, it has the pointer's place,
  // and then says whether the ship rests.
  send_keys(&run, "mousemove", "320 183");
  command("x");
  next("guns");
  EXPECT_TRUE(wait_state(&run, "turning", off)) << "the pointer on the view's centre turns the ship";
  skip_events(&run);
  Picture before = look("before-turn", [](const Picture& p) { return stars(p).size() > 20u; });
  ASSERT_GT(stars(before).size(), 20u) << "no sky to compare";

  // The pointer above the centre lifts the nose: held there until the game
  // turns the ship and the sky has moved away.
  send_keys(&run, "mousemove", "320 60");
  TraceEvent turning = next("turning", on);
  Picture turned = look("turned", [&](const Picture& p) { return stars_kept(stars(before), stars(p)) < 0.1; });
  send_keys(&run, "mousemove", "320 183");
  EXPECT_EQ(turning.num("on"), 1) << "the pointer off the centre did not turn the ship";
  EXPECT_LT(stars_kept(stars(before), stars(turned)), 0.1) << "the pointer off the centre did not turn the ship";
  EXPECT_EQ(next("turning", off).num("on"), 0) << "back at the centre the ship still turns";

  send_keys(&run, "click", "1");
  EXPECT_EQ(next("shot", of_player).get("unit"), "0") << "no laser shot after a left click";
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
    playing();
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
  // No DISPLAY at all, as on a console or over a plain ssh session.
  run.display = "";
  run.check_leaks = false;
  ASSERT_TRUE(start_game(&run, PARALLAX_BIN));
  int status = wait_game(&run, kPatience);
  EXPECT_EQ(status, 1) << read_log(run);
  EXPECT_NE(read_log(run).find("Error setting OpenGL graphics mode"), std::string::npos) << read_log(run);
}

// A long scripted flight: many rounds of turning, firing, missiles and
// target changes, each round held until the game has done its part (shots
// fired, a missile launched, button 4 taken); ends cleanly (under the
// sanitizers: no invalid access and no leak of the game's own memory).
TEST_F(Game, LongScriptedFlightEndsCleanly)
{
  start_playing("long");
  const char* script[] = {"KP_Add", "r", "t", "y", "x", "e", "j", "Return", "o", "r", "BackSpace"};
  for (int round = 0; round < 34; round++) {
    send_keys(&run, "key", script[round % 11]);
    if (round % 2) {
      // Four shots of the player's (two volleys when the guns are linked).
      send_keys(&run, "keydown", "Left space");
      for (int i = 0; i < 4; i++)
        ASSERT_TRUE(wait_event(&run, "shot", nullptr, of_player)) << "round " << round << "\n" << read_log(run);
      send_keys(&run, "keyup", "Left space");
    } else {
      send_keys(&run, "keydown", "Up Control_L");
      ASSERT_TRUE(wait_event(&run, "missile", nullptr, of_player)) << "round " << round << "\n" << read_log(run);
      send_keys(&run, "keyup", "Up Control_L");
    }
    // Front view and roll while button 4 is held.
    send_keys(&run, "keydown", "Alt_L Right");
    auto held = [](bool down) { return [down](const TraceEvent& e) { return e.num("held") == (down ? 1 : 0); }; };
    ASSERT_TRUE(wait_event(&run, "button4", nullptr, held(true))) << "round " << round << "\n" << read_log(run);
    send_keys(&run, "keyup", "Alt_L Right");
    ASSERT_TRUE(wait_event(&run, "button4", nullptr, held(false))) << "round " << round << "\n" << read_log(run);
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
  ASSERT_TRUE(wait_event(&run, "frame")) << "no first frame\n" << read_log(run);

  Picture p;
  auto at = [&](int x, int y) { return p.at(x, y); };
  auto hud = [&](int x, int y) {
    const unsigned char* c = at(x, y);
    return c[0] == 100 && c[1] == 128 && c[2] == 0;
  };
  auto ink = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++)
        n += hud(x, y);
    return n;
  };
  int top = H - PANEL_HEIGHT;
  int mid = (W - PANEL_WIDTH) / 2;
  // HUD text in the own-ship room (the right section), the monitor's caption
  // in the middle section and the status lines at the left: where their
  // rooms are.
  auto own_ship = [&]() { return ink(W - PANEL_WIDTH + 505, H - 59, W - PANEL_WIDTH + 572, H - 21); };
  auto caption = [&]() { return ink(mid + 265, top + 13, mid + 440, top + 20); };
  auto status = [&]() { return ink(122, top + 68, 227, top + 95); };
  // A picture of the right size with the panel and its lines drawn.
  std::string png = std::string(PARALLAX_BUILD_DIR) + "/screens-" + size + ".png";
  bool drawn = picture_until(&run, png, W, H, &p, [&](const Picture&) {
    return own_ship() > 100 && caption() > 20 && status() > 100;
  });
  ASSERT_EQ(p.w, W) << "no " << size << " picture";
  ASSERT_EQ(p.h, H);
  EXPECT_TRUE(drawn) << "no " << size << " picture with every HUD room's lines";
  EXPECT_GT(own_ship(), 100) << size;
  EXPECT_GT(caption(), 20) << size;
  EXPECT_GT(status(), 100) << size;

  // No patch of the panel keeps the clear colour.
  int bare = bare_patches(p, top);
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

  send_keys(&run, "keydown", "Escape");
  EXPECT_EQ(wait_game(&run, kPatience), 0) << read_log(run);
  EXPECT_EQ(sanitizer_findings(run), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, Screens,
                         testing::Values(std::make_pair(640, 480), std::make_pair(800, 600),
                                         std::make_pair(1024, 768)));

}  // namespace
