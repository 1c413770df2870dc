// The millisecond clock wraps after 2^31 ms (24.8 days of play): from
// 2^31 - 1 to -2^31, and later from -1 to 0. Whatever the clock times must
// behave across a wrap exactly as anywhere else. Each scenario runs pass by
// pass from a start far from the wrap and from starts just before the two
// wrap points, and must give the same account of every pass; the account
// of the far start is checked against the game's timings. A signed
// difference of two readings overflows at the wrap, which the sanitizer
// build reports, and an ordered comparison of two readings answers wrongly.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <allegro.h>

#include "variablen.h"
#include "damage.h"
#include "ending.h"
#include "explode.h"
#include "gameloop.h"
#include "handmade.h"
#include "joystick.h"
#include "keylatch.h"
#include "lists.h"
#include "player.h"
#include "scene.h"
#include "teststick.h"
#include "testwin.h"
#include "weapons.h"
#include "world.h"

namespace {

const int kFar = 1000000;

struct Start {
  const char* name;
  int base;  // chrono at the scenario's first pass
};
// The wrapped starts lie a few seconds before the wrap, so the scenarios'
// timings run across it.
const Start kWrapped[] = {
    {"3 s before 2^31 - 1 wraps to -2^31", INT32_MAX - 2999},
    {"3 s before -1 wraps to 0", -3000},
};

// The clock as the timer moves it: on in unsigned arithmetic.
void step(int ms)
{
  chrono = chrono_plus(chrono, ms);
}

// The clock reading ms milliseconds before or after `base`.
int at(int base, int ms)
{
  return chrono_plus(base, ms);
}

// One line of the account: what a pass left behind.
typedef std::vector<std::string> Account;

// Runs `scenario` from the far start and from each wrapped one; the
// accounts must agree line by line. Returns the far start's account.
template <typename F>
Account same_across_the_wrap(F scenario)
{
  Account far = scenario(kFar);
  EXPECT_FALSE(far.empty());
  for (const Start& s : kWrapped) {
    Account got = scenario(s.base);
    EXPECT_EQ(got.size(), far.size()) << s.name;
    for (size_t i = 0; i < got.size() && i < far.size(); i++)
      if (got[i] != far[i]) {
        ADD_FAILURE() << s.name << ", pass " << i << ":\n  far from the wrap: " << far[i] << "\n  across the wrap:   "
                      << got[i];
        break;
      }
  }
  return far;
}

// The first pass whose account line contains `what`; -1 if none.
int first_pass_with(const Account& a, const std::string& what, int from = 0)
{
  for (size_t i = (size_t)from; i < a.size(); i++)
    if (a[i].find(what) != std::string::npos)
      return (int)i;
  return -1;
}

// ---------------------------------------------------------------------------
// Units, shots, missiles, explosions and the hit flash, through the world's
// own pass.

class WorldAcrossTheWrap : public ::testing::Test {
 protected:
  O3D fighter[5];
  O3D plain[1];

  void TearDown() override
  {
    free_unit_matrices();
    memset(model, 0, sizeof(model));
  }

  void build_models(void)
  {
    memset(model, 0, sizeof(model));
    const char* names[5] = {"hull", "lemit", "remit", "lgun", "rgun"};
    const VECTOR pos[5] = {{0, 0, 0}, {-2, 0, -4}, {2, 0, -4}, {-2, 0, 0}, {2, 0, 0}};
    for (int o = 0; o < 5; o++)
      hand_part(&fighter[o], names[o], pos[o], o == 0 ? 1 : 0, (o >= 1 && o < 4) ? o + 1 : 0);
    hand_model(MODEL_ENEMY_FIGHTER, fighter, 5);
    model[MODEL_ENEMY_FIGHTER].lemit = 1;
    model[MODEL_ENEMY_FIGHTER].remit = 2;
    model[MODEL_ENEMY_FIGHTER].lgun = 3;
    model[MODEL_ENEMY_FIGHTER].rgun = 4;
    hand_part(&plain[0], "rock", vec(0, 0, 0));
    hand_model(MODEL_MISSILE, plain, 1);
    hand_model(MODEL_ASTEROID1, plain, 1);
  }

