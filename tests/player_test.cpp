// The player's controls: the key table with its lockouts through Allegro's
// real keyboard buffer, the joystick block through Allegro's joystick layer
// (a test driver stands in for the hardware), and the player's ship step.
// Sounds go to Allegro's ALSA driver on the null device, so the clicks and
// gun sounds are checked where they arrive: in the mixer's voices.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>

#include "variablen.h"
#include "joystick.h"
#include "keylatch.h"
#include "lists.h"
#include "motion.h"
#include "player.h"
#include "sound.h"
#include "teststick.h"
#include "testwin.h"
#include "world.h"
#include "handmade.h"

// ---------------------------------------------------------------------------
// A ship model of six parts: root, left and right emitter, two missile
// mounts and the cockpit camera, all children of the root.

static O3D ship_parts[6];
static O3D missile_parts[1];
static const VECTOR LEMIT = { -2, 0, -1 };
static const VECTOR REMIT = { 2, 0, -1 };
static const VECTOR MOUNT1 = { 0, -1, 0 };
static const VECTOR MOUNT2 = { 0, -2, 0 };
static const VECTOR CAMERA = { 0, 0.5f, -0.5f };

static void build_models(void)
{
  const VECTOR offsets[6] = { { 0, 0, 0 }, LEMIT, REMIT, MOUNT1, MOUNT2, CAMERA };
  const char* names[6] = { "ship", "lemit", "remit", "mounting01", "mounting02", "camera" };

  for (int i = 0; i < 6; i++)
    hand_part(&ship_parts[i], names[i], offsets[i], i == 0 ? 1 : 0, (i >= 1 && i < 5) ? (short)(i + 1) : 0);
  hand_model(0, ship_parts, 6);
  model[0].lemit = 1;
  model[0].remit = 2;
  model[0].mounting01 = 3;
  model[0].mounting02 = 4;
  model[0].camera = 5;

  hand_part(&missile_parts[0], "missile", {0, 0, 0});
  hand_model(4, missile_parts, 1);
}

static void place(int u, int party, float x, float y, float z)
{
  unit[u].active = true;
  unit[u].party = (short)party;
  unit[u].model = 4;
  unit[u].type = UNIT_FIGHTER;
  unit[u].status = AI_DUMBFIRE;
  unit[u].m = identity_matrix_f;
  unit[u].pos = { x, y, z };
  alloc_unit_matrices((short)u);
}

// Five-second silent samples: long enough to stay in the mixer.
static SAMPLE* test_sample(void)
{
  return create_sample(8, 0, 11025, 11025 * 5);
}

class PlayerTest : public ::testing::Test {
protected:
  bool have_mixer = false;

  void SetUp() override
  {
    if (!getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(open_game_window(320, 240));
    static const char cfg[] = "[sound]\ndigi_card = ALSA\nalsa_device = null\n";
    override_config_data(cfg, sizeof(cfg) - 1);
    have_mixer = install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL) == 0 && digi_driver->id != DIGI_NONE;

    clear_world();
    build_models();
    for (int i = 0; i < SOUND_COUNT; i++)
      sound[i] = test_sample();

    unit[0].active = true;
    unit[0].model = 0;
    unit[0].party = PARTY_PLAYER;
    unit[0].status = AI_PLAYER;
    unit[0].m = identity_matrix_f;
    unit[0].pos = { 100, 0, 0 };
    unit[0].speed_ist.z = 20;
    unit[0].speed_soll.z = 20;
    alloc_unit_matrices(0);
    camera.m = identity_matrix_f;

    place(1, 0, 130, 0, -50);   // wingman, closest, not an enemy
    place(3, 1, 100, 40, -500); // enemy, far, a little above the reticle
    place(5, 1, 100, 0, -200);  // enemy, nearest, dead ahead
    unit[5].speed_ist.z = 33;
    make_AL();

    init.aa = 0.065f;
    init.an = init.aa / 2;
    stick.state = JOY_1;
    clear_keybuf();
    clear_key_latch();
    key_shifts = 0;
    chrono = 1000;
  }

