// Joystick reading: rest capture, dead zone, the five response curves and the
// buttons, read through Allegro's real joystick layer from a small test
// driver; and the arrow-key stick driven by real X key events.
#include <gtest/gtest.h>

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <allegro.h>

#include "variablen.h"
#include "joystick.h"
#include "keylatch.h"
#include "teststick.h"
#include "testwin.h"
#include "command.h"

// Waits for what X delivers on its own thread: an outcome, with a limit only
// a server that never answers reaches (a busy machine is merely slow).
template <typename Pred>
static bool within_patience(Pred seen)
{
  for (int waited = 0; waited < 120000; waited += 5) {
    if (seen())
      return true;
    rest(5);
  }
  return seen();
}

static _DRIVER_INFO no_stick_list[] = {
  { JOY_TYPE_NONE, &joystick_none, TRUE },
  { 0, NULL, 0 },
};
static _DRIVER_INFO* no_stick_drivers(void) { return no_stick_list; }

// Allegro without a screen: the joystick layer alone.
class StickTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    clear_world();
    memset(test_pos, 0, sizeof(test_pos));
    memset(test_button, 0, sizeof(test_button));
    test_stick_plugged = true;
    system_driver->joystick_drivers = test_system_drivers;
  }
  void TearDown() override
  {
    remove_joystick();
    remove_keyboard_stick();
    allegro_exit();
  }

  // Starts the stick at the given rest position, then moves it.
  void start_at(int h, int v)
  {
    test_pos[0] = h;
    test_pos[1] = v;
    init_stick();
    ASSERT_TRUE(stick.present);
  }
};

struct CurveCase {
  int offset;          // raw horizontal offset from rest
  float expected[5];   // JOY_1 .. JOY_5
};

// sign(v) * (|v| / 128)^n outside the dead zone of +-9.
static const CurveCase curve_cases[] = {
  { 0, { 0, 0, 0, 0, 0 } },
  { 9, { 0, 0, 0, 0, 0 } },
  { -9, { 0, 0, 0, 0, 0 } },
  { 10, { 0.078125f, 0.006103515625f, 0.000476837158203125f, 3.7252902984619140625e-05f, 2.9103830456733704e-06f } },
  { -10, { -0.078125f, -0.006103515625f, -0.000476837158203125f, -3.7252902984619140625e-05f, -2.9103830456733704e-06f } },
  { 64, { 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f } },
  { -64, { -0.5f, -0.25f, -0.125f, -0.0625f, -0.03125f } },
  { 128, { 1, 1, 1, 1, 1 } },
  { -128, { -1, -1, -1, -1, -1 } },
};

TEST_F(StickTest, FiveCurvesDeadZoneAndSigns)
{
  start_at(0, 0);
  for (const CurveCase& c : curve_cases) {
    for (int state = JOY_1; state <= JOY_5; state++) {
      stick.state = (char)state;
      test_pos[0] = c.offset;
      refresh_stick();
      float want = c.expected[state];
      EXPECT_NEAR(stick.axis[1], want, fabsf(want) * 1e-5f + 1e-9f)
          << "offset " << c.offset << " curve JOY_" << state + 1;
      if (want != 0) {
        EXPECT_EQ(stick.axis[1] > 0, want > 0) << "sign lost at offset " << c.offset << " curve JOY_" << state + 1;
      }
    }
  }
}

TEST_F(StickTest, VerticalAxisIsTurnedSoPushingAwayIsPositive)
{
  start_at(0, 0);
  stick.state = JOY_1;
  test_pos[1] = -64;  // Allegro: pushed away from the player
  test_pos[2] = 32;
  refresh_stick();
  EXPECT_FLOAT_EQ(stick.axis[0], 0.5f);
  EXPECT_FLOAT_EQ(stick.axis[1], 0.0f);
  EXPECT_FLOAT_EQ(stick.axis[2], 0.25f);  // the third axis has no rest offset

  test_pos[1] = 128;  // pulled back fully
  refresh_stick();
  EXPECT_FLOAT_EQ(stick.axis[0], -1.0f);
}

