// The player's ship flown millisecond by millisecond.
#include "shipflight.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>

#include <allegro.h>

#include "handmade.h"
#include "joystick.h"
#include "keylatch.h"
#include "lists.h"
#include "motion.h"
#include "player.h"
#include "teststick.h"
#include "testwin.h"
#include "world.h"

// Drives the player's ship without a window by stepping the clock and running input, ship and
// movement in turn. Key events go into the key latch, and the next poll or pass turns them into
// stick state. The state lives in the game's globals, so start_allegro, which clears them, has to
// come before place_ship and place_crossing_target.
static O3D ship_part[1];

void ShipFlight::start_allegro(void)
{
  ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
  clear_world();
  clear_key_latch();
  test_stick_plugged = false;
  // This needs the system driver that install_allegro has set up, and must come before the
  // joystick is installed.
  system_driver->joystick_drivers = test_system_drivers;
}

void ShipFlight::place_ship(void)
{
  hand_part(&ship_part[0], "ship", {0, 0, 0});
  hand_model(0, ship_part, 1);
  model[0].size = 6;
  unit[0].active = true;
  unit[0].status = AI_PLAYER;
  unit[0].m = identity_matrix_f;
  unit[0].speed_ist.z = unit[0].speed_soll.z = 20;
  alloc_unit_matrices(0);
  camera.m = identity_matrix_f;
}

void ShipFlight::TearDown()
{
  // The next case's clear_world zeroes the matrix pointers, so the arrays are freed while they are
  // still known.
  free_unit_matrices();
  remove_joystick();
  remove_keyboard_stick();
  allegro_exit();
}

void ShipFlight::run(int ms)
{
  for (int i = 0; i < ms; i++) {
    chrono = chrono + 1;
    // With chrono and next_pass at 0 and pass_ms 10, run(20) makes passes at 1, 10 and 20 ms.
    if (chrono >= next_pass) {
      pass(pass_ms / 1000.0f);
      after_pass();
      next_pass += pass_ms;
    }
  }
}

void ShipFlight::pass(float seconds)
{
  fmult = seconds;
  user_input();
  proceed_player_ship(0);
  translate_unit(0);
}

void ShipFlight::down(int k)
{
  key_latch_event(k);
}

void ShipFlight::up(int k)
{
  // Bit 0x80 marks the key code as a release.
  key_latch_event(k | 0x80);
}

void ShipFlight::expect_tap_seen_once(int k, int button)
{
  down(k);
  up(k);
  refresh_stick();
  for (int b = 0; b < 4; b++)
    EXPECT_EQ(stick.b[b], b == button) << "key " << k << " button " << b + 1;
  refresh_stick();
  EXPECT_FALSE(stick.b[button]) << "key " << k << " seen twice";
}

void ShipFlight::place_crossing_target(void)
{
  unit[1].active = true;
  unit[1].model = 0;
  float yaw = 50 * (float)M_PI / 180, pitch = 25 * (float)M_PI / 180;
  // Comes to about (83, 51, -70), which is 120 units from the origin.
  unit[1].pos = {120 * sinf(yaw) * cosf(pitch), 120 * sinf(pitch), -120 * cosf(yaw) * cosf(pitch)};
  get_y_rotate_matrix_f(&unit[1].m, 64);  // nose along world -x: crossing leftwards
  unit[1].speed_ist.z = unit[1].speed_soll.z = 20;
  alloc_unit_matrices(1);
  unit[0].target = 1;
  make_AL();
}

bool ShipFlight::lead_in_cone(float hit_radius)
{
  VECTOR h;
  get_heading(&unit[0].m, &unit[0].pos, &vorhalt, &h);
  float dx = vorhalt.x - unit[0].pos.x, dy = vorhalt.y - unit[0].pos.y, dz = vorhalt.z - unit[0].pos.z;
  float dist = sqrtf(dx * dx + dy * dy + dz * dz);
  // Rounding can lift the cosine just above 1, where acosf gives NaN and a perfect aim would count
  // as a miss.
  float off = acosf(h.z > 1 ? 1 : h.z);
  return h.z > 0 && off < atanf(hit_radius / dist);
}
