// The player's hands: the key latch, the keyboard stick's shaping measured
// through the real player step, a pilot who flies by what the screen shows,
// the latched Escape, and the mouse stick through Allegro's mouse.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <vector>
#include <allegro.h>

#include "variablen.h"
#include "gameloop.h"
#include "inputINI.h"
#include "joystick.h"
#include "keylatch.h"
#include "lists.h"
#include "motion.h"
#include "player.h"
#include "teststick.h"
#include "arrowpress.h"
#include "initext.h"
#include "testwin.h"
#include "weapons.h"
#include "world.h"
#include "shipflight.h"

namespace {

const float kDegPerBinary = 360.0f / 256.0f;

// ---------------------------------------------------------------------------
// The latch, fed with events as Allegro's keyboard callback delivers them.

TEST(KeyLatch, EveryPressIsTakenOnceAndHoldingStaysDown)
{
  clear_key_latch();
  chrono = 100;
  EXPECT_FALSE(key_take_press(KEY_ESC));

  // A tap that begins and ends between two looks.
  key_latch_event(KEY_ESC);
  chrono = 103;
  key_latch_event(KEY_ESC | 0x80);
  EXPECT_FALSE(key_is_down(KEY_ESC));
  EXPECT_TRUE(key_take_press(KEY_ESC));
  EXPECT_FALSE(key_take_press(KEY_ESC)) << "a press is taken once";
  EXPECT_EQ(key_down_time(KEY_ESC), 100);
  EXPECT_EQ(key_up_time(KEY_ESC), 103);

  // Held: seen at every look; auto-repeat presses change nothing.
  chrono = 200;
  key_latch_event(KEY_SPACE);
  chrono = 230;
  key_latch_event(KEY_SPACE);
  for (int i = 0; i < 3; i++)
    EXPECT_TRUE(key_take_press(KEY_SPACE));
  EXPECT_EQ(key_down_time(KEY_SPACE), 200);
  key_latch_event(KEY_SPACE | 0x80);
  EXPECT_FALSE(key_take_press(KEY_SPACE)) << "the press was already taken while held";

  // Two taps between looks still count as one press each time they are looked at.
  key_latch_event(KEY_SPACE);
  key_latch_event(KEY_SPACE | 0x80);
  EXPECT_TRUE(key_take_press(KEY_SPACE));
  EXPECT_FALSE(key_take_press(KEY_SPACE));

  // Scancodes outside the table are ignored.
  key_latch_event(0);
  key_latch_event(0x7f);
  EXPECT_FALSE(key_take_press(0));
  EXPECT_FALSE(key_take_press(KEY_MAX + 5));
  EXPECT_FALSE(key_take_press(-1));
}

// An event from the input thread can land between any two of the game's
// reads of one key.  Landed exactly between the reads of the down flag and
// the press count (or the press time), a press is still taken once and a
// hold counted from its own press, never from an older one.
int probe_key = 0;
int probe_chrono = 0;
bool probe_release = false;
void press_in_between(int scancode)
{
  if (scancode != probe_key)
    return;
  key_latch_probe = NULL;  // once
  int now = chrono;
  chrono = probe_chrono;
  key_latch_event(scancode);
  if (probe_release)
    key_latch_event(scancode | 0x80);
  chrono = now;
}

float one(int)
{
  return 1;
}

TEST(KeyLatch, AnEventBetweenTwoReadsIsNeverTakenTwice)
{
  // A tap between the reads, then a look after it is let go: one press.
  const struct { bool release_in_between; } taps[] = {{false}, {true}};
  for (const auto& c : taps) {
    clear_key_latch();
    chrono = 100;
    probe_key = KEY_SPACE;
    probe_chrono = 100;
    probe_release = c.release_in_between;
    key_latch_probe = press_in_between;
    int seen = key_take_press(KEY_SPACE);
    key_latch_event(KEY_SPACE | 0x80);
    seen += key_take_press(KEY_SPACE);
    seen += key_take_press(KEY_SPACE);
    EXPECT_EQ(seen, 1) << (c.release_in_between ? "tap" : "press") << " between the reads";
  }
  key_latch_probe = NULL;

  // Held 100..150 and let go; a new press lands between the reads at 1099:
  // the look over (1000, 1100] counts at most that press's own moment, not
  // a hold from 100.
  clear_key_latch();
  chrono = 100;
  key_latch_event(KEY_RIGHT);
  chrono = 150;
  key_latch_event(KEY_RIGHT | 0x80);
  chrono = 1100;
  probe_key = KEY_RIGHT;
  probe_chrono = 1099;
  probe_release = false;
  key_latch_probe = press_in_between;
  float sum = key_hold_sum(KEY_RIGHT, 1000, 1100, one);
  key_latch_probe = NULL;
  EXPECT_LE(sum, 1.0f) << "counted from the old press";
  // The next look counts the new press from its own time.
  chrono = 1200;
  EXPECT_EQ(key_hold_sum(KEY_RIGHT, 1100, 1200, one), 100.0f);
  key_latch_event(KEY_RIGHT | 0x80);
}

// Shift is recorded with each press: held at the press it counts, pressed
// only later it does not.
TEST(KeyLatch, ShiftBelongsToThePress)
{
  clear_key_latch();
  key_latch_event(KEY_LSHIFT);
  key_latch_event(KEY_E);
  key_latch_event(KEY_LSHIFT | 0x80);
  key_latch_event(KEY_E | 0x80);
  EXPECT_TRUE(key_shifted(KEY_E));
  key_latch_event(KEY_E);
  key_latch_event(KEY_RSHIFT);
  EXPECT_FALSE(key_shifted(KEY_E)) << "Shift came after the press";
  key_latch_event(KEY_E);  // auto-repeat, now with Shift
  EXPECT_TRUE(key_shifted(KEY_E));
  key_latch_event(KEY_RSHIFT | 0x80);
  key_latch_event(KEY_E | 0x80);
}

// Escape tapped between two passes ends the loop before another pass runs.
TEST(KeyLatch, EscapeTapEndsTheLoop)
{
  ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
  clear_key_latch();
  key[KEY_ESC] = 0;
  key_latch_event(KEY_ESC);
  key_latch_event(KEY_ESC | 0x80);
  game_loop();  // would run passes (and fail without a screen) if it missed it
  EXPECT_FALSE(key_take_press(KEY_ESC));
  allegro_exit();
}

// ---------------------------------------------------------------------------
// The keyboard stick and the player's ship, simulated millisecond by
// millisecond: key events at their exact times, a pass every `pass_ms`.

class Flight : public ShipFlight {
 protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(start_allegro());
    install_keyboard_stick();
    chrono = 1000;
    init_stick();
    ASSERT_TRUE(stick.present);
    ASSERT_EQ(joystick_driver->id, JOY_TYPE_KEYBOARD_STICK);
    stick.state = JOY_3;