  void place(short u, int type, char status, short mdl, VECTOR pos, int base)
  {
    unit[u].active = true;
    unit[u].type = type;
    unit[u].status = status;
    unit[u].model = mdl;
    unit[u].pos = pos;
    unit[u].m = identity_matrix_f;
    unit[u].selfrotate = identity_matrix_f;
    unit[u].hull = 100;
    // The world as it stands at some moment of a long game: its readings
    // are a second old.
    unit[u].shotdelay = at(base, -1000);
    unit[u].enginetimer = at(base, -1000);
    unit[u].t = at(base, -1000);
    alloc_unit_matrices(u);
  }

  // Nine seconds of 20 ms passes from `base`: an enemy fighter firing at a
  // rock ahead of it, a missile, an explosion and a hit flash, all begun at
  // the first pass.
  Account run(int base)
  {
    free_unit_matrices();
    clear_world();
    build_models();
    srand(7);
    chrono = base;
    fcount = (uint32_t)base;
    mrauschen = input_delay = button_delay = at(base, -1000);
    camera.m = identity_matrix_f;
    place(0, UNIT_FIGHTER, AI_PLAYER, MODEL_ENEMY_FIGHTER, vec(0, 0, 500), base);
    place(1, UNIT_FIGHTER, AI_ATTACKING, MODEL_ENEMY_FIGHTER, vec(0, 0, -100), base);
    place(2, UNIT_OBJECT, AI_DUMBFIRE, MODEL_ASTEROID1, vec(0, 0, -300), base);
    unit[1].target = 2;
    unit[1].party = 1;
    unit[2].party = 2;
    make_AL();

    start_missile(1, 0, 2, AI_DUMBFIRE);
    VECTOR pos = vec(50, 0, 0);
    MATRIX_f m = identity_matrix_f;
    float speed = 0;
    start_explode(&pos, &m, &speed, 3, false, NULL);
    damage_unit(2, 0);
    make_AL();

    Account account;
    for (int pass = 0; pass < 450; pass++) {
      fmult = 0.02f;
      proceed_world();
      int shots = 0, missiles = 0, explosions = 0;
      for (int i = 0; i < MAX_SHOTS; i++)
        shots += shot[i].active;
      for (int u = 0; u < MAX_UNITS; u++)
        missiles += unit[u].active && unit[u].type == UNIT_MISSILE;
      for (int i = 0; i < MAX_EXPLOSIONS; i++)
        explosions += explosion[i].active;
      char line[160];
      snprintf(line, sizeof(line), "shots %d fired %d gun %d missiles %d explosions %d flash %d mult %.6g",
               shots, chrono_diff(unit[1].shotdelay, base), unit[1].gun, missiles, explosions, unit[2].justhit != 0,
               explosion[0].mult);
      account.push_back(line);
      step(20);
    }
    return account;
  }
};

TEST_F(WorldAcrossTheWrap, UnitsWeaponsAndExplosionsKeepTheirTimes)
{
  Account a = same_across_the_wrap([this](int base) { return run(base); });
  ASSERT_EQ(a.size(), 450u);
  // Pass k runs at 20 k ms. The hit flash ends after 100 ms, the explosion
  // after 1800 ms, the missile after 5500 ms: each at the first pass beyond.
  EXPECT_EQ(first_pass_with(a, "flash 0"), 6);
  EXPECT_EQ(first_pass_with(a, "explosions 0"), 91);
  EXPECT_EQ(first_pass_with(a, "missiles 0"), 276);
  // The fighter fires at once (its last shot was a second ago), then each
  // time more than 400 ms have passed: every 21st pass. A shot lives 3500 ms.
  EXPECT_EQ(first_pass_with(a, "fired 0 "), 0);
  EXPECT_EQ(first_pass_with(a, "fired 420 "), 21);
  EXPECT_EQ(first_pass_with(a, "fired 3780 "), 189);
  EXPECT_EQ(first_pass_with(a, "fired 8400 "), 420);
  EXPECT_EQ(first_pass_with(a, "shots 9 "), 168);
  EXPECT_NE(a[200].find("shots 8 "), std::string::npos) << a[200];  // the first two have gone
}

// ---------------------------------------------------------------------------
// The player: the command keys' lockout, the guns' cadence, the missile's
// lag behind the laser, a click of button 4.

class PlayerAcrossTheWrap : public ::testing::Test {
 protected:
  O3D ship[4];
  O3D plain[1];

  void SetUp() override
  {
    if (!open_game_window(320, 240))
      GTEST_SKIP() << "needs an X display";
  }