TEST_F(StickTest, RestPositionCapturedAtStartIsTheCentre)
{
  start_at(20, -30);
  EXPECT_EQ(stick.cy, 20);
  EXPECT_EQ(stick.cx, -30);
  EXPECT_EQ(stick.cz, 0);

  stick.state = JOY_3;
  refresh_stick();
  EXPECT_EQ(stick.axis[0], 0.0f);
  EXPECT_EQ(stick.axis[1], 0.0f);
  EXPECT_EQ(stick.axis[2], 0.0f);

  stick.state = JOY_1;
  test_pos[0] = 20 + 64;
  test_pos[1] = -30 - 64;
  refresh_stick();
  EXPECT_FLOAT_EQ(stick.axis[1], 0.5f);
  EXPECT_FLOAT_EQ(stick.axis[0], 0.5f);

  // 9 away from an off-centre rest is still inside the dead zone.
  test_pos[0] = 29;
  refresh_stick();
  EXPECT_EQ(stick.axis[1], 0.0f);

  // Further than 128 from rest reads beyond full deflection.
  test_pos[0] = -128;
  refresh_stick();
  EXPECT_FLOAT_EQ(stick.axis[1], -148.0f / 128.0f);
}

TEST_F(StickTest, RestKeepsOnlyTheLowByte)
{
  start_at(128, 0);
  EXPECT_EQ(stick.cy, -128);
}

TEST_F(StickTest, FourButtons)
{
  start_at(0, 0);
  const int patterns[][4] = { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 }, { 1, 1, 0, 1 }, { 0, 0, 0, 0 } };
  for (const auto& p : patterns) {
    memcpy(test_button, p, sizeof(test_button));
    refresh_stick();
    for (int b = 0; b < 4; b++)
      EXPECT_EQ(stick.b[b], p[b] != 0) << "button " << b + 1;
  }
}

TEST_F(StickTest, NoJoystickLeavesItAbsent)
{
  system_driver->joystick_drivers = no_stick_drivers;
  stick.present = true;
  init_stick();
  EXPECT_FALSE(stick.present);
}

TEST_F(StickTest, UnpluggedDriverLeavesItAbsent)
{
  test_stick_plugged = false;
  system_driver->joystick_drivers = test_system_drivers;
  init_stick();
  EXPECT_FALSE(stick.present);
}

// The keyboard stick goes after the system's drivers: a real joystick wins.
TEST_F(StickTest, RealJoystickWinsOverKeyboardStick)
{
  install_keyboard_stick();
  _DRIVER_INFO* list = system_driver->joystick_drivers();
  ASSERT_EQ(list[0].id, TEST_STICK_ID);
  ASSERT_EQ(list[1].id, JOY_TYPE_KEYBOARD_STICK);
  ASSERT_EQ(list[2].id, JOY_TYPE_NONE);
  ASSERT_EQ(list[3].driver, nullptr);

  start_at(5, 5);
  EXPECT_EQ(joystick_driver->id, TEST_STICK_ID);
}

TEST_F(StickTest, KeyboardStickTakesOverWhenNoJoystickIsPlugged)
{
  test_stick_plugged = false;
  install_keyboard_stick();
  install_keyboard_stick();  // a second call must not list it twice
  _DRIVER_INFO* list = system_driver->joystick_drivers();
  ASSERT_EQ(list[1].id, JOY_TYPE_KEYBOARD_STICK);
  ASSERT_EQ(list[2].id, JOY_TYPE_NONE);

  init_stick();
  ASSERT_TRUE(stick.present);
  EXPECT_EQ(joystick_driver->id, JOY_TYPE_KEYBOARD_STICK);
  EXPECT_EQ(stick.cx, 0);
  EXPECT_EQ(stick.cy, 0);
}