  void TearDown() override
  {
    remove_joystick();
    pin_loaded_libraries();
    for (int i = 0; i < MAX_UNITS; i++) {
      free(unit[i].om);
      unit[i].om = NULL;
    }
    for (int i = 0; i < SOUND_COUNT; i++) {
      stop_sample(sound[i]);
      destroy_sample(sound[i]);
      sound[i] = NULL;
    }
    remove_sound();
    allegro_exit();
  }

  void plug_stick(void)
  {
    system_driver->joystick_drivers = test_system_drivers;
    memset(test_pos, 0, sizeof(test_pos));
    memset(test_button, 0, sizeof(test_button));
    init_stick();
    ASSERT_TRUE(stick.present);
    stick.state = JOY_1;
  }

  // One pass of user_input with one key in Allegro's buffer.  The key's
  // press and release reach the key latch first, as Allegro's keyboard
  // callback delivers them, with Shift held around the press if `shift`.
  void press(int scancode, int ascii, int at, bool shift = false)
  {
    chrono = at;
    if (shift)
      key_latch_event(KEY_LSHIFT);
    key_latch_event(scancode);
    key_latch_event(scancode | 0x80);
    if (shift)
      key_latch_event(KEY_LSHIFT | 0x80);
    simulate_keypress((scancode << 8) | ascii);
    user_input();
    EXPECT_EQ(dat.Key >> 8, scancode);
  }

  void pass_at(int at)
  {
    chrono = at;
    user_input();
  }

  // Voices of `s` in the mixer at this volume and pan.
  int voices(SAMPLE* s, int vol, int pan)
  {
    int n = 0;
    for (int v = 0; v < VIRTUAL_VOICES; v++)
      if (voice_check(v) == s && voice_get_volume(v) == vol && voice_get_pan(v) == pan)
        n++;
    return n;
  }

  void silence(void)
  {
    for (int i = 0; i < SOUND_COUNT; i++)
      stop_sample(sound[i]);
  }

  static VECTOR world_of(VECTOR part)
  {
    VECTOR w;
    // Rows of unit.m are the ship's axes in the world.
    w.x = unit[0].pos.x + unit[0].m.v[0][0] * part.x + unit[0].m.v[1][0] * part.y + unit[0].m.v[2][0] * part.z;
    w.y = unit[0].pos.y + unit[0].m.v[0][1] * part.x + unit[0].m.v[1][1] * part.y + unit[0].m.v[2][1] * part.z;
    w.z = unit[0].pos.z + unit[0].m.v[0][2] * part.x + unit[0].m.v[1][2] * part.y + unit[0].m.v[2][2] * part.z;
    return w;
  }

  static void expect_at(const VECTOR& got, const VECTOR& want, const char* what)
  {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
  }

  static int active_shots(void)
  {
    int n = 0;
    for (int i = 0; i < MAX_SHOTS; i++)
      n += shot[i].active;
    return n;
  }
};

// ---------------------------------------------------------------------------
// Keys

TEST_F(PlayerTest, NearestEnemyKeyWithLockoutAndShift)
{
  press(KEY_R, 'r', 1000);
  EXPECT_EQ(unit[0].target, 5);
  EXPECT_EQ(mrauschen, 1130);
  EXPECT_EQ(input_delay, 1100);
  if (have_mixer) {
    EXPECT_EQ(voices(sound[SOUND_CLICK], 32, 128), 1);
  }

  // A second R within 100 ms is read and dropped.
  unit[0].target = 0;
  press(KEY_R, 'r', 1050);
  EXPECT_EQ(unit[0].target, 0);
  pass_at(1060);
  EXPECT_EQ(dat.Key, 0);  // one key per pass, and it was consumed
  // 1 ms passes keep pace with the lockout: the clock must pass it, not reach it.
  press(KEY_R, 'r', 1103);
  EXPECT_EQ(input_delay, 1103);
  EXPECT_EQ(unit[0].target, 0);

  // With Shift: nothing but the lockout.
  mrauschen = 0;
  silence();
  press(KEY_R, 'R', 1500, true);
  EXPECT_EQ(unit[0].target, 0);
  EXPECT_EQ(mrauschen, 0);
  EXPECT_EQ(input_delay, 1600);
  if (have_mixer) {
    EXPECT_EQ(voices(sound[SOUND_CLICK], 32, 128), 0);
  }
  key_shifts = 0;
  press(KEY_R, 'r', 1550);
  EXPECT_EQ(unit[0].target, 0);
  press(KEY_R, 'r', 1700);
  EXPECT_EQ(unit[0].target, 5);
}

