// The player's ship flown millisecond by millisecond through the real
// player step: Allegro without a screen, key events at their exact times
// (as Allegro's keyboard callback delivers them), a pass every pass_ms.
// A suite's SetUp starts Allegro, installs its stick, and places the ship
// in the order its stick needs.
#ifndef SHIPFLIGHT_H
#define SHIPFLIGHT_H

#include <gtest/gtest.h>

#include "variablen.h"

class ShipFlight : public ::testing::Test {
 protected:
  int pass_ms = 10;
  int next_pass = 0;

  // Allegro without a screen, a clean world and key latch, and the test
  // joystick drivers with no stick plugged in. Call it through
  // ASSERT_NO_FATAL_FAILURE.
  void start_allegro(void);
  // Unit 0: the player's ship of one part (model 0, size 6) at the origin,
  // level, nose along -z at 20 units a second; the camera on it.
  void place_ship(void);
  void TearDown() override;

  // Runs the clock forward by ms, one pass whenever one is due.
  void run(int ms);
  virtual void after_pass() {}

  void down(int k);
  void up(int k);
  // Taps key k between two polls: stick button `button` (0 to 3) alone is
  // pressed at the next poll, and no longer at the one after.
  void expect_tap_seen_once(int k, int button);

  // Unit 1, the pilots' target and unit 0's: 120 units away, 50 degrees to
  // the right and 25 up, crossing leftwards at 20 units a second.
  void place_crossing_target(void);
  // Whether a shot fired now along the nose hits: the lead point (vorhalt)
  // within hit_radius of the line of fire.
  static bool lead_in_cone(float hit_radius);

 public:
  // One pass exactly as the game runs the player's part of it.
  void pass(float seconds);
  static VECTOR nose(void) { return {-unit[0].m.v[2][0], -unit[0].m.v[2][1], -unit[0].m.v[2][2]}; }
};

#endif