    place_ship();
    init.aa = 0.065f;
    init.an = init.aa / 2;
    next_pass = chrono + pass_ms;
  }

  static float angle_deg(VECTOR a, VECTOR b)
  {
    float d = a.x * b.x + a.y * b.y + a.z * b.z;
    if (d > 1)
      d = 1;
    return acosf(d) * 180.0f / (float)M_PI;
  }
  static bool turning()
  {
    return unit[0].wink_ist.x != 0 || unit[0].wink_ist.y != 0 || unit[0].wink_ist.z != 0;
  }

  struct Turn {
    float deg;       // how far the nose turned in all
    int settle_ms;   // from letting go until the ship stops turning
  };

  // Holds `k` (with Shift if fine) for press_ms, starting between two
  // passes, then waits until the ship has stopped turning.
  Turn tap(int k, int press_ms, bool fine = false)
  {
    run(pass_ms / 2 + 3);  // a press at no particular moment of a pass
    VECTOR start = nose();
    if (fine)
      down(KEY_LSHIFT);
    down(k);
    run(press_ms);
    up(k);
    int released = chrono;
    int stopped = released;
    for (int i = 0; i < 5000 && (turning() || chrono < released + 2 * pass_ms); i++) {
      run(1);
      if (turning())
        stopped = chrono;
    }
    if (fine)
      up(KEY_LSHIFT);
    return { angle_deg(start, nose()), stopped - released };
  }
};

TEST_F(Flight, DeflectionStartsSmallAndGrowsWithTheHold)
{
  const struct { int ms; float d; } table[] = {
    { 0, 0 }, { 1, KBSTICK_FIRST }, { 150, KBSTICK_FIRST }, { 1150, KBSTICK_FIRST + KBSTICK_GROWTH },
    { 100000, 1 },
  };
  for (const auto& c : table)
    EXPECT_NEAR(kbstick_deflection(c.ms), c.d, 1e-5f) << c.ms << " ms";
  float last = 0;
  for (int ms = 1; ms < 4000; ms += 7) {
    EXPECT_GE(kbstick_deflection(ms), last);
    last = kbstick_deflection(ms);
  }
}