TEST_F(PlayerTest, TargetKeysAndMonitorNoise)
{
  struct Case {
    int scancode, ascii;
    int start_target, want_target;
    bool noise;
  };
  const Case cases[] = {
    { KEY_T, 't', 0, 1, true },   // next from none starts at slot 1
    { KEY_T, 't', 1, 3, true },
    { KEY_T, 't', 5, 1, true },   // wraps past slot 31
    { KEY_Y, 'y', 0, 5, true },   // previous from none starts at slot 31
    { KEY_Y, 'y', 3, 1, true },
    { KEY_O, 'o', 5, 0, false },  // clearing shows no noise
  };
  int t = 1000;
  for (const Case& c : cases) {
    unit[0].target = c.start_target;
    mrauschen = 0;
    silence();
    press(c.scancode, c.ascii, t);
    EXPECT_EQ(unit[0].target, c.want_target) << "key " << c.scancode << " from " << c.start_target;
    EXPECT_EQ(mrauschen, c.noise ? t + 130 : 0) << "key " << c.scancode;
    if (have_mixer) {
      EXPECT_EQ(voices(sound[SOUND_CLICK], 32, 128), 1) << "click for key " << c.scancode;
    }
    t += 200;
  }
}

TEST_F(PlayerTest, GunModeAndCurveKeys)
{
  const int gun_from[] = { 0, 1, 2 };
  const int gun_to[] = { 2, 2, 0 };
  int t = 1000;
  for (int i = 0; i < 3; i++) {
    unit[0].gun = (char)gun_from[i];
    press(KEY_X, 'x', t);
    EXPECT_EQ(unit[0].gun, gun_to[i]) << "from " << gun_from[i];
    t += 200;
  }
  // A second X inside the lockout does nothing.
  press(KEY_X, 'x', t - 150);
  EXPECT_EQ(unit[0].gun, 0);

  // J steps the curve without a joystick too, and wraps from JOY_5.
  ASSERT_FALSE(stick.present);
  stick.state = JOY_3;
  const int curve[] = { JOY_4, JOY_5, JOY_1, JOY_2, JOY_3 };
  for (int want : curve) {
    silence();
    press(KEY_J, 'j', t);
    EXPECT_EQ(stick.state, want);
    if (have_mixer) {
      EXPECT_EQ(voices(sound[SOUND_CLICK], 32, 128), 1);
    }
    t += 101 + 2;  // just past the lockout (it also grows 1 ms a pass)
  }
}

// Keys without a command (arrow-key auto-repeat, Escape) are passed over on
// the way to the next command key, which then acts in this pass; a second
// command key waits for the next pass.
TEST_F(PlayerTest, KeysWithoutACommandNeitherDelayNorPushOutCommands)
{
  chrono = 1000;
  for (int i = 0; i < 40; i++)
    simulate_keypress(KEY_LEFT << 8);
  simulate_keypress((KEY_ESC << 8) | 27);
  simulate_keypress((KEY_R << 8) | 'r');
  simulate_keypress((KEY_O << 8) | 'o');
  user_input();
  EXPECT_EQ(dat.Key >> 8, KEY_R);
  EXPECT_EQ(unit[0].target, 5);
  pass_at(1200);
  EXPECT_EQ(dat.Key >> 8, KEY_O);
  EXPECT_EQ(unit[0].target, 0);
  pass_at(1400);
  EXPECT_EQ(dat.Key, 0);
  EXPECT_FALSE(keypressed());

  // Only keys without a command: nothing is taken, the buffer is emptied.
  simulate_keypress(KEY_UP << 8);
  simulate_keypress(KEY_SPACE << 8 | ' ');
  pass_at(1600);
  EXPECT_EQ(dat.Key, 0);
  EXPECT_FALSE(keypressed());
}

