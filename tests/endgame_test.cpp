// Flying into the station's centre ends the game: the real world, the real
// window, the ship steered pass by pass through the keyboard stick.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <allegro.h>

#include "testwin.h"
#include "variablen.h"
#include "gameloop.h"
#include "joystick.h"
#include "keylatch.h"
#include "motion.h"

namespace {

// Moves one stick axis towards `want` with its two keys, as a player's hand
// would: the key towards it while it is off, neither once it is there.
void servo(int minus_key, int plus_key, float now, float want)
{
  const int keys[2] = { minus_key, plus_key };
  const bool down[2] = { now > want + 0.02f, now < want - 0.02f };
  // Pressed and let go as the keyboard reports it to the key latch.
  for (int i = 0; i < 2; i++)
    if (key_is_down(keys[i]) != down[i])
      key_latch_event(down[i] ? keys[i] : keys[i] | 0x80);
}

float clampf(float v, float lo, float hi) { return fminf(hi, fmaxf(lo, v)); }

TEST(Endgame, FlyingIntoTheStationCentreEndsTheGame)
{
  if (!open_game_window())
    GTEST_SKIP() << "no X display";
  clear_world();
  ASSERT_TRUE(load_real_world());
  install_keyboard_stick();
  init_stick();
  ASSERT_TRUE(stick.present) << "the keyboard stick must stand in for a joystick";
  stick.state = JOY_1;

  bool ended = false;
  int passes = 0;
  float closest = 1e9f;
  for (passes = 0; passes < 6000 && !ended; passes++) {
    VECTOR h;
    get_heading(&unit[0].m, &unit[0].pos, &unit[2].pos, &h);
    float dx = unit[2].pos.x - unit[0].pos.x;
    float dy = unit[2].pos.y - unit[0].pos.y;
    float dz = unit[2].pos.z - unit[0].pos.z;
    float dist = sqrtf(dx * dx + dy * dy + dz * dz);
    closest = fminf(closest, dist);

    // The station displaced to the ship's right gives a negative x: stick to
    // the right; displaced upwards a negative y: stick pulled back.
    float yaw = clampf(-h.x * 3.0f, -0.4f, 0.4f);
    float pitch = clampf(h.y * 3.0f, -0.4f, 0.4f);
    if (h.z < 0.0f)
      yaw = h.x > 0.0f ? -0.4f : 0.4f;
    servo(KEY_LEFT, KEY_RIGHT, stick.axis[1], yaw);
    servo(KEY_DOWN, KEY_UP, stick.axis[0], pitch);

    // Full thrust far out, slower near the centre; the speed keys as a
    // player presses them.
    float wanted = fminf(90.0f, fmaxf(8.0f, dist / 3.0f));
    if ((passes & 1) == 0) {
      if (unit[0].speed_soll.z < wanted - 1.0f)
        simulate_keypress(KEY_PLUS_PAD << 8);
      else if (unit[0].speed_soll.z > wanted + 1.0f)
        simulate_keypress(KEY_MINUS_PAD << 8);
    }

    if (getenv("ENDGAME_TRACE") && passes % 200 == 0)
      fprintf(stderr, "pass %d dist %.1f h %.3f %.3f %.3f speed %.1f/%.1f axis %.2f %.2f\n", passes, dist, h.x, h.y,
             h.z, unit[0].speed_ist.z, unit[0].speed_soll.z, stick.axis[0], stick.axis[1]);
    chrono += 20;
    ended = !game_pass();
  }
  EXPECT_TRUE(ended) << "closest approach " << closest << " after " << passes << " passes";
  EXPECT_TRUE(check_col(&unit[0].pos, &unit[2].pos, 10.0f));
}

TEST(Endgame, TouchingTheStationHullDoesNotEndTheGame)
{
  if (!open_game_window())
    GTEST_SKIP() << "no X display";
  clear_world();
  ASSERT_TRUE(load_real_world());
  // Right at the outer rim, far from the centre's cube.
  unit[0].pos = unit[2].pos;
  unit[0].pos.x += model[5].size / 2.0f - 5.0f;
  unit[0].speed_soll.z = 0;
  unit[0].speed_ist.z = 0;
  for (int i = 0; i < 20; i++) {
    chrono += 10;
    ASSERT_TRUE(game_pass()) << "ended at pass " << i;
  }
}

}  // namespace