// The stick reads back the deflection it commands on every response curve,
// and a tap between two polls counts for its length.
TEST_F(Flight, StickReportsTheMeanDeflectionSinceTheLastPoll)
{
  for (int state = JOY_1; state <= JOY_5; state++) {
    stick.state = (char)state;
    chrono = 10000 * (state + 1);
    refresh_stick();
    down(KEY_RIGHT);
    chrono = chrono + 100;
    refresh_stick();
    EXPECT_NEAR(stick.axis[1], KBSTICK_FIRST, 0.01f) << "curve " << state + 1;
    EXPECT_EQ(stick.axis[0], 0);
    // Held for 1 s more: mean over the last 100 ms of 1.1 s of hold.
    chrono = chrono + 900;
    refresh_stick();
    chrono = chrono + 100;
    refresh_stick();
    EXPECT_NEAR(stick.axis[1], kbstick_deflection(1050), 0.01f) << "curve " << state + 1;
    up(KEY_RIGHT);
    chrono = chrono + 1;
    refresh_stick();
    // Let go in the first millisecond: mean of 0 ms held over 1 ms.
    EXPECT_EQ(stick.axis[1], 0) << "curve " << state + 1;

    // Up for 20 ms inside a 50 ms poll interval.
    chrono = chrono + 10;
    down(KEY_UP);
    chrono = chrono + 20;
    up(KEY_UP);
    chrono = chrono + 20;
    refresh_stick();
    // Exactly its length's share, on every curve: the keyboard stick's
    // deflection does not pass the reader's dead zone.
    EXPECT_NEAR(stick.axis[0], KBSTICK_FIRST * 20 / 50, 1e-5f) << "curve " << state + 1;
    refresh_stick();  // no time has passed, the key is up
    EXPECT_EQ(stick.axis[0], 0);
  }
  stick.state = JOY_3;

  // Both keys of an axis: they cancel.  Shift: fine aim.
  down(KEY_LEFT);
  down(KEY_RIGHT);
  chrono = chrono + 50;
  refresh_stick();
  EXPECT_EQ(stick.axis[1], 0);
  up(KEY_RIGHT);
  down(KEY_LSHIFT);
  chrono = chrono + 50;
  refresh_stick();
  EXPECT_NEAR(stick.axis[1], -KBSTICK_FIRST * KBSTICK_FINE, 1e-5f);
  up(KEY_LSHIFT);
  up(KEY_LEFT);
}

// Fine aim is the same fraction of the deflection on every response curve
// and at every hold (the first step on curve 1 was twice too large: the
// smallest raw step outside the dead zone).
TEST_F(Flight, FineAimIsAQuarterOnEveryCurve)
{
  const int holds[] = {1, 40, 150, 400, 1200, 3000};
  for (int state = JOY_1; state <= JOY_5; state++) {
    stick.state = (char)state;
    for (int ms : holds) {
      float plain = 0, fine = 0;
      for (bool shift : {false, true}) {
        chrono = chrono + 5000;
        refresh_stick();
        if (shift)
          down(KEY_LSHIFT);
        down(KEY_RIGHT);
        chrono = chrono + ms - 1;
        refresh_stick();
        chrono = chrono + 1;
        refresh_stick();  // the deflection of the hold's last millisecond
        (shift ? fine : plain) = stick.axis[1];
        up(KEY_RIGHT);
        if (shift)
          up(KEY_LSHIFT);
      }
      EXPECT_NEAR(plain, kbstick_deflection(ms), 1e-5f) << "curve " << state + 1 << ", " << ms << " ms";
      EXPECT_NEAR(fine, KBSTICK_FINE * plain, 1e-5f) << "curve " << state + 1 << ", " << ms << " ms";
    }
  }
}

// Our own sticks have no rest position to learn: an arrow key held while
// the game starts is a deflection while it is held, never a lasting bias.
TEST_F(Flight, ArrowHeldAtTheStartLeavesNoBias)
{
  for (int k : {KEY_RIGHT, KEY_UP}) {
    remove_joystick();
    clear_key_latch();
    down(k);
    chrono = chrono + 300;
    init_stick();
    ASSERT_TRUE(stick.present);
    stick.state = JOY_1;  // the curve on which a bias shows most
    EXPECT_EQ(stick.cx, 0);
    EXPECT_EQ(stick.cy, 0);
    up(k);
    chrono = chrono + 20;
    refresh_stick();
    chrono = chrono + 20;
    refresh_stick();
    EXPECT_EQ(stick.axis[0], 0) << "key " << k;
    EXPECT_EQ(stick.axis[1], 0) << "key " << k;
  }
}