TEST_F(PlayerTest, SpeedKeys)
{
  press(KEY_BACKSPACE, 8, 1000);
  EXPECT_EQ(unit[0].speed_soll.z, 90);
  press(KEY_0, '0', 1000);  // no lockout: same millisecond still acts
  EXPECT_EQ(unit[0].speed_soll.z, 0);

  unit[0].target = 5;
  press(KEY_ENTER, 13, 1001);
  EXPECT_EQ(unit[0].speed_soll.z, 33);  // the target's speed
  unit[0].target = 0;
  unit[0].speed_ist.z = 47.5f;
  press(KEY_ENTER, 13, 1002);
  EXPECT_EQ(unit[0].speed_soll.z, 47.5f);  // no target: own speed
}

TEST_F(PlayerTest, PadPlusMinusStopAtLimitsWithLockout)
{
  unit[0].speed_soll.z = 89;
  press(KEY_PLUS_PAD, '+', 1000);
  EXPECT_EQ(unit[0].speed_soll.z, 90);
  EXPECT_EQ(input_delay, 1030);
  press(KEY_PLUS_PAD, '+', 1020);  // inside the 30 ms: dropped
  press(KEY_PLUS_PAD, '+', 1035);  // lockout now 1032
  EXPECT_EQ(unit[0].speed_soll.z, 90);  // stops at 90

  unit[0].speed_soll.z = 1;
  press(KEY_MINUS_PAD, '-', 1100);
  EXPECT_EQ(unit[0].speed_soll.z, 0);
  press(KEY_MINUS_PAD, '-', 1200);
  EXPECT_EQ(unit[0].speed_soll.z, 0);

  // Held down: at most one step per 30 ms, and every pass stretches the
  // lockout by 1 ms.  Passes every 5 ms for 300 ms.
  unit[0].speed_soll.z = 10;
  int steps = 0;
  for (int t = 1300; t < 1600; t += 5) {
    float before = unit[0].speed_soll.z;
    press(KEY_PLUS_PAD, '+', t);
    steps += unit[0].speed_soll.z != before;
  }
  // 30 ms plus one pass-stretch per 5 ms pass: one step every 40 ms.
  EXPECT_EQ(steps, 8);
}

TEST_F(PlayerTest, EyeSeparationKey)
{
  press(KEY_E, 'e', 1000);
  EXPECT_NEAR(init.aa, 0.0655f, 1e-7f);
  EXPECT_NEAR(init.an, 0.03275f, 1e-7f);
  press(KEY_E, 'e', 1010);  // inside the 30 ms lockout
  EXPECT_NEAR(init.aa, 0.0655f, 1e-7f);
  press(KEY_E, 'E', 1040, true);
  press(KEY_E, 'E', 1080, true);
  EXPECT_NEAR(init.aa, 0.0645f, 1e-7f);
  EXPECT_NEAR(init.an, 0.03225f, 1e-7f);

  // Shift at the key's press decides, as the latch recorded it, not Shift
  // at the pass that reads it: a quick Shift+E is taken as Shift+E after
  // Shift is up, and the other way round.  Caps Lock is not Shift.
  const struct { bool shift_at_press, shift_at_pass; int ascii, shifts; float step; } cases[] = {
      {true, false, 'E', 0, -0.0005f},
      {false, true, 'e', KB_SHIFT_FLAG, +0.0005f},
      {false, false, 'E', KB_CAPSLOCK_FLAG, +0.0005f},
      {true, false, 'e', KB_CAPSLOCK_FLAG, -0.0005f},
  };
  int at = 2000;
  for (const auto& c : cases) {
    float before = init.aa;
    key_shifts = c.shifts;
    if (c.shift_at_pass) {
      // E pressed and let go, then Shift down before the pass reads it.
      chrono = at += 100;
      key_latch_event(KEY_E);
      key_latch_event(KEY_E | 0x80);
      key_latch_event(KEY_LSHIFT);
      simulate_keypress((KEY_E << 8) | c.ascii);
      user_input();
      key_latch_event(KEY_LSHIFT | 0x80);
    } else {
      press(KEY_E, c.ascii, at += 100, c.shift_at_press);
    }
    EXPECT_NEAR(init.aa - before, c.step, 1e-6f) << (char)c.ascii << " shift at press " << c.shift_at_press;
  }
  key_shifts = 0;
}

