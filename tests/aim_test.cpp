// Mouse aim through the real player step: the aim stick installed as the
// game installs it, the aim pointed or moved by the arrow keys (key events
// at their exact times, as Allegro's keyboard callback delivers them), and
// the ship turned by its own controller pass by pass.  The settle and
// overshoot table and the keyboard pilot's result are printed for the
// README.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include <allegro.h>

#include "variablen.h"
#include "aim.h"
#include "joystick.h"
#include "keylatch.h"
#include "lists.h"
#include "motion.h"
#include "player.h"
#include "teststick.h"
#include "arrowpress.h"
#include "testwin.h"
#include "weapons.h"
#include "world.h"
#include "shipflight.h"

namespace {

const float kPi = (float)M_PI;
const float kDeg = kPi / 180.0f;
const float kDegPerBinary = 360.0f / 256.0f;

VECTOR cross(VECTOR a, VECTOR b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(VECTOR a, VECTOR b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
VECTOR unit_of(VECTOR a)
{
  float l = sqrtf(dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

// The player's ship with the aim stick, as the game starts it when no
// joystick is plugged in (Allegro without a screen: the arrow keys alone
// move the aim).
class Aim : public ShipFlight {
 protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(start_allegro());
    install_aim_stick();
    chrono = 1000;
    place_ship();
    init = default_setup;
    init.an = init.aa / 2;
    init_stick();
    ASSERT_TRUE(stick.present);
    ASSERT_EQ(joystick_driver->id, JOY_TYPE_AIM_STICK);
    ASSERT_TRUE(aim.on);
    stick.state = JOY_3;
    next_pass = chrono + pass_ms;
  }

  // The ship back at rest, nose along -z, the aim on it.
  void rest(void)
  {
    unit[0].m = camera.m = identity_matrix_f;
    unit[0].wink_ist = unit[0].wink_soll = {0, 0, 0};
    aim_reset();
  }

 public:
  static float turn_rate_deg()
  {
    return sqrtf(unit[0].wink_ist.x * unit[0].wink_ist.x + unit[0].wink_ist.y * unit[0].wink_ist.y) *
           kDegPerBinary;
  }
};

// How one pointed turn went.
struct Step {
  float settle_s;     // until the nose stays within 0.1 degree of the aim
  float overshoot;    // degrees past the aim, along the way it turned
  float peak_rate;    // degrees a second
};

// The least time the ship's limits allow for a turn of deg degrees from
// rest to rest: full turn-rate acceleration, the cap, full braking.
float least_time(float deg)
{
  float a = TURN_RAMP * kDegPerBinary, w = FULL_TURN_RATE * kDegPerBinary;
  if (deg <= w * w / a)
    return 2 * sqrtf(deg / a);
  return w / a + deg / w;
}

// Points the aim `deg` degrees from the nose, towards (right, up), and flies
// passes of the given lengths (cycled) until the nose has rested on it for a
// second.
Step pointed_turn(Aim* t, float deg, float right, float up, const std::vector<float>& passes)
{
  VECTOR n0 = Aim::nose();
  float r = deg * kDeg, l = sqrtf(right * right + up * up);
  // The aim in the ship's frame: deg away from the nose in the direction given.
  VECTOR local = {sinf(r) * right / l, sinf(r) * up / l, -cosf(r)};
  aim_point(&local);  // the ship's frame is the world's at rest
  // The axis the nose turns about; straight behind it turns right.
  VECTOR k = deg < 179.9f ? unit_of(cross(n0, aim.dir)) : VECTOR{0, -1, 0};

  Step s = {-1, 0, 0};
  float time = 0, settled_since = -1;
  for (size_t i = 0; time < 10.0f; i++) {
    float dt = passes[i % passes.size()];
    t->pass(dt);
    time += dt;
    VECTOR n = Aim::nose();
    float progress = atan2f(dot(cross(n0, n), k), dot(n0, n)) / kDeg;
    if (progress < -90)
      progress += 360;  // past half a turn
    s.overshoot = fmaxf(s.overshoot, progress - deg);
    s.peak_rate = fmaxf(s.peak_rate, Aim::turn_rate_deg());
    bool on = aim_error() / kDeg < 0.1f;
    if (on && settled_since < 0)
      settled_since = time;
    if (!on)
      settled_since = -1;
    if (settled_since >= 0 && time - settled_since >= 1.0f)
      break;
  }
  s.settle_s = settled_since;
  return s;
}

// The README's table: settle time and overshoot for pointed turns, at 100
// and at 30 passes a second, beside the least time the turn limits allow.
TEST_F(Aim, PointedTurnsSettleWithoutOvershoot)
{
  const float turns[] = {5, 20, 45, 90, 180};
  printf("| turn | settles (100 passes/s) | overshoot | settles (30 passes/s) | overshoot | least possible |\n");
  printf("|---|---|---|---|---|---|\n");
  for (float deg : turns) {
    rest();
    Step fast = pointed_turn(this, deg, 1, 0, {0.010f});
    rest();
    Step slow = pointed_turn(this, deg, 1, 0, {1 / 30.0f});
    printf("| %.0f deg | %.2f s | %.3f deg | %.2f s | %.3f deg | %.2f s |\n", deg, fast.settle_s,
           fast.overshoot, slow.settle_s, slow.overshoot, least_time(deg));
    for (const Step& s : {fast, slow}) {
      EXPECT_GE(s.settle_s, 0) << deg << " deg never settled";
      // Generous: the controller brakes along the limit, a pass or two late.
      EXPECT_LT(s.settle_s, 1.5f * least_time(deg) + 0.3f) << deg << " deg";
      EXPECT_LT(s.overshoot, 0.01f) << deg << " deg";
      EXPECT_LE(s.peak_rate, FULL_TURN_RATE * kDegPerBinary * 1.0001f);
    }
  }
  fflush(stdout);
}

// Any direction, at uneven frame times: the nose comes onto the aim and
// never passes it.
TEST_F(Aim, EveryDirectionAtUnevenFrameTimes)
{
  const struct { float deg, right, up; } cases[] = {
      {30, -1, 0}, {30, 0, 1}, {30, 0, -1}, {60, 1, 1}, {60, -2, 1}, {120, 1, -3}, {170, -1, 1}, {3, 1, 1},
  };
  const std::vector<float> uneven = {0.004f, 0.050f, 0.016f, 0.001f, 0.033f, 0.090f, 0.010f};
  for (const auto& c : cases) {
    rest();
    Step s = pointed_turn(this, c.deg, c.right, c.up, uneven);
    EXPECT_GE(s.settle_s, 0) << c.deg << " deg towards " << c.right << "," << c.up;
    EXPECT_LT(s.settle_s, 1.5f * least_time(c.deg) + 0.5f) << c.deg << " deg towards " << c.right << "," << c.up;
    EXPECT_LT(s.overshoot, 0.01f) << c.deg << " deg towards " << c.right << "," << c.up;
    EXPECT_LT(aim_error() / kDeg, 0.1f);
  }
}

// The braking law: from the rate it allows, the ramp stops the ship within
// the error whatever the later passes' lengths.
TEST(BrakingRate, StopsWithinTheErrorAtAnyPassLength)
{
  const float errors[] = {0.01f, 1, 10, 64, 128, 300};
  const float passes[] = {0.001f, 0.01f, 0.05f, 0.2f};
  for (float e : errors)
    for (float dt : passes)
      for (float later : passes) {
        float w = braking_rate(e, dt);
        EXPECT_LE(w, FULL_TURN_RATE);
        float left = e - w * dt;
        while (w > 0) {
          w = fmaxf(0, w - TURN_RAMP * later);
          left -= w * later;
        }
        EXPECT_GE(left, -1e-3f) << "error " << e << " pass " << dt << " then " << later;
      }
  EXPECT_EQ(braking_rate(0, 0.01f), 0);
  EXPECT_EQ(braking_rate(-5, 0.01f), 0);
  EXPECT_EQ(braking_rate(1000, 0.01f), FULL_TURN_RATE);
}

// The arrow keys move the aim and the ship follows: a tap moves it by the
// rate times its length, a hold ever faster, Shift a quarter; Up and Down
// keep the stick's sense (Up dips the aim, Down lifts it).  The aim keys' table of the README, measured through the player step.
TEST_F(Aim, ArrowKeysMoveTheAimAndTheShipFollows)
{
  struct Press { int k; int ms; bool fine; };
  const Press presses[] = {
      {KEY_RIGHT, 20, false}, {KEY_RIGHT, 100, false}, {KEY_RIGHT, 300, false}, {KEY_RIGHT, 1000, false},
      {KEY_RIGHT, 100, true}, {KEY_RIGHT, 1000, true},
  };
  printf("| arrow key | aim moves | nose on the aim after letting go |\n|---|---|---|\n");
  for (const Press& p : presses) {
    rest();
    run(pass_ms / 2 + 3);
    VECTOR n0 = nose();
    if (p.fine)
      down(KEY_LSHIFT);
    down(p.k);
    run(p.ms);
    up(p.k);
    if (p.fine)
      up(KEY_LSHIFT);
    int released = chrono;
    run(pass_ms);  // the pass that takes the last of the hold
    float moved = acosf(fminf(1, dot(n0, aim.dir))) / kDeg;
    int on = -1;
    for (int i = 0; i < 5000 && on < 0; i++) {
      run(1);
      if (aim_error() / kDeg < 0.05f && turn_rate_deg() < 0.5f)
        on = chrono - released;
    }
    // The aim moved by the integral of the key's rate over the hold.
    float want = 0;
    for (int ms = 1; ms <= p.ms; ms++)
      want += aim_key_rate(ms) / 1000.0f;
    want *= p.fine ? AIM_KEY_FINE : 1.0f;
    printf("| %s%s %d ms | %.2f deg | %d ms |\n", p.fine ? "Shift + " : "", p.ms >= 500 ? "hold" : "tap", p.ms,
           moved, on);
    EXPECT_NEAR(moved, want, 0.02f * want + 0.01f) << p.ms << " ms" << (p.fine ? " fine" : "");
    EXPECT_GE(on, 0) << "the nose never came onto the aim";
    EXPECT_NEAR(acosf(fminf(1, dot(nose(), aim.dir))) / kDeg, 0, 0.05f);
  }
  fflush(stdout);

  // Each key its way: Right right, Left left, Up down, Down up.
  const struct { int k; VECTOR want; } ways[] = {
      {KEY_RIGHT, {1, 0, 0}}, {KEY_LEFT, {-1, 0, 0}}, {KEY_UP, {0, -1, 0}}, {KEY_DOWN, {0, 1, 0}},
  };
  for (const auto& w : ways) {
    rest();
    down(w.k);
    run(200);
    up(w.k);
    run(1500);
    VECTOR n = nose();
    EXPECT_GT(dot(n, w.want), 0.05f) << "key " << w.k;
  }
}

// Button 4 (Left Alt) held: left and right roll the ship instead of moving
// the aim, by the same angle the aim would have moved, and stop there.
TEST_F(Aim, LeftAltWithArrowsRollsByTheKeysAngle)
{
  rest();
  down(KEY_ALT);
  run(20);
  down(KEY_RIGHT);
  run(300);
  up(KEY_RIGHT);
  run(2000);
  up(KEY_ALT);
  run(50);
  float want = 0;
  for (int ms = 1; ms <= 300; ms++)
    want += aim_key_rate(ms) / 1000.0f;
  // The nose stays; the wings turned by the keys' angle.
  EXPECT_NEAR(acosf(fminf(1, unit[0].m.v[2][2])) / kDeg, 0, 0.05f);
  float roll = atan2f(unit[0].m.v[0][1], unit[0].m.v[0][0]) / kDeg;
  EXPECT_NEAR(fabsf(roll), want, 0.3f);
  EXPECT_NEAR(unit[0].wink_ist.z, 0, 0.01f) << "the roll came to rest";
}

// Space and Left Ctrl are the buttons, as with the other sticks.
TEST_F(Aim, KeysAreTheButtons)
{
  const struct { int k, button; } map[] = {{KEY_SPACE, 0}, {KEY_LCONTROL, 1}, {KEY_ALT, 3}};
  for (const auto& m : map)
    expect_tap_seen_once(m.k, m.button);
}

// ---------------------------------------------------------------------------
// A pilot who flies like a person with the aim keys: looks five times a
// second at what the screen shows and presses the arrow keys for a part of
// the next fifth of a second.  On the screen: the aim marker, and the lead
// marker once it is in the view (else the target's point in the scanner).

class AimPilot : public Aim {
 protected:
  int hold_since = -1;   // chrono since the lead point is in the cone
  int held_ms = 0;       // longest time in the cone so far
  int done_at = -1;      // when it had been there for a second
  int in_cone_ms = 0;    // time in the cone after done_at
  int after_done_ms = 0;
  float hit_radius = 3;  // half the target's size: a shot this close hits

  void SetUp() override
  {
    Aim::SetUp();
    place_crossing_target();  // the keyboard stick's pilot's target
  }

  void after_pass() override
  {
    translate_unit(1);
    calc_vorhalt(1);
    bool in = lead_in_cone(hit_radius);
    if (done_at >= 0) {
      after_done_ms += pass_ms;
      in_cone_ms += in ? pass_ms : 0;
    }
    if (in) {
      if (hold_since < 0)
        hold_since = chrono;
      held_ms = std::max(held_ms, chrono - hold_since);
      if (held_ms >= 1000 && done_at < 0)
        done_at = chrono;
    } else {
      hold_since = -1;
    }
  }

  // Where a world point shows in the view, as tangents right and up of the
  // view's centre; false when it is not in the view.
  static bool on_view(VECTOR dir_local, float* x, float* y)
  {
    if (dir_local.z >= 0)
      return false;
    *x = dir_local.x / -dir_local.z;
    *y = dir_local.y / -dir_local.z;
    // The default set-up's view: a 0.32 m wide picture 0.55 m away, 367 of 480 rows.
    return fabsf(*x) < 0.29f && fabsf(*y) < 0.167f;
  }
};

TEST_F(AimPilot, TurnsOntoACrossingTargetAndHoldsTheLead)
{
  const int start = chrono;
  // The lead marker's place relative to the aim marker at the last look,
  // and how far the pilot's own keys moved the aim since: what is left is
  // how the lead point itself drifts across the sky in a look.
  float last_dx = 0, last_dy = 0, moved_x = 0, moved_y = 0;
  bool seen_before = false;
  for (int look = 0; look < 300 && (done_at < 0 || after_done_ms < 5000); look++) {
    // What the screen shows.
    VECTOR lead, scan, marker;
    get_heading(&unit[0].m, &unit[0].pos, &vorhalt, &lead);
    get_heading(&unit[0].m, &unit[0].pos, &unit[1].pos, &scan);
    aim_local(&marker);
    // Headings point back at the viewer: the direction to the point is the opposite.
    VECTOR to_lead = {-lead.x, -lead.y, -lead.z};
    float lx = 0, ly = 0, ax = 0, ay = 0;
    bool lead_seen = on_view(to_lead, &lx, &ly);
    bool marker_seen = on_view(marker, &ax, &ay);
    float want_right, want_up;  // degrees to move the aim
    if (lead_seen && marker_seen) {
      float dx = atanf(lx) / kDeg - atanf(ax) / kDeg, dy = atanf(ly) / kDeg - atanf(ay) / kDeg;
      want_right = dx;
      want_up = dy;
      // The lead point moves on between looks: aim where it will be.
      if (seen_before) {
        want_right += dx - last_dx + moved_x;
        want_up += dy - last_dy + moved_y;
      }
      last_dx = dx;
      last_dy = dy;
    } else if (lead_seen) {
      // The marker is off the view's edge: bring it back onto the lead.
      VECTOR to = to_lead;
      float back_right = atan2f(to.x, -to.z) / kDeg - atan2f(marker.x, -marker.z) / kDeg;
      float back_up = atan2f(to.y, -to.z) / kDeg - atan2f(marker.y, -marker.z) / kDeg;
      want_right = back_right;
      want_up = back_up;
    } else {
      // Only the scanner point: swing the aim its way, a fifth of a second at a time.
      want_right = scan.z < 0 && fabsf(scan.x) < 0.2f ? 30 : -scan.x * 60;
      want_up = -scan.y * 60;
    }
    seen_before = lead_seen && marker_seen;

    // Close by: Shift for fine steps.  A press moves the aim at the key's
    // first rate, so its length is the angle over the rate.
    bool fine = lead_seen && fabsf(want_right) < 1.5f && fabsf(want_up) < 1.5f;
    float rate = AIM_KEY_RATE * (fine ? AIM_KEY_FINE : 1.0f) / 1000.0f;
    int press_x = std::min(200, (int)(fabsf(want_right) / rate));
    int press_y = std::min(200, (int)(fabsf(want_up) / rate));
    if (press_x < 5)
      press_x = 0;
    if (press_y < 5)
      press_y = 0;
    int kx = want_right > 0 ? KEY_RIGHT : KEY_LEFT;
    int ky = want_up > 0 ? KEY_DOWN : KEY_UP;  // Down lifts the aim
    moved_x = (want_right > 0 ? 1 : -1) * press_x * rate;
    moved_y = (want_up > 0 ? 1 : -1) * press_y * rate;

    press_arrows(kx, press_x, ky, press_y, fine, 200, [&](int ms) { run(ms); });
  }
  ASSERT_GE(done_at, 0) << "never held the lead for a second; best " << held_ms << " ms";
  printf("aim pilot: lead held in the hit cone for 1 s after %.1f s of simulated time; in the cone %.0f %% of the "
         "next %.1f s\n",
         (done_at - start) / 1000.0, 100.0 * in_cone_ms / std::max(1, after_done_ms), after_done_ms / 1000.0);
  fflush(stdout);
  // Generous: a person needs a few seconds for the turn and the hold.
  EXPECT_LT(done_at - start, 20000);
  // And holds it: the lead stays in the cone most of the time after.
  EXPECT_GT(in_cone_ms, after_done_ms / 2);
}

}  // namespace