// Space, Left Ctrl and Left Alt are the stick's buttons 1, 2 and 4; a tap
// between two polls presses the button for one poll.
TEST_F(Flight, ButtonTapsBetweenPollsAreSeenOnce)
{
  const struct { int k, button; } map[] = { { KEY_SPACE, 0 }, { KEY_LCONTROL, 1 }, { KEY_ALT, 3 } };
  for (const auto& m : map) {
    expect_tap_seen_once(m.k, m.button);
    down(m.k);
    refresh_stick();
    refresh_stick();
    EXPECT_TRUE(stick.b[m.button]) << "held key " << m.k;
    up(m.k);
  }
}

// A 20 ms Space tap inside one 50 ms pass fires exactly one shot; a 20 ms
// Left Alt tap picks by the reticle (button 4's short press).
TEST_F(Flight, ShortTapsFireOnceAndPickOnce)
{
  pass_ms = 50;
  next_pass = chrono + pass_ms;
  run(60);
  down(KEY_SPACE);
  run(20);
  up(KEY_SPACE);
  run(1000);
  int shots = 0;
  for (int i = 0; i < MAX_SHOTS; i++)
    shots += shot[i].active;
  EXPECT_EQ(shots, 1);

  down(KEY_ALT);
  run(20);
  up(KEY_ALT);
  run(200);
  EXPECT_FALSE(button_pressed);
  EXPECT_NE(button_delay, 0) << "button 4 never went down";
}

// The tap/hold table of the README, measured through the real player step.
TEST_F(Flight, TapAndHoldTurnTable)
{
  const int presses[] = { 20, 50, 100, 150, 250, 500, 1000 };
  std::vector<Turn> turns;
  printf("| press | turn | settles after release |\n|---|---|---|\n");
  for (int ms : presses) {
    Turn t = tap(KEY_RIGHT, ms);
    turns.push_back(t);
    printf("| %s %d ms | %.1f deg | %d ms |\n", ms >= 500 ? "hold" : "tap", ms, t.deg, t.settle_ms);
  }
  for (int ms : { 250, 1000 }) {
    Turn t = tap(KEY_RIGHT, ms, true);
    printf("| Shift + %s %d ms | %.1f deg | %d ms |\n", ms >= 500 ? "hold" : "tap", ms, t.deg, t.settle_ms);
    EXPECT_LT(t.deg, tap(KEY_RIGHT, ms).deg) << "fine aim turns less";
  }
  fflush(stdout);

  // Every tap turns (no dead band), longer presses turn more.
  EXPECT_GT(turns[0].deg, 0.05f);
  for (size_t i = 1; i < turns.size(); i++)
    EXPECT_GT(turns[i].deg, turns[i - 1].deg * 1.2f) << presses[i] << " ms";
  EXPECT_LT(turns[2].deg, 4.0f) << "a 100 ms tap is a small correction";
  EXPECT_GT(turns[6].deg, 45.0f) << "a 1 s hold is a real turn";
  // The ship stops soon after the key is let go.
  EXPECT_LE(turns[2].settle_ms, 150);
  EXPECT_LE(turns[6].settle_ms, 600);

  // The same tap at 20 frames a second turns about as far.
  pass_ms = 50;
  next_pass = chrono + pass_ms;
  for (size_t i : { 2u, 4u, 6u }) {
    Turn slow = tap(KEY_RIGHT, presses[i]);
    EXPECT_NEAR(slow.deg, turns[i].deg, 0.25f * turns[i].deg + 0.5f) << presses[i] << " ms at 20 fps";
  }
}