// Shift holds with Left Ctrl or Left Alt down (stick buttons 2 and 4, often
// held): Allegro then buffers the letter as a control code or as nothing,
// which once read as no Shift.  Shift+E with Alt lowers the eye separation;
// Shift+R with Ctrl picks nothing, as Shift+R never does.
TEST_F(PlayerTest, ShiftHoldsWithCtrlAndAlt)
{
  const struct { int held, key, ascii; } cases[] = {
      {KEY_ALT, KEY_E, 0},
      {KEY_LCONTROL, KEY_E, 'E' - '@'},
      {KEY_ALT, KEY_R, 0},
      {KEY_LCONTROL, KEY_R, 'R' - '@'},
  };
  int at = 1000;
  for (const auto& c : cases) {
    float aa = init.aa;
    unit[0].target = 0;
    key_latch_event(c.held);
    press(c.key, c.ascii, at += 200, true);
    key_latch_event(c.held | 0x80);
    if (c.key == KEY_E)
      EXPECT_NEAR(init.aa - aa, -0.0005f, 1e-6f) << "Shift+E with key " << c.held << " held";
    else
      EXPECT_EQ(unit[0].target, 0) << "Shift+R with key " << c.held << " held picked a target";
    // Without Shift the same keys do their plain work.
    aa = init.aa;
    key_latch_event(c.held);
    press(c.key, c.ascii, at += 200, false);
    key_latch_event(c.held | 0x80);
    if (c.key == KEY_E)
      EXPECT_NEAR(init.aa - aa, +0.0005f, 1e-6f) << "E with key " << c.held << " held";
    else
      EXPECT_EQ(unit[0].target, 5) << "R with key " << c.held << " held";
  }
}

TEST_F(PlayerTest, NoJoystickNeverFiresOrTurns)
{
  ASSERT_FALSE(stick.present);
  test_button[0] = test_button[1] = 1;
  test_pos[0] = 128;
  for (int t = 1000; t < 3000; t += 100)
    pass_at(t);
  EXPECT_EQ(active_shots(), 0);
  EXPECT_FALSE(unit[2].active);
  EXPECT_EQ(unit[0].wink_soll.x, 0);
  EXPECT_EQ(unit[0].wink_soll.y, 0);
  EXPECT_EQ(q, 0);
}

// ---------------------------------------------------------------------------
// Joystick block

TEST_F(PlayerTest, SingleShotsAlternateEvery400ms)
{
  plug_stick();
  test_button[0] = 1;

  pass_at(1000);  // gun 0: the left emitter
  ASSERT_TRUE(shot[0].active);
  expect_at(shot[0].pos, world_of(LEMIT), "first shot from the left emitter");
  EXPECT_FLOAT_EQ(shot[0].speed, 320);
  EXPECT_EQ(shot[0].property, 0);
  EXPECT_EQ(shot[0].type, LASER);
  EXPECT_EQ(unit[0].gun, 1);
  EXPECT_EQ(unit[0].shotdelay, 1400);
  if (have_mixer) {
    EXPECT_EQ(voices(sound[SOUND_GUN], 32, 228), 1);
  }

  pass_at(1400);  // the delay must be passed, not just reached
  EXPECT_EQ(active_shots(), 1);
  silence();
  pass_at(1401);
  ASSERT_TRUE(shot[1].active);
  expect_at(shot[1].pos, world_of(REMIT), "second shot from the right emitter");
  EXPECT_EQ(unit[0].gun, 0);
  EXPECT_EQ(unit[0].shotdelay, 1801);
  if (have_mixer) {
    EXPECT_EQ(voices(sound[SOUND_GUN], 32, 32), 1);
  }

  pass_at(1802);
  ASSERT_TRUE(shot[2].active);
  expect_at(shot[2].pos, world_of(LEMIT), "third shot from the left again");
  EXPECT_EQ(active_shots(), 3);
}