  void TearDown() override
  {
    remove_joystick();
    free_unit_matrices();
    memset(model, 0, sizeof(model));
    pin_loaded_libraries();
    allegro_exit();
  }

  Account run(int base)
  {
    free_unit_matrices();
    clear_world();
    memset(model, 0, sizeof(model));
    const char* names[4] = {"ship", "lemit", "remit", "mounting01"};
    const VECTOR offsets[4] = {{0, 0, 0}, {-2, 0, -1}, {2, 0, -1}, {0, -1, 0}};
    for (int i = 0; i < 4; i++)
      hand_part(&ship[i], names[i], offsets[i], i == 0 ? 1 : 0, (i >= 1 && i < 3) ? (short)(i + 1) : 0);
    hand_model(MODEL_PLAYER_SHIP, ship, 4);
    model[MODEL_PLAYER_SHIP].lemit = 1;
    model[MODEL_PLAYER_SHIP].remit = 2;
    model[MODEL_PLAYER_SHIP].mounting01 = 3;
    hand_part(&plain[0], "missile", vec(0, 0, 0));
    hand_model(MODEL_MISSILE, plain, 1);
    hand_model(MODEL_ENEMY_FIGHTER, plain, 1);

    unit[0].active = true;
    unit[0].model = MODEL_PLAYER_SHIP;
    unit[0].party = PARTY_PLAYER;
    unit[0].status = AI_PLAYER;
    unit[0].type = UNIT_FIGHTER;
    unit[0].m = identity_matrix_f;
    alloc_unit_matrices(0);
    unit[5].active = true;
    unit[5].model = MODEL_ENEMY_FIGHTER;
    unit[5].party = 1;
    unit[5].type = UNIT_FIGHTER;
    unit[5].status = AI_DUMBFIRE;
    unit[5].m = identity_matrix_f;
    unit[5].pos = vec(0, 0, -200);
    alloc_unit_matrices(5);
    camera.m = identity_matrix_f;
    make_AL();

    system_driver->joystick_drivers = test_system_drivers;
    memset(test_pos, 0, sizeof(test_pos));
    memset(test_button, 0, sizeof(test_button));
    test_stick_plugged = true;
    init_stick();
    stick.state = JOY_1;
    clear_keybuf();
    key_shifts = 0;

    chrono = base;
    unit[0].shotdelay = mrauschen = input_delay = button_delay = at(base, -1000);

    Account account;
    for (int pass = 0; pass < 300; pass++) {
      // Lasers for the first two seconds, then missiles; button 4 clicked
      // (200 ms) and held (400 ms); R (nearest enemy, a 100 ms lockout)
      // typed on every pass.
      test_button[0] = pass < 100;
      test_button[1] = pass >= 100 && pass < 150;
      test_button[3] = (pass >= 160 && pass < 170) || (pass >= 200 && pass < 220);
      simulate_keypress((KEY_R << 8) | 'r');
      user_input();
      int shots = 0, missiles = 0;
      for (int i = 0; i < MAX_SHOTS; i++)
        shots += shot[i].active;
      for (int u = 0; u < MAX_UNITS; u++)
        missiles += unit[u].active && unit[u].type == UNIT_MISSILE;
      char line[160];
      snprintf(line, sizeof(line), "target %d lockout %d noise %d shots %d missiles %d delay %d", unit[0].target, chrono_diff(input_delay, base), chrono_diff(mrauschen, base), shots, missiles,
               chrono_diff(unit[0].shotdelay, base));
      account.push_back(line);
      clear_keybuf();
      step(20);
    }
    remove_joystick();
    return account;
  }
};

TEST_F(PlayerAcrossTheWrap, LockoutsAndCadencesKeepTheirTimes)
{
  Account a = same_across_the_wrap([this](int base) { return run(base); });
  ASSERT_EQ(a.size(), 300u);
  // R acts at once (its lockout ran out long ago) and takes the lockout
  // and the monitor's noise; the next R waits out the lockout, which grows
  // 1 ms a pass: 120 ms > 105 ms.
  EXPECT_EQ(a[0].rfind("target 5 lockout 100 noise 130 ", 0), 0u) << a[0];
  EXPECT_EQ(a[5].rfind("target 5 lockout 105 noise 130 ", 0), 0u) << a[5];
  EXPECT_EQ(a[6].rfind("target 5 lockout 220 noise 250 ", 0), 0u) << a[6];
  // Single shots every 401 ms and more: passes 0, 21, 42, ...
  EXPECT_NE(a[0].find("shots 1 missiles 0 delay 400"), std::string::npos) << a[0];
  EXPECT_NE(a[21].find("shots 2 missiles 0 delay 820"), std::string::npos) << a[21];
  EXPECT_NE(a[99].find("shots 5 missiles 0 delay 2080"), std::string::npos) << a[99];
  // The missile: 250 ms beyond the laser's delay (2080 ms), then every
  // 250 ms and more.
  EXPECT_EQ(first_pass_with(a, "missiles 1"), 117);
  EXPECT_EQ(first_pass_with(a, "missiles 2"), 130);
}

// ---------------------------------------------------------------------------
// The docked ending with the real world and window.

TEST(DockedAcrossTheWrap, TheMessageStandsTwoSecondsAndTheFlightTimeIsRight)
{
  if (!open_game_window(320, 240))
    GTEST_SKIP() << "no X display";
  auto run = [](int base) {
    Account account;
    free_unit_matrices();
    clear_world();
    reset_ending();
    if (!load_real_world()) {
      ADD_FAILURE() << "the real world does not load";
      return account;
    }
    init_sinus10();
    VECTOR centre = unit[SLOT_STATION].pos;
    centre.x += 3.0f;
    unit[0].pos = centre;
    unit[0].pos.z += 50.0f;
    unit[0].speed_soll.z = 0;
    unit[0].speed_ist.z = 0;
    // Docked 2.5 s after the start, so the message stands across the
    // wrap, after a flight of 83.4 s.
    chrono = at(base, 2500 - 83400);
    fcount = (uint32_t)chrono;
    testing::internal::CaptureStdout();
    bool going = game_pass();
    unit[0].pos = centre;
    chrono = at(base, 2500);
    going = going && game_pass();
    account.push_back(testing::internal::GetCapturedStdout());
    for (int pass = 0; going && pass < 1000; pass++) {
      step(20);
      going = game_pass();
      account.push_back(std::string(going ? "message" : "ended") + " after " + std::to_string(docked_frames));
    }
    return account;
  };
  Account a = same_across_the_wrap(run);
  ASSERT_EQ(a.size(), 102u);
  EXPECT_NE(a[0].find("Docked - flight time 1:23.4"), std::string::npos) << a[0];
  EXPECT_EQ(a[100], "message after 100");  // 2000 ms have not yet passed
  EXPECT_EQ(a[101], "ended after 100");
  free_unit_matrices();
}

// ---------------------------------------------------------------------------
// The keyboard stick: the mean deflection since the last poll, from the
// key latch's times.

TEST(KeyboardStickAcrossTheWrap, DeflectsByHoldTime)
{
  auto run = [](int base) {
    Account account;
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
      ADD_FAILURE() << "Allegro does not start";
      return account;
    }
    clear_world();
    test_stick_plugged = false;
    system_driver->joystick_drivers = test_system_drivers;
    install_keyboard_stick();
    clear_key_latch();
    chrono = base;
    init_stick();
    stick.state = JOY_1;
    JOYSTICK_AXIS_INFO* ax = joy[0].stick[0].axis;
    struct Step {
      int t;  // ms after base
      int event;
    };
    // Right held for 4 s with Up tapped, then let go; polls every 20 ms.
    const Step steps[] = {{0, KEY_RIGHT}, {1150, KEY_UP}, {1151, KEY_UP | 0x80}, {4000, KEY_RIGHT | 0x80}};
    size_t next = 0;
    for (int t = 0; t <= 4100; t++) {
      chrono = at(base, t);
      while (next < sizeof(steps) / sizeof(steps[0]) && steps[next].t == t)
        key_latch_event(steps[next++].event);
      if (t % 20 == 0 || t == 1151) {
        poll_joystick();
        account.push_back(std::to_string(t) + ": " + std::to_string(ax[0].pos) + " " + std::to_string(ax[1].pos));
      }
    }
    remove_joystick();
    remove_keyboard_stick();
    allegro_exit();
    return account;
  };
  Account a = same_across_the_wrap(run);
  ASSERT_EQ(a.size(), 207u);
  EXPECT_EQ(a[0], "0: 19 0");        // pressed now: the first step, 0.15
  EXPECT_EQ(a[206], "4100: 0 0");    // let go: centred
  EXPECT_EQ(a[199].substr(0, 9), "3960: 128");  // a long hold reaches full deflection
}

}  // namespace