// Up pitches the nose down, Right yaws it right (the stick pushed away and
// to the right); Left Alt makes Left/Right roll.
TEST_F(Flight, ArrowKeysTurnTheNoseTheirWay)
{
  const struct { int k; bool alt; VECTOR want; } cases[] = {
    { KEY_UP, false, { 0, -1, 0 } },
    { KEY_DOWN, false, { 0, 1, 0 } },
    { KEY_RIGHT, false, { 1, 0, 0 } },
    { KEY_LEFT, false, { -1, 0, 0 } },
  };
  for (const auto& c : cases) {
    unit[0].m = camera.m = identity_matrix_f;
    tap(c.k, 300);
    VECTOR n = nose();
    EXPECT_GT(n.x * c.want.x + n.y * c.want.y, 0.05f) << "key " << c.k << " nose " << n.x << " " << n.y;
  }
  unit[0].m = camera.m = identity_matrix_f;
  down(KEY_ALT);
  tap(KEY_RIGHT, 300);
  up(KEY_ALT);
  EXPECT_NEAR(angle_deg(nose(), { 0, 0, -1 }), 0, 0.01f) << "rolling keeps the nose";
  EXPECT_GT(fabsf(unit[0].m.v[0][1]), 0.05f) << "but turns the wings";
}

// The mouse stick's table for the README: the pointer's offset from the
// view's centre in a 640 x 480 window (367 rows above the panel: full
// deflection 183 pixels away), read as the mouse stick reads it, through the
// real joystick layer (the test stick stands in for the mouse) and the
// start-up response curve, into the player's ship.
TEST_F(Flight, MouseOffsetTurnTable)
{
  remove_joystick();
  test_stick_plugged = true;
  memset(test_pos, 0, sizeof(test_pos));
  memset(test_button, 0, sizeof(test_button));
  init_stick();
  ASSERT_EQ(joystick_driver->id, TEST_STICK_ID);
  stick.state = JOY_3;

  const int offsets[] = { 10, 20, 40, 80, 120, 160, 183, 240 };
  float last_rate = -1;
  printf("| pointer offset | turn rate | turned in the first second | stops after the pointer is centred |\n|---|---|---|---|\n");
  for (int px : offsets) {
    unit[0].m = camera.m = identity_matrix_f;
    unit[0].wink_ist = { 0, 0, 0 };
    test_pos[0] = mouse_stick_position(px, (480 - PANEL_ROWS) / 2);
    VECTOR start = nose();
    run(1000);
    float first = angle_deg(start, nose());
    float rate = unit[0].wink_ist.y * kDegPerBinary;
    test_pos[0] = 0;
    int centred = chrono, stopped = chrono;
    for (int i = 0; i < 3000 && (turning() || chrono < centred + 2 * pass_ms); i++) {
      run(1);
      if (turning())
        stopped = chrono;
    }
    printf("| %d px | %.1f deg/s | %.1f deg | %d ms |\n", px, rate, first, stopped - centred);
    if (px <= 14) {
      EXPECT_EQ(rate, 0) << px << " px is inside the dead zone";
    } else if (px > 183) {
      EXPECT_EQ(rate, last_rate) << px << " px: held at full deflection";
    } else {
      EXPECT_GT(rate, last_rate) << px << " px";
    }
    last_rate = rate;
  }
  fflush(stdout);
  EXPECT_NEAR(last_rate, 180 * kDegPerBinary, 0.5f) << "full deflection";
}

// The stick switches of init.ini: the mouse stick is off unless asked for,
// the aim on unless switched off; the generated init.ini names each with its
// start-up value.
TEST(StickKeys, ReadFromInitIni)
{
  const struct {
    const char* text;
    bool INIT::*field;
    bool want;
  } cases[] = {
    { "mousestick = 1 ;\n", &INIT::mouse_stick, true },
    { "mousestick = 0 ;\n", &INIT::mouse_stick, false },
    { "MouseStick=1\n", &INIT::mouse_stick, true },
    { "eyeseperation = 0.065 ;\n", &INIT::mouse_stick, false },
    { "aim = 0 ;\n", &INIT::aim, false },
    { "aim = 1 ;\n", &INIT::aim, true },
    { "AIM=0\n", &INIT::aim, false },
    { "eyeseperation = 0.065 ;\n", &INIT::aim, true },
  };
  for (const auto& c : cases) {
    INIT start;
    memset(&start, 0, sizeof(start));
    start.*c.field = !c.want;
    INIT ini = parse_ini(c.text, nullptr, &start);
    EXPECT_EQ(ini.*c.field, c.want) << c.text;
  }

  const struct {
    const char* line;
    bool INIT::*field;
    bool want;
  } generated[] = { { "mousestick = 0", &INIT::mouse_stick, false }, { "aim = 1", &INIT::aim, true } };
  for (const auto& g : generated) {
    INIT ini;
    memset(&ini, 0, sizeof(ini));
    ini.*g.field = !g.want;
    lese_ini(PARALLAX_DATA_DIR "/init.ini", &ini);
    EXPECT_EQ(ini.*g.field, g.want) << g.line;
    FILE* f = fopen(PARALLAX_DATA_DIR "/init.ini", "r");
    ASSERT_NE(f, nullptr);
    char line[300];
    bool named = false;
    while (fgets(line, sizeof(line), f))
      named = named || strncmp(line, g.line, strlen(g.line)) == 0;
    fclose(f);
    EXPECT_TRUE(named) << "the generated init.ini has no line \"" << g.line << "\"";
  }
}