TEST_F(PlayerTest, LinkedGunsFireTwoEvery800ms)
{
  plug_stick();
  unit[0].gun = 2;
  test_button[0] = 1;

  pass_at(1000);
  ASSERT_EQ(active_shots(), 2);
  expect_at(shot[0].pos, world_of(REMIT), "linked: right first");
  expect_at(shot[1].pos, world_of(LEMIT), "linked: then left");
  EXPECT_EQ(unit[0].shotdelay, 1800);
  EXPECT_EQ(unit[0].gun, 2);
  if (have_mixer) {
    EXPECT_EQ(voices(sound[SOUND_GUN], 32, 128), 1);
  }  // one sound for both

  pass_at(1401);
  pass_at(1800);
  EXPECT_EQ(active_shots(), 2);
  pass_at(1801);
  EXPECT_EQ(active_shots(), 4);
}

TEST_F(PlayerTest, MissileWaits250msBehindTheLaser)
{
  plug_stick();
  unit[0].target = 5;
  test_button[0] = 1;
  pass_at(1000);  // a laser shot: shotdelay 1400
  test_button[0] = 0;
  test_button[1] = 1;

  pass_at(1650);
  EXPECT_FALSE(unit[2].active);
  EXPECT_EQ(q, 0);
  pass_at(1651);  // 651 ms after the shot
  ASSERT_TRUE(unit[2].active);
  EXPECT_EQ(unit[2].type, UNIT_MISSILE);
  EXPECT_EQ(unit[2].status, AI_ATTACKING);
  EXPECT_EQ(unit[2].target, 5);
  expect_at(unit[2].pos, world_of(MOUNT1), "homing missile from the first mount");
  EXPECT_EQ(q, 1);
  EXPECT_EQ(unit[0].shotdelay, 1651);

  // The next missile waits 250 ms; a laser may fire again at once.
  pass_at(1901);
  EXPECT_FALSE(unit[4].active);
  EXPECT_EQ(q, 1);
  pass_at(1902);
  EXPECT_TRUE(unit[4].active);
  EXPECT_EQ(q, 2);
  test_button[1] = 0;
  test_button[0] = 1;
  pass_at(1903);
  EXPECT_EQ(active_shots(), 2);
}

TEST_F(PlayerTest, StraightMissileWithoutTargetOrWithButton4Held)
{
  plug_stick();
  test_button[1] = 1;

  pass_at(1000);  // no target: straight from the second mount
  ASSERT_TRUE(unit[2].active);
  EXPECT_EQ(unit[2].status, AI_DUMBFIRE);
  expect_at(unit[2].pos, world_of(MOUNT2), "straight missile from the second mount");

  // Button 4 pressed in the same pass: the missile step still sees it up.
  unit[0].target = 5;
  test_button[3] = 1;
  pass_at(1300);
  ASSERT_TRUE(unit[4].active);
  EXPECT_EQ(unit[4].status, AI_ATTACKING);
  EXPECT_TRUE(button_pressed);

  pass_at(1600);  // now held: straight, even with a target
  ASSERT_TRUE(unit[6].active);
  EXPECT_EQ(unit[6].status, AI_DUMBFIRE);
  EXPECT_EQ(unit[6].target, 5);
  expect_at(unit[6].pos, world_of(MOUNT2), "straight missile with button 4 held");
  EXPECT_EQ(q, 3);
}