// The keyboard stick's deflection by hold time, with key events fed to the
// latch as Allegro's keyboard callback feeds them and the clock stepped by
// hand.  JOY_1 shows the deflection as the raw position (128 = full).
TEST_F(StickTest, KeyboardStickDeflectsByHoldTimeAndCentresAtOnce)
{
  test_stick_plugged = false;
  install_keyboard_stick();
  clear_key_latch();
  chrono = 1000;
  init_stick();
  ASSERT_TRUE(stick.present);
  stick.state = JOY_1;
  JOYSTICK_AXIS_INFO* ax = joy[0].stick[0].axis;

  struct Step {
    int t;
    int event;   // key event at t (0: none; bit 7: let go)
    int h, v;    // positions read at t
  };
  // A key event at t happens in the millisecond that ends at t; the poll at
  // t reads the mean since the previous poll.
  const Step steps[] = {
    { 1000, KEY_RIGHT, 19, 0 },          // pressed now: the first step, 0.15
    { 1100, 0, 19, 0 },                  // still the first step
    { 2149, 0, 0, 0 },                   // (the mean of a long poll is not checked)
    { 2150, KEY_UP, 70, 0 },             // 1150 ms of Right: 0.55; Up not yet held
    { 2151, KEY_RIGHT | 0x80, 70, -19 }, // Right held to the end of this ms; Up 0.15
    { 2152, KEY_LEFT, 0, -19 },          // Right let go: centred at once
    { 2153, KEY_RIGHT, -19, -19 },
    { 2154, 0, 0, -19 },                 // both horizontal keys: centre
    { 6000, 0, 0, -128 },                // a long hold reaches full deflection
    { 6001, KEY_UP | 0x80, 0, -128 },
    { 6002, 0, 0, 0 },
  };
  for (const Step& s : steps) {
    chrono = s.t;
    if (s.event)
      key_latch_event(s.event);
    poll_joystick();
    if (s.t == 2149)
      continue;
    EXPECT_EQ(ax[0].pos, s.h) << "at " << s.t;
    EXPECT_EQ(ax[1].pos, s.v) << "at " << s.t;
    EXPECT_EQ(ax[2].pos, 0);
    EXPECT_EQ(ax[0].d1, s.h < -64);
    EXPECT_EQ(ax[0].d2, s.h > 64);
    EXPECT_EQ(ax[1].d1, s.v < -64);
    EXPECT_EQ(ax[1].d2, s.v > 64);
  }
  key_latch_event(KEY_LEFT | 0x80);
  key_latch_event(KEY_RIGHT | 0x80);

  // A clock set back does not throw the stick around.
  chrono = 100;
  key_latch_event(KEY_RIGHT);
  poll_joystick();
  EXPECT_EQ(ax[0].pos, 19);
  chrono = 225;
  poll_joystick();
  EXPECT_EQ(ax[0].pos, 19);
  key_latch_event(KEY_RIGHT | 0x80);
}

TEST_F(StickTest, KeyboardStickButtons)
{
  test_stick_plugged = false;
  install_keyboard_stick();
  clear_key_latch();
  init_stick();
  ASSERT_TRUE(stick.present);

  struct { int k; int button; } map[] = { { KEY_SPACE, 0 }, { KEY_LCONTROL, 1 }, { KEY_ALT, 3 } };
  for (auto& m : map) {
    key_latch_event(m.k);
    refresh_stick();
    for (int b = 0; b < 4; b++)
      EXPECT_EQ(stick.b[b], b == m.button) << "key " << m.k << " button " << b + 1;
    key_latch_event(m.k | 0x80);
  }
  refresh_stick();
  // Keys the game uses elsewhere press no button.
  const int others[] = { KEY_RCONTROL, KEY_ALTGR, KEY_ENTER, KEY_LSHIFT };
  for (int k : others)
    key_latch_event(k);
  refresh_stick();
  for (int b = 0; b < 4; b++)
    EXPECT_FALSE(stick.b[b]);
  for (int k : others)
    key_latch_event(k | 0x80);
}

// ---------------------------------------------------------------------------
// The keyboard stick in the game's window, driven by real X key events.

class WindowStickTest : public ::testing::Test {
protected:
  std::string window;