// ---------------------------------------------------------------------------
// A pilot who flies like a person: looks five times a second at what the
// screen shows (the target's point in the scanner while the lead point is
// off the view, the lead point's place in the view once it is on it), and
// presses the arrow keys for a part of the next fifth of a second.

class Pilot : public Flight {
 protected:
  int hold_since = -1;    // chrono since the lead point is in the cone
  int held_ms = 0;        // longest time in the cone so far
  int done_at = -1;       // when it had been there for a second
  float hit_radius = 3;   // half the target's size: a shot this close hits

  void SetUp() override
  {
    Flight::SetUp();
    place_crossing_target();
  }

  void after_pass() override
  {
    translate_unit(1);
    calc_vorhalt(1);
    if (lead_in_cone(hit_radius)) {
      if (hold_since < 0)
        hold_since = chrono;
      if (chrono - hold_since > held_ms)
        held_ms = chrono - hold_since;
      if (held_ms >= 1000 && done_at < 0)
        done_at = chrono;
    } else {
      hold_since = -1;
    }
  }
};

TEST_F(Pilot, TurnsOntoADriftingTargetAndHoldsTheLead)
{
  const int start = chrono;
  // What the pilot saw at the last look, to judge how fast it moves.
  float last_x = 0, last_y = 0;
  bool seen_before = false;
  for (int look = 0; look < 300 && done_at < 0; look++) {
    VECTOR lead, scan;
    get_heading(&unit[0].m, &unit[0].pos, &vorhalt, &lead);
    get_heading(&unit[0].m, &unit[0].pos, &unit[1].pos, &scan);
    // In the view: the lead point's place right of and above the centre,
    // as tangents of the angle.  Off the view: only the scanner point.
    // The view of the default set-up (a 0.32 m wide picture seen from
    // 0.55 m, 367 of 480 rows) spans tangents of 0.29 across and 0.17 up.
    bool on_view = lead.z > 0 && fabsf(lead.x / lead.z) < 0.29f && fabsf(lead.y / lead.z) < 0.17f;
    float x = on_view ? -lead.x / lead.z : -scan.x;
    float y = on_view ? -lead.y / lead.z : -scan.y;
    if (!on_view && scan.z < 0 && fabsf(x) < 0.2f)
      x = 1;  // behind: turn any way
    // How far it will have moved by the next look if the turn goes on.
    float ahead_x = x, ahead_y = y;
    if (on_view && seen_before) {
      ahead_x += (x - last_x) * 1.5f;
      ahead_y += (y - last_y) * 1.5f;
    }
    last_x = x;
    last_y = y;
    seen_before = on_view;

    // Close by: short presses with Shift; far off: keys held the whole look.
    bool fine = on_view && fabsf(ahead_x) < 0.08f && fabsf(ahead_y) < 0.08f;
    int press_x = (int)(fabsf(ahead_x) * (fine ? 4000 : 1000));
    int press_y = (int)(fabsf(ahead_y) * (fine ? 4000 : 1000));
    if (press_x > 200) press_x = 200;
    if (press_y > 200) press_y = 200;
    if (press_x < 15) press_x = 0;
    if (press_y < 15) press_y = 0;
    int kx = ahead_x > 0 ? KEY_RIGHT : KEY_LEFT;
    int ky = ahead_y > 0 ? KEY_DOWN : KEY_UP;  // Down lifts the nose

    press_arrows(kx, press_x, ky, press_y, fine, 200, [&](int ms) { run(ms); });
  }
  ASSERT_GE(done_at, 0) << "never held the lead for a second; best " << held_ms << " ms";
  printf("pilot: lead held in the hit cone for 1 s after %.1f s of simulated time\n", (done_at - start) / 1000.0);
  fflush(stdout);
  // Generous: a person needs a few seconds for the turn and the hold.
  EXPECT_LT(done_at - start, 20000);
}

}  // namespace