TEST_F(PlayerTest, MissileCounterNeedsAFirstMount)
{
  plug_stick();
  model[0].mounting01 = 0;
  test_button[1] = 1;
  pass_at(1000);
  EXPECT_TRUE(unit[2].active);
  EXPECT_EQ(q, 0);
}

// The unit nearest the reticle is found through the real lists: the ship
// step places the camera, then the active list, headings and visible list.
TEST_F(PlayerTest, Button4ClickPicksTargetLongHoldDoesNot)
{
  plug_stick();
  proceed_player_ship(0);
  make_AL();
  get_headings();
  make_RL();

  struct Case {
    int press_ms;
    bool looked_between;  // a pass saw the button held between press and release
    int want_target;
  };
  // A press that only one pass saw is a click however long that pass took
  // (a tap between two slow looks of a busy machine).
  const Case cases[] = { { 299, true, 5 }, { 300, true, 0 }, { 1, true, 5 }, { 450, false, 5 }, { 2000, true, 0 } };
  int t = 1000;
  for (const Case& c : cases) {
    unit[0].target = 0;
    mrauschen = 0;
    silence();
    test_button[3] = 1;
    pass_at(t);
    EXPECT_TRUE(button_pressed);
    EXPECT_EQ(button_delay, t);
    if (c.looked_between) {
      pass_at(t + c.press_ms / 2);
      EXPECT_EQ(unit[0].target, 0) << "nothing while held";
    }
    test_button[3] = 0;
    pass_at(t + c.press_ms);
    EXPECT_FALSE(button_pressed);
    EXPECT_EQ(unit[0].target, c.want_target) << "press of " << c.press_ms << " ms";
    EXPECT_EQ(mrauschen, c.want_target ? t + c.press_ms + 120 : 0);
    if (have_mixer) {
      EXPECT_EQ(voices(sound[SOUND_CLICK], 16, 128), c.want_target ? 1 : 0);
    }
    t += 3000;
  }
}

// Button 3 (the mouse's middle double click) picks the nearest enemy once
// per press, with the click and the monitor's noise, as R does.
TEST_F(PlayerTest, Button3PicksTheNearestEnemyOncePerPress)
{
  plug_stick();
  unit[0].target = 1;
  test_button[2] = 1;
  pass_at(1000);
  EXPECT_EQ(unit[0].target, 5) << "the nearest enemy, not the wingman nearer still";
  EXPECT_EQ(mrauschen, 1130);
  unit[0].target = 3;
  pass_at(1100);
  EXPECT_EQ(unit[0].target, 3) << "a held button picks once";
  test_button[2] = 0;
  pass_at(1200);
  test_button[2] = 1;
  pass_at(1300);
  EXPECT_EQ(unit[0].target, 5) << "a new press picks again";

  // At a low frame rate the double click's first click (button 4) is
  // still held in the pass that sees button 3: it then picks nothing.
  test_button[2] = 0;
  pass_at(1400);
  test_button[3] = 1;
  test_button[2] = 1;
  pass_at(1500);
  test_button[3] = 0;
  test_button[2] = 0;
  pass_at(1600);
  EXPECT_EQ(unit[0].target, 5);
  EXPECT_EQ(mrauschen, 1630) << "the first click's pick by the reticle came after the double click";
}

// The wheel: 5 a notch, 0 to 90, and a notch that would pass the target's
// speed (unit 5 flies at 33) stops on it.
TEST_F(PlayerTest, WheelStepsTheThrustAndStopsOnTheTargetsSpeed)
{
  struct Case {
    const char* what;
    float from;
    short target;
    int notches;
    float want;
  };
  const Case cases[] = {
      {"up, no target", 20, 0, 4, 40},
      {"up past the target's speed", 20, 5, 4, 38},
      {"down past it", 38, 5, -2, 28},
      {"from the target's speed on", 33, 5, 1, 38},
      {"down to a stop", 3, 0, -1, 0},
      {"a stop stays", 0, 5, -3, 0},
      {"up to full", 88, 0, 1, 90},
      {"far too many notches", 20, 0, 100000, 90},
  };
  for (const Case& c : cases) {
    unit[0].speed_soll.z = c.from;
    unit[0].target = c.target;
    wheel_thrust(c.notches);
    EXPECT_FLOAT_EQ(unit[0].speed_soll.z, c.want) << c.what;
  }
}