  void SetUp() override
  {
    if (!getenv("DISPLAY") || system("command -v xdotool >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "needs an X display and xdotool";
    ASSERT_TRUE(open_game_window(320, 240));
    clear_world();
    char title[64];
    snprintf(title, sizeof(title), "kbstick-%d", (int)getpid());
    set_window_title(title);
    window = find_window(title);
    ASSERT_FALSE(window.empty()) << "window " << title << " not found";
  }
  void TearDown() override
  {
    if (!window.empty())
      xdotool("keyup", "Left Right Up Down space Control_L Alt_L");
    pin_loaded_libraries();
    remove_joystick();
    remove_keyboard_stick();
    allegro_exit();
  }

  static std::string find_window(const char* title)
  {
    std::string cmd = std::string("xdotool search --name '") + title + "' 2>/dev/null";
    std::string found;
    within_patience([&]() {
      std::string out = run_command(cmd).text;
      if (!out.empty() && out[0] >= '0' && out[0] <= '9')
        found = out.substr(0, out.find('\n'));
      return !found.empty();
    });
    return found;
  }

  void xdotool(const char* action, const char* keys)
  {
    std::string cmd = std::string("xdotool ") + action + " --window " + window + " " + keys + " 2>/dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  }

  // The X event thread reaches the latch a moment after the event is sent.
  static bool wait_key(int k, bool down)
  {
    return within_patience([&]() { return key_is_down(k) == down; });
  }
};

TEST_F(WindowStickTest, ArrowKeysRampTheStickAndSpaceFires)
{
  // The system's own drivers (the Linux joystick driver here) stay in front.
  _DRIVER_INFO* own = system_driver->joystick_drivers ? system_driver->joystick_drivers() : _joystick_driver_list;
  int n_own = 0;
  while (own[n_own].driver && own[n_own].id != JOY_TYPE_NONE)
    n_own++;
  ASSERT_GT(n_own, 0);
  int own_first = own[0].id;
  install_keyboard_stick();
  _DRIVER_INFO* list = system_driver->joystick_drivers();
  EXPECT_EQ(list[0].id, own_first);
  EXPECT_EQ(list[n_own].id, JOY_TYPE_KEYBOARD_STICK);
  EXPECT_EQ(list[n_own + 1].id, JOY_TYPE_NONE);

  chrono = 0;
  init_stick();
  ASSERT_TRUE(stick.present);
  // Only skip when this machine really has a joystick plugged in.
  if (joystick_driver->id != JOY_TYPE_KEYBOARD_STICK)
    GTEST_SKIP() << "a real joystick is plugged in and wins, as it should";
  stick.state = JOY_1;

  // The X events reach the latch, stamped with the clock of their arrival.
  xdotool("keydown", "Right");
  ASSERT_TRUE(wait_key(KEY_RIGHT, true));
  xdotool("keydown", "Up");
  ASSERT_TRUE(wait_key(KEY_UP, true));
  EXPECT_EQ(key_down_time(KEY_RIGHT), 0);
  chrono = 125;
  refresh_stick();
  EXPECT_EQ(joy[0].stick[0].axis[0].pos, 19);
  EXPECT_EQ(joy[0].stick[0].axis[1].pos, -19);
  // The game takes the deflection itself, not Allegro's whole raw steps.
  EXPECT_NEAR(stick.axis[1], KBSTICK_FIRST, 1e-5f);  // right: the first step
  EXPECT_NEAR(stick.axis[0], KBSTICK_FIRST, 1e-5f);  // up: pushed away
  chrono = 1149;
  refresh_stick();
  chrono = 1150;
  refresh_stick();
  EXPECT_EQ(joy[0].stick[0].axis[0].pos, 70);
  EXPECT_NEAR(stick.axis[1], kbstick_deflection(1150), 1e-5f);  // 1150 ms held: 0.55
  EXPECT_NEAR(stick.axis[0], kbstick_deflection(1150), 1e-5f);

  xdotool("keyup", "Right Up");
  ASSERT_TRUE(wait_key(KEY_RIGHT, false));
  ASSERT_TRUE(wait_key(KEY_UP, false));
  chrono = 1151;
  refresh_stick();
  EXPECT_EQ(stick.axis[1], 0.0f);  // centred at once
  EXPECT_EQ(stick.axis[0], 0.0f);

  xdotool("keydown", "Left Down");
  ASSERT_TRUE(wait_key(KEY_LEFT, true));
  ASSERT_TRUE(wait_key(KEY_DOWN, true));
  chrono = 5000;
  refresh_stick();
  chrono = 5001;
  refresh_stick();
  EXPECT_FLOAT_EQ(stick.axis[1], -1.0f);
  EXPECT_FLOAT_EQ(stick.axis[0], -1.0f);
  xdotool("keyup", "Left Down");
  ASSERT_TRUE(wait_key(KEY_LEFT, false));

  // A quick tap of Space between two polls still presses button 1 once.
  refresh_stick();
  for (int b = 0; b < 4; b++)
    EXPECT_FALSE(stick.b[b]);
  chrono = 6000;
  xdotool("key", "space");
  within_patience([]() { return key_up_time(KEY_SPACE) == 6000; });
  refresh_stick();
  EXPECT_TRUE(stick.b[0]);
  refresh_stick();
  EXPECT_FALSE(stick.b[0]);

  for (int b = 0; b < 4; b++)
    EXPECT_FALSE(stick.b[b]);
  xdotool("keydown", "space");
  ASSERT_TRUE(wait_key(KEY_SPACE, true));
  refresh_stick();
  EXPECT_TRUE(stick.b[0]);
  EXPECT_FALSE(stick.b[1]);
  xdotool("keyup", "space");
  ASSERT_TRUE(wait_key(KEY_SPACE, false));

  xdotool("keydown", "Control_L Alt_L");
  ASSERT_TRUE(wait_key(KEY_LCONTROL, true));
  ASSERT_TRUE(wait_key(KEY_ALT, true));
  refresh_stick();
  EXPECT_FALSE(stick.b[0]);
  EXPECT_TRUE(stick.b[1]);
  EXPECT_FALSE(stick.b[2]);
  EXPECT_TRUE(stick.b[3]);
  xdotool("keyup", "Control_L Alt_L");
  ASSERT_TRUE(wait_key(KEY_ALT, false));
  refresh_stick();
  EXPECT_FALSE(stick.b[3]);
}

// The mouse stick through Allegro's mouse: the pointer's offset from the
// view's centre is the deflection (half the view's height away: full),
// clicks are the buttons and are latched like key presses.
TEST_F(WindowStickTest, MouseStickFollowsThePointerAndClicks)
{
  install_mouse_stick();
  _DRIVER_INFO* list = system_driver->joystick_drivers();
  int n = 0;
  while (list[n].driver && list[n].id != JOY_TYPE_MOUSE_STICK)
    n++;
  ASSERT_EQ(list[n].id, JOY_TYPE_MOUSE_STICK);
  EXPECT_EQ(list[n + 1].id, JOY_TYPE_NONE);
  for (int i = 0; i < n; i++)
    EXPECT_NE(list[i].id, JOY_TYPE_KEYBOARD_STICK) << "one stick of ours at a time";

  position_mouse(20, 20);
  init_stick();
  ASSERT_TRUE(stick.present);
  if (joystick_driver->id != JOY_TYPE_MOUSE_STICK)
    GTEST_SKIP() << "a real joystick is plugged in and wins, as it should";
  // The game puts the pointer on the rest.
  EXPECT_EQ(mouse_x, 160);
  EXPECT_EQ(mouse_y, 63);
  EXPECT_EQ(stick.cx, 0);
  EXPECT_EQ(stick.cy, 0);
  stick.state = JOY_1;

  // The window is 320 x 240 and its view the 127 rows above the panel:
  // the view's centre (160, 63), full deflection 63 away.
  struct Case {
    int x, y;
    float yaw, pitch;  // stick.axis[1], stick.axis[0]
  };
  const Case cases[] = {
    { 160, 63, 0, 0 },
    { 163, 61, 0, 0 },             // inside the dead zone
    { 192, 63, 0.5f, 0 },          // right of the centre: yaw right
    { 128, 63, -0.5f, 0 },
    { 160, 31, 0, -0.5f },         // above: pulled back, the nose rises
    { 160, 95, 0, 0.5f },          // below: pushed away, the nose dips
    { 319, 0, 1, -1 },             // beyond full deflection: held there
    { 0, 239, -1, 1 },             // down in the panel: held at full
  };
  for (const Case& c : cases) {
    position_mouse(c.x, c.y);
    refresh_stick();
    EXPECT_NEAR(stick.axis[1], c.yaw, 0.01f) << c.x << "," << c.y;
    EXPECT_NEAR(stick.axis[0], c.pitch, 0.01f) << c.x << "," << c.y;
  }

  // Clicks from X: left = 1, right = 2, middle = 4; each seen once.
  const struct { const char* button; int b; } clicks[] = { { "1", 0 }, { "3", 1 }, { "2", 3 } };
  xdotool("mousemove", "160 63");
  for (const auto& c : clicks) {
    refresh_stick();
    int before = 0;
    for (int b = 0; b < 4; b++)
      before += stick.b[b];
    EXPECT_EQ(before, 0);
    xdotool("click", c.button);
    bool seen = within_patience([&]() {
      refresh_stick();
      return stick.b[c.b] != 0;
    });
    EXPECT_TRUE(seen) << "mouse button " << c.button;
    for (int b = 0; b < 4; b++) {
      if (b != c.b) {
        EXPECT_FALSE(stick.b[b]) << "mouse button " << c.button << " pressed stick button " << b + 1;
      }
    }
    ASSERT_TRUE(within_patience([]() { return mouse_b == 0; })) << "the button never came up";
    refresh_stick();
    EXPECT_FALSE(stick.b[c.b]) << "a click is one press";
  }
}

// The mouse stick rests where the nose points, the view's centre above the
// cockpit panel, at every screen size (not at the window's centre, which
// lies 56 pixels lower and kept the nose climbing).
class MouseRest : public testing::TestWithParam<std::pair<int, int>> {
 protected:
  void TearDown() override
  {
    pin_loaded_libraries();
    remove_joystick();
    remove_keyboard_stick();
    allegro_exit();
  }
};

TEST_P(MouseRest, RestsOnTheViewsCentre)
{
  int w = GetParam().first, h = GetParam().second;
  if (!getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display";
  ASSERT_TRUE(open_game_window(w, h));
  clear_world();
  install_mouse_stick();
  init_stick();
  ASSERT_TRUE(stick.present);
  if (joystick_driver->id != JOY_TYPE_MOUSE_STICK)
    GTEST_SKIP() << "a real joystick is plugged in and wins, as it should";
  stick.state = JOY_1;
  int cx = w / 2, cy = (h - 113) / 2;
  EXPECT_EQ(mouse_x, cx);
  EXPECT_EQ(mouse_y, cy);
  const struct { int x, y; float yaw, pitch; } cases[] = {
      {cx, cy, 0, 0},          // on the view's centre: at rest
      {cx, 0, 0, -1},          // the view's top edge: full, nose up
      {cx + cy, cy, 1, 0},     // as far to the right: full yaw
      {cx, h / 2, 0, 56.0f / cy},  // the window's centre: the nose dips
  };
  for (const auto& c : cases) {
    position_mouse(c.x, c.y);
    refresh_stick();
    EXPECT_NEAR(stick.axis[1], c.yaw, 0.02f) << w << "x" << h << " at " << c.x << "," << c.y;
    EXPECT_NEAR(stick.axis[0], c.pitch, 0.02f) << w << "x" << h << " at " << c.x << "," << c.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MouseRest,
                         testing::Values(std::make_pair(640, 480), std::make_pair(800, 600),
                                         std::make_pair(1024, 768)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& i) {
                           return std::to_string(i.param.first) + "x" + std::to_string(i.param.second);
                         });

// With keyboardstick=0 the game has no stick at all unless one is plugged in.
TEST_F(WindowStickTest, WithoutTheKeyboardStickThereIsNoStick)
{
  if (access("/dev/input/js0", F_OK) == 0 || access("/dev/js0", F_OK) == 0)
    GTEST_SKIP() << "this machine has a joystick device";
  stick.present = true;
  init_stick();
  EXPECT_FALSE(stick.present);
}