TEST_F(PlayerTest, TurnCommandsYawOrRoll)
{
  plug_stick();
  test_pos[0] = 64;    // right, half way
  test_pos[1] = -128;  // pushed fully away
  pass_at(1000);
  EXPECT_FLOAT_EQ(unit[0].wink_soll.x, 180);
  EXPECT_FLOAT_EQ(unit[0].wink_soll.y, 90);
  EXPECT_EQ(unit[0].wink_soll.z, 0);

  test_button[3] = 1;  // held: the horizontal axis rolls
  pass_at(1010);
  EXPECT_FLOAT_EQ(unit[0].wink_soll.x, 180);
  EXPECT_EQ(unit[0].wink_soll.y, 0);
  EXPECT_FLOAT_EQ(unit[0].wink_soll.z, 90);

  test_button[3] = 0;
  test_pos[0] = -128;
  test_pos[1] = 64;
  pass_at(1400);
  EXPECT_FLOAT_EQ(unit[0].wink_soll.x, -90);
  EXPECT_FLOAT_EQ(unit[0].wink_soll.y, -180);
  EXPECT_EQ(unit[0].wink_soll.z, 0);
}

// ---------------------------------------------------------------------------
// The player's ship step

TEST_F(PlayerTest, ShipStepTurnsMovesCameraAndEyes)
{
  fmult = 0.1f;
  unit[0].wink_soll.y = 180;
  unit[0].wink_soll.x = -90;
  proceed_player_ship(0);
  EXPECT_FLOAT_EQ(unit[0].wink_ist.y, 18);
  EXPECT_FLOAT_EQ(unit[0].wink_ist.x, -18);

  // The ship's attitude is the transpose of the camera's, and it turned.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      EXPECT_FLOAT_EQ(unit[0].m.v[i][j], camera.m.v[j][i]);
  EXPECT_LT(unit[0].m.v[2][2], 0.9999f);

  // Eyes: half the separation along the ship's own x axis.
  EXPECT_NEAR(camera.stereo.x, init.an * unit[0].m.v[0][0], 1e-6f);
  EXPECT_NEAR(camera.stereo.y, init.an * unit[0].m.v[0][1], 1e-6f);
  EXPECT_NEAR(camera.stereo.z, init.an * unit[0].m.v[0][2], 1e-6f);
  EXPECT_NEAR(vector_length_f(camera.stereo.x, camera.stereo.y, camera.stereo.z), init.an, 1e-6f);

  // Camera at the cockpit part of the turned ship.
  expect_at(camera.pos, world_of(CAMERA), "camera at the cockpit");
  EXPECT_GT(fabsf(camera.pos.x - 100.0f), 1e-3f);  // the turn moved it sideways
}

TEST_F(PlayerTest, ShipStepRetunesTheHum)
{
  if (!have_mixer)
    GTEST_SKIP() << "no ALSA mixer";
  int v = play_sample(sound[SOUND_HUM], 8, 128, 1000, TRUE);
  ASSERT_GE(v, 0);
  unit[0].speed_ist.z = 50;
  fmult = 0;
  proceed_player_ship(0);
  EXPECT_EQ(voice_check(v), sound[SOUND_HUM]);
  EXPECT_EQ(voice_get_volume(v), 8);
  EXPECT_EQ(voice_get_pan(v), 128);
  EXPECT_EQ(voice_get_frequency(v), 11025 * 1250 / 1000);

  // Without a hum sample the step goes on quietly.
  stop_sample(sound[SOUND_HUM]);
  destroy_sample(sound[SOUND_HUM]);
  sound[SOUND_HUM] = NULL;
  proceed_player_ship(0);
  expect_at(camera.pos, world_of(CAMERA), "camera still placed");
}
