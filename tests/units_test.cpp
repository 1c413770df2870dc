// The per-pass unit update and the enemy AI: steering, firing, shield
// recharge, hit flash, missile life, spinning objects, the player's entry.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "variablen.h"
#include "lists.h"
#include "motion.h"
#include "units.h"
#include "weapons.h"
#include "testwin.h"
#include "handmade.h"

namespace {

// Builds a small world in the global tables and checks proceed_units, or the steering and firing
// steps on their own, against worked numbers. The fixture fills the model table first, then the
// units, whose frame arrays are sized from it, then the list AL that the pass walks; a unit added
// later needs another make_AL before proceed_units handles it. Time is moved by hand: chrono
// counts milliseconds and fmult is the length of a pass in seconds, so long runs step chrono by 20
// to match an fmult of 0.02. The last test uses the generated models and runs the shot, unit and
// movement steps together.
const float EPS = 1e-4f;

// Model 0: a fighter of five parts, emitters and guns left and right.
// Model 1: the same without gun parts.  Model 2: a plain one-part object.
class UnitsTest : public ::testing::Test {
 protected:
  // The parts are members so that they live as long as the model table entries built from them,
  // which is until TearDown clears that table.
  O3D fighter[5];
  O3D plain[1];

  void SetUp() override
  {
    // This has to come first: add_unit sets only some fields, so shotdelay, gun, shield and the
    // speeds keep whatever clear_world leaves in them.
    clear_world();
    memset(model, 0, sizeof(model));

    const char* names[5] = {"hull", "lemit", "remit", "lgun", "rgun"};
    const VECTOR pos[5] = {{0, 0, 0}, {-2, 0, -4}, {2, 0, -4}, {-2, 0, 0}, {2, 0, 0}};
    // The last two arguments link the parts. The hull points to part 1, parts 1 to 3 point on to
    // 2, 3 and 4, and part 4 ends the chain with 0, which gives one parent with four siblings.
    for (int o = 0; o < 5; o++)
      hand_part(&fighter[o], names[o], pos[o], o == 0 ? 1 : 0, (o >= 1 && o < 4) ? o + 1 : 0);
    hand_model(0, fighter, 5);
    model[0].lemit = 1;
    model[0].remit = 2;
    model[0].lgun = 3;
    model[0].rgun = 4;
    // The copy is taken after the four indices are set, so model 1 shares the parts and emitters
    // of model 0. Index 0 is the hull, so a gun index of 0 can stand for a missing gun.
    model[1] = model[0];
    model[1].lgun = 0;
    model[1].rgun = 0;
    hand_part(&plain[0], "rock", vec(0, 0, 0));
    hand_model(2, plain, 1);

    // The player at the origin, an enemy fighter ahead of it and a rock.
    add_unit(0, UNIT_FIGHTER, AI_PLAYER, 0, vec(0, 0, 0));
    add_unit(1, UNIT_FIGHTER, AI_ATTACKING, 0, vec(0, 0, -100));
    add_unit(2, UNIT_OBJECT, AI_DUMBFIRE, 2, vec(0, 0, -300));
    // The rock lies 200 units straight ahead of unit 1, so with these defaults the attacker has
    // its target inside the firing cone.
    unit[1].target = 2;
    camera.m = identity_matrix_f;
    chrono = 10000;
    fmult = 0.02f;
    // The list is built after the units are in place; it has to be built again when a test adds
    // more.
    make_AL();
  }

  void TearDown() override
  {
    // Covers the full table, not just slots 0 to 2, because tests fill other slots too. Slots
    // without frames hold NULL, which free accepts.
    for (int u = 0; u < MAX_UNITS; u++) {
      free(unit[u].om);
      unit[u].om = NULL;
    }
    memset(model, 0, sizeof(model));
  }

  // Needs model[mdl] to be filled already, since obj_anz gives the size of the frame array. The
  // slot must not hold frames, because its old pointer is overwritten. The unit looks along -z,
  // and calc_objects then works out the part frames from part 0 down.
  void add_unit(short u, int type, char status, short mdl, VECTOR pos)
  {
    unit[u].active = true;
    unit[u].type = type;
    unit[u].status = status;
    unit[u].model = mdl;
    unit[u].pos = pos;
    unit[u].m = identity_matrix_f;
    unit[u].selfrotate = identity_matrix_f;
    unit[u].om = (MATRIX_f*)malloc(sizeof(MATRIX_f) * model[mdl].obj_anz);
    for (int o = 0; o < model[mdl].obj_anz; o++)
      unit[u].om[o] = identity_matrix_f;
    calc_objects(u, 0, &null);
  }

  // Counts over the whole table, so a test for "no shot" also notices one in an unexpected slot.
  int active_shots()
  {
    int n = 0;
    for (int i = 0; i < MAX_SHOTS; i++)
      n += shot[i].active;
    return n;
  }
};

// ------------------------------------------------------------- steering

struct SteerCase {
  const char* name;
  // Direction to the target as seen by the unit: x is right, y is up, and a positive z is in
  // front.
  VECTOR h;
  VECTOR expected;  // wink_soll
};
void PrintTo(const SteerCase& c, std::ostream* os) { *os << c.name; }

class SteerTest : public UnitsTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(SteerTest, TurnCommandFromHeading)
{
  const SteerCase& c = GetParam();
  VECTOR h = c.h;
  // 99 is not a possible answer in the table, so a component that the call fails to write shows
  // up, also where 0 is expected.
  unit[1].wink_soll = vec(99, 99, 99);
  // A pass of no length keeps the turn itself out of the test; what remains is the command.
  fmult = 0;
  rotate_unit_to_target(1, &h);
  EXPECT_FLOAT_EQ(unit[1].wink_soll.x, c.expected.x);
  EXPECT_FLOAT_EQ(unit[1].wink_soll.y, c.expected.y);
  EXPECT_FLOAT_EQ(unit[1].wink_soll.z, c.expected.z);
}

// The rows pin three bands per axis. Up to and including 0.01 there is no command; below 0.1 with
// the target in front it is 4; otherwise it is 30. A coarse turn in x also banks by 5 to the same
// side, a coarse turn in y does not. So x = 0.05 gives 4 with z = 0.99, but 30 with z = -0.99.
// Target up means a negative x command.
INSTANTIATE_TEST_SUITE_P(
    Cases, SteerTest,
    ::testing::Values(
        SteerCase{"dead_ahead", {0, 0, 1}, {0, 0, 0}},
        SteerCase{"x_on_dead_band_edge", {0.01f, -0.01f, 0.99f}, {0, 0, 0}},
        SteerCase{"x_fine_right", {0.05f, 0, 0.99f}, {0, 4, 0}},
        SteerCase{"x_fine_left", {-0.05f, 0, 0.99f}, {0, -4, 0}},
        SteerCase{"x_on_fine_band_edge_is_coarse", {0.1f, 0, 0.99f}, {0, 30, 5}},
        SteerCase{"x_coarse_left_banks_left", {-0.5f, 0, 0.8f}, {0, -30, -5}},
        SteerCase{"x_small_but_behind_is_coarse", {0.05f, 0, -0.99f}, {0, 30, 5}},
        SteerCase{"x_small_abeam_is_coarse", {-0.05f, 0, 0}, {0, -30, -5}},
        SteerCase{"y_fine_up", {0, 0.05f, 0.99f}, {-4, 0, 0}},
        SteerCase{"y_fine_down", {0, -0.05f, 0.99f}, {4, 0, 0}},
        SteerCase{"y_coarse_up", {0, 0.1f, 0.99f}, {-30, 0, 0}},
        SteerCase{"y_coarse_down", {0, -0.7f, 0.7f}, {30, 0, 0}},
        SteerCase{"y_small_but_behind_is_coarse", {0, 0.05f, -0.99f}, {-30, 0, 0}},
        SteerCase{"both_axes", {0.05f, -0.6f, 0.79f}, {30, 4, 0}},
        SteerCase{"exactly_behind_no_turn", {0, 0, -1}, {0, 0, 0}},
        SteerCase{"behind_inside_dead_band_no_turn", {0.005f, -0.01f, -0.99f}, {0, 0, 0}}));

struct ChaseCase {
  const char* name;
  VECTOR target;  // relative to the chaser, which looks along -z
};
void PrintTo(const ChaseCase& c, std::ostream* os) { *os << c.name; }

class ChaseTest : public UnitsTest, public ::testing::WithParamInterface<ChaseCase> {};

// The steering signs and the AI turn step together must bring the target
// to the nose: a wrong sign anywhere turns the fighter away for good.
TEST_P(ChaseTest, AttackerTurnsOntoItsTarget)
{
  const ChaseCase& c = GetParam();
  unit[1].pos = vec(0, 0, 0);
  unit[2].pos = c.target;
  // With both the commanded and the actual speed at 0 the unit stays at the origin, so the
  // direction to the target changes through turning alone.
  unit[1].speed_soll.z = unit[1].speed_ist.z = 0;  // turn on the spot
  // The run lasts 3000 * 20 = 60000 ms, far less than 1000000, so the time since the last shot
  // stays negative and the gun is not ready.
  unit[1].shotdelay = chrono + 1000000;           // and hold fire
  for (int pass = 0; pass < 3000; pass++) {
    chrono += 20;
    proceed_units();
  }
  VECTOR h;
  // The heading is worked out afresh from the final attitude. The limit of 0.02 is twice the dead
  // band of 0.01, which leaves room for a turn that runs on a little after the command drops to 0.
  get_heading(&unit[1].m, &unit[1].pos, &unit[2].pos, &h);
  EXPECT_GT(h.z, 0.99f);
  EXPECT_LE(fabsf(h.x), 0.02f);
  EXPECT_LE(fabsf(h.y), 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChaseTest,
                         ::testing::Values(ChaseCase{"right", {60, 0, -100}},
                                           ChaseCase{"left_low", {-60, -30, -100}},
                                           ChaseCase{"up", {0, 80, -100}},
                                           ChaseCase{"behind_off_axis", {30, 20, 100}}));

// Straight behind, x and y are both 0 and so inside the dead band, and no turn starts. The unit
// flies on along -z: 50 passes of 0.02 s at speed 50 make 50 units, from -100 to -150.
TEST_F(UnitsTest, TargetExactlyBehindGetsNoTurnAndFliesAway)
{
  unit[2].pos = vec(0, 0, 200);  // behind unit 1 at (0, 0, -100)
  unit[1].speed_soll.z = unit[1].speed_ist.z = 50;
  for (int pass = 0; pass < 50; pass++) {
    chrono += 20;
    proceed_units();
  }
  EXPECT_FLOAT_EQ(unit[1].wink_ist.x, 0);
  EXPECT_FLOAT_EQ(unit[1].wink_ist.y, 0);
  EXPECT_NEAR(unit[1].pos.z, -100 - 50 * 0.02f * 50, 1e-2f);
  EXPECT_EQ(active_shots(), 0);
}

// --------------------------------------------------------------- firing

struct FireCase {
  const char* name;
  VECTOR h;
  // Must be more than 400 for a shot; exactly 400 is still too early.
  int since_last;  // chrono - shotdelay
  bool fires;
};
void PrintTo(const FireCase& c, std::ostream* os) { *os << c.name; }

class FireTest : public UnitsTest, public ::testing::WithParamInterface<FireCase> {};

TEST_P(FireTest, FiresOnlyInsideTheConeAndAfter400ms)
{
  const FireCase& c = GetParam();
  VECTOR h = c.h;
  // Turns the wanted waiting time into a time stamp: with chrono at 10000 and 401 to go by,
  // shotdelay becomes 9599.
  unit[1].shotdelay = chrono - c.since_last;
  int before = unit[1].shotdelay;
  shoot_at_unit(1, &h);
  EXPECT_EQ(shot[0].active, c.fires);
  // A shot stores the current time and switches the gun from 0 to 1. A refused shot must leave
  // both alone, or the wait would start over and the sides would get out of step.
  EXPECT_EQ(unit[1].shotdelay, c.fires ? chrono : before);
  EXPECT_EQ(unit[1].gun, c.fires ? 1 : 0);
}

// The cone is a square, with x and y tested separately against 0.15. The corner at 0.149 on both
// axes fires although it is about 0.21 from the centre, which a round cone of 0.15 would refuse.
// The edge itself is outside, and z must be above 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FireTest,
    ::testing::Values(FireCase{"dead_ahead_ready", {0, 0, 1}, 401, true},
                      FireCase{"inside_corner", {0.149f, -0.149f, 0.97f}, 5000, true},
                      FireCase{"x_on_cone_edge", {0.15f, 0, 0.98f}, 5000, false},
                      FireCase{"y_on_cone_edge", {0, -0.15f, 0.98f}, 5000, false},
                      FireCase{"wide", {0.5f, 0, 0.8f}, 5000, false},
                      FireCase{"behind", {0, 0, -1}, 5000, false},
                      FireCase{"abeam_centre", {0, 0, 0}, 5000, false},
                      FireCase{"exactly_400ms", {0, 0, 1}, 400, false},
                      FireCase{"just_fired", {0, 0, 1}, 0, false}));

TEST_F(UnitsTest, GunsAlternateLeftFirstFromTheEmitters)
{
  VECTOR h = vec(0, 0, 1);
  get_rotation_matrix_f(&unit[1].m, 0, 64, 0);  // turned: emitters not on the axes
  unit[1].pos = vec(10, 20, 30);
  unit[1].speed_ist.z = 40;
  unit[1].shotdelay = 0;

  MATRIX_f lm, rm;
  get_object_matrix(1, model[0].lemit, &lm);
  get_object_matrix(1, model[0].remit, &rm);
  // The emitters are 4 apart, so the two sides can be told apart in the checks below; if they
  // coincided, a wrong order of guns would pass.
  ASSERT_GT(fabsf(lm.t[0] - rm.t[0]) + fabsf(lm.t[2] - rm.t[2]), 3.0f);

  // The wait counts from the last shot fired, not from the last attempt. 10200 is 200 ms after the
  // first shot and refused; 10401 is 401 ms after it and fires; 10801 is 400 ms after that and
  // refused; 10802 and 11203 each come 401 ms after a shot and fire.
  const int times[] = {10000, 10200, 10401, 10801, 10802, 11203};
  const int expect_shots[] = {1, 1, 2, 2, 3, 4};
  for (int k = 0; k < 6; k++) {
    chrono = times[k];
    shoot_at_unit(1, &h);
    EXPECT_EQ(active_shots(), expect_shots[k]) << "at " << times[k];
  }
  // Left, right, left, right.
  const MATRIX_f* side[4] = {&lm, &rm, &lm, &rm};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(shot[i].pos.x, side[i]->t[0], EPS) << "shot " << i;
    EXPECT_NEAR(shot[i].pos.y, side[i]->t[1], EPS) << "shot " << i;
    EXPECT_NEAR(shot[i].pos.z, side[i]->t[2], EPS) << "shot " << i;
    EXPECT_EQ(shot[i].property, 1);
    EXPECT_EQ(shot[i].type, LASER);
    // The firer's own speed of 40 plus 300.
    EXPECT_FLOAT_EQ(shot[i].speed, 340);
  }
}

TEST_F(UnitsTest, LeftoverGunValueStillAlternates)
{
  VECTOR h = vec(0, 0, 1);
  // The toggle has to treat a non-zero value as the right gun's turn and go back to 0. A toggle by
  // 1 - gun would turn 2 into -1 and never reach 0 and 1.
  unit[1].gun = 2;  // left by an earlier occupant of the slot
  chrono = 1000;
  shoot_at_unit(1, &h);
  EXPECT_EQ(unit[1].gun, 0);
  chrono = 1401;
  shoot_at_unit(1, &h);
  EXPECT_EQ(unit[1].gun, 1);
}

TEST_F(UnitsTest, ShotRecordsRecoilOfTheFiringGunAndReturnOfTheOther)
{
  VECTOR h = vec(0, 0, 1);
  shoot_at_unit(1, &h);  // left
  // One shot records two movements: the firing gun goes to -1 at speed 200, and the other returns
  // to 0 at the slow speed of 1.
  ASSERT_EQ(movements_anz, 2);
  EXPECT_EQ(movements[0].u, 1);
  EXPECT_EQ(movements[0].o, model[0].lgun);
  EXPECT_EQ(movements[0].axis, Z_AXIS);
  EXPECT_FLOAT_EQ(movements[0].trans, -1);
  EXPECT_FLOAT_EQ(movements[0].speed, 200);
  EXPECT_EQ(movements[0].t, chrono);
  EXPECT_EQ(movements[1].o, model[0].rgun);
  EXPECT_FLOAT_EQ(movements[1].trans, 0);
  EXPECT_FLOAT_EQ(movements[1].speed, 1);

  // The next (right) shot reuses both entries.
  chrono += 401;
  // Each gun keeps its entry and just gets a new goal, so steady fire does not make the list grow.
  shoot_at_unit(1, &h);
  ASSERT_EQ(movements_anz, 2);
  EXPECT_EQ(movements[0].o, model[0].lgun);
  EXPECT_FLOAT_EQ(movements[0].trans, 0);
  EXPECT_EQ(movements[1].o, model[0].rgun);
  EXPECT_FLOAT_EQ(movements[1].trans, -1);

  // And the gun does move back.
  fmult = 0.001f;
  proceed_movements();
  // 200 * 0.001 s = 0.2 towards -1. The gun part sits at z = 0 in the model, so its frame shows
  // the recoil directly.
  EXPECT_FLOAT_EQ(unit[1].om[model[0].rgun].t[2], -0.2f);
}

TEST_F(UnitsTest, ModelWithoutGunPartsRecordsNoRecoil)
{
  // The shot comes from the emitters, which model 1 has, so it must appear even though there is no
  // gun to move.
  add_unit(3, UNIT_FIGHTER, AI_ATTACKING, 1, vec(0, 0, -50));
  VECTOR h = vec(0, 0, 1);
  shoot_at_unit(3, &h);
  EXPECT_TRUE(shot[0].active);
  EXPECT_EQ(movements_anz, 0);
}

// ------------------------------------------------- shield and hit flash

struct ShieldCase {
  const char* name;
  float start, fmult, expected;
};
void PrintTo(const ShieldCase& c, std::ostream* os) { *os << c.name; }

class ShieldTest : public UnitsTest, public ::testing::WithParamInterface<ShieldCase> {};

TEST_P(ShieldTest, AttackerRechargesOnePerSecondUpTo100)
{
  const ShieldCase& c = GetParam();
  unit[1].shield = c.start;
  unit[2].pos = vec(500, 0, 0);  // far outside the cone: no shot
  // fmult is the seconds that pass, so 50 with an fmult of 2 gives 52, while 99.5 with 1 would be
  // 100.5 and stops at 100.
  fmult = c.fmult;
  proceed_units();
  EXPECT_FLOAT_EQ(unit[1].shield, c.expected);
  EXPECT_EQ(active_shots(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShieldTest,
                         ::testing::Values(ShieldCase{"one_per_second", 50, 2, 52},
                                           ShieldCase{"capped", 99.5f, 1, 100},
                                           ShieldCase{"full_stays_full", 100, 5, 100},
                                           ShieldCase{"long_pass_capped", 0, 500, 100}));

TEST_F(UnitsTest, ShieldOfOtherStatusesAndOfThePlayerIsNotRecharged)
{
  unit[0].shield = 50;
  // As AI_DUMBFIRE the same fighter takes no part in the recharge: it depends on the status, not
  // on the unit type.
  unit[1].status = AI_DUMBFIRE;
  unit[1].shield = 50;
  fmult = 2;
  proceed_units();
  EXPECT_FLOAT_EQ(unit[0].shield, 50);
  EXPECT_FLOAT_EQ(unit[1].shield, 50);
}

struct FlashCase {
  const char* name;
  // justhit is the time of the hit in milliseconds, and 0 means no flash is running.
  int justhit, now, expected;
};
void PrintTo(const FlashCase& c, std::ostream* os) { *os << c.name; }

class FlashTest : public UnitsTest, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(FlashTest, HitFlashClearedAfterMoreThan100ms)
{
  const FlashCase& c = GetParam();
  chrono = c.now;
  unit[2].justhit = c.justhit;
  proceed_units();
  EXPECT_EQ(unit[2].justhit, c.expected);
}

// The flash goes when more than 100 ms have passed: 5100 - 5000 = 100 keeps it, 5101 clears it.
INSTANTIATE_TEST_SUITE_P(Cases, FlashTest,
                         ::testing::Values(FlashCase{"fresh", 5000, 5050, 5000},
                                           FlashCase{"exactly_100", 5000, 5100, 5000},
                                           FlashCase{"after_101", 5000, 5101, 0},
                                           FlashCase{"none", 0, 5101, 0}));

// ------------------------------------------------------------- missiles

TEST_F(UnitsTest, MissileEndsOnFirstPassAfter5500msWithoutExplosion)
{
  add_unit(5, UNIT_MISSILE, AI_DUMBFIRE, 2, vec(0, 0, -20));
  unit[5].vulnerable = true;
  unit[5].t = 1000;
  unit[0].target = 5;
  make_AL();

  // 6500 - 1000 is exactly 5500 and the missile stays; one millisecond later it goes.
  chrono = 6500;
  proceed_units();
  EXPECT_TRUE(unit[5].active);

  chrono = 6501;
  proceed_units();
  EXPECT_FALSE(unit[5].active);
  EXPECT_EQ(unit[5].om, nullptr);
  EXPECT_EQ(unit[0].target, 0);  // the player's target is gone
  for (int i = 0; i < MAX_EXPLOSIONS; i++)
    EXPECT_FALSE(explosion[i].active);
  // No replacement enemy either: that is for destroyed units only.
  for (int u = 6; u < MAX_UNITS; u++)
    EXPECT_FALSE(unit[u].active);
}

TEST_F(UnitsTest, StraightMissileNeverTurnsHomingMissileDoes)
{
  add_unit(5, UNIT_MISSILE, AI_DUMBFIRE, 2, vec(0, 0, 0));
  add_unit(6, UNIT_MISSILE, AI_ATTACKING, 2, vec(0, 0, 0));
  for (short u = 5; u <= 6; u++) {
    // Launched now, both missiles live through the run, as 100 passes of 20 ms are 2000 of their
    // 5500 ms.
    unit[u].t = chrono;
    unit[u].target = 2;
    // These rates would turn a missile if the pass applied them. The straight one must ignore
    // them, so it covers 100 * 0.02 * 100 = 200 units along -z.
    unit[u].wink_ist = vec(40, -40, 10);  // left over by the slot's last occupant
    unit[u].wink_soll = vec(40, -40, 10);
    unit[u].speed_soll.z = unit[u].speed_ist.z = 100;
  }
  unit[2].pos = vec(300, 0, -300);
  make_AL();
  for (int pass = 0; pass < 100; pass++) {
    chrono += 20;
    proceed_units();
  }
  // Straight on along -z, untouched attitude.
  EXPECT_FLOAT_EQ(unit[5].m.v[2][2], 1);
  EXPECT_NEAR(unit[5].pos.z, -200, 1e-2f);
  EXPECT_NEAR(unit[5].pos.x, 0, EPS);
  // The homing one swung toward the target on the right.
  EXPECT_GT(unit[6].pos.x, 10);
}

// ----------------------------------------------------- objects and the list

TEST_F(UnitsTest, SpinningObjectTurnsPerPassAndNeverMoves)
{
  unit[2].status = AI_SELFROTATE;
  get_y_rotate_matrix_f(&unit[2].selfrotate, 1);
  unit[2].speed_soll.z = unit[2].speed_ist.z = 50;
  // The spin is one step per pass whatever the pass length, so two very different lengths still
  // add up to a turn of 2. The speed of 50 is there to be ignored: it would carry the object about
  // 25 units.
  const float passes[] = {0.001f, 0.5f};
  for (float f : passes) {
    fmult = f;
    proceed_units();
  }
  MATRIX_f expect;
  get_y_rotate_matrix_f(&expect, 2);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      EXPECT_NEAR(unit[2].m.v[i][j], expect.v[i][j], EPS);
  EXPECT_FLOAT_EQ(unit[2].pos.z, -300);
}

TEST_F(UnitsTest, UnitKilledEarlierInThePassIsSkipped)
{
  // Killed by the collision check of this pass: inactive, frames gone, but
  // still on the list built in the previous pass.
  unit[1].shotdelay = 0;
  unit[1].speed_ist.z = unit[1].speed_soll.z = 50;
  unit[1].active = false;
  free(unit[1].om);
  unit[1].om = NULL;
  add_unit(5, UNIT_MISSILE, AI_DUMBFIRE, 2, vec(0, 0, -20));
  unit[5].t = 0;  // long expired
  unit[5].active = false;
  free(unit[5].om);
  unit[5].om = NULL;
  make_AL();
  // Appended after make_AL, the two slots stand on the list while inactive, as they do when a unit
  // dies in mid-pass. With their frames gone, the pass must check active before it touches them.
  // Unit 1 would otherwise move 50 * 0.02 = 1 unit and fire, and unit 5 would be ended again.
  AL.u.i[AL.u.anz++] = 1;
  AL.u.i[AL.u.anz++] = 5;

  proceed_units();
  EXPECT_EQ(active_shots(), 0);
  EXPECT_FLOAT_EQ(unit[1].pos.z, -100);
  EXPECT_FLOAT_EQ(unit[1].wink_soll.y, 0);
  EXPECT_FLOAT_EQ(unit[5].pos.z, -20);
  EXPECT_EQ(movements_anz, 0);
}

// ------------------------------------------------------------- the player

TEST_F(UnitsTest, PlayerEntryRunsThePlayerStepNeverTheAi)
{
  // An enemy dead ahead of the player, inside the cone, gun ready.
  unit[0].target = 1;
  unit[0].shield = 50;
  unit[0].shotdelay = 0;
  // The command and the actual rate are equal, so the turn in this pass is simply 90 * 0.1 = 9,
  // the angle used for r below.
  unit[0].wink_soll = unit[0].wink_ist = vec(0, 90, 0);
  unit[0].speed_soll.z = unit[0].speed_ist.z = 10;
  unit[1].status = AI_DUMBFIRE;  // the enemy itself holds fire
  fmult = 0.1f;
  proceed_units();

  // Not the AI: no shot, no recharge, the command left as the player set it.
  EXPECT_EQ(active_shots(), 0);
  EXPECT_FLOAT_EQ(unit[0].shield, 50);
  EXPECT_FLOAT_EQ(unit[0].wink_soll.y, 90);
  EXPECT_EQ(movements_anz, 0);

  // The player step: camera turned by R, the ship's attitude its transpose.
  MATRIX_f r;
  get_rotation_matrix_f(&r, 0, 9, 0);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      EXPECT_NEAR(camera.m.v[i][j], r.v[i][j], EPS);
      // The indices are swapped because the ship's matrix is the transpose of the camera's.
      EXPECT_NEAR(unit[0].m.v[i][j], r.v[j][i], EPS);
    }
  // Then the translation step along the new nose: the turn drag took 1.35,
  // the speed ramp (3 in this pass) gave it back.
  float speed = 10;
  EXPECT_FLOAT_EQ(unit[0].speed_ist.z, speed);
  // The nose is the negative third row of the ship's matrix. Using the matrix after the turn
  // checks that turning comes before moving; the step is 10 * 0.1 = 1 unit long.
  EXPECT_NEAR(unit[0].pos.x, -unit[0].m.v[2][0] * speed * 0.1f, EPS);
  EXPECT_NEAR(unit[0].pos.z, -unit[0].m.v[2][2] * speed * 0.1f, EPS);
}

// ------------------------------------------------------- the real world

TEST(UnitsRealWorld, TenSecondsOfCombatKeepAttitudesOrthonormalAndShotsAtEmitters)
{
  // This test has no fixture, so it clears the world itself and frees the frames itself at the
  // end.
  clear_world();
  ASSERT_TRUE(load_real_world()) << "the generated models are not in the data directory";
  make_AL();
  chrono = 1000;
  fmult = 0.02f;
  int fired_from_emitter = 0;
  for (int pass = 0; pass < 500; pass++) {
    chrono += 20;
    int before[MAX_SHOTS];
    for (int s = 0; s < MAX_SHOTS; s++)
      before[s] = shot[s].active;
    // Shots move before units fire, so a new shot is still at its starting point when it is
    // compared below. make_AL follows the steps so that new units and shots are listed for the
    // next pass.
    proceed_shot();
    proceed_units();
    proceed_movements();
    make_AL();
    get_headings();
    for (int s = 0; s < MAX_SHOTS; s++) {
      if (!shot[s].active || before[s])
        continue;
      short u = shot[s].property;
      MATRIX_f lm, rm;
      get_object_matrix(u, model[unit[u].model].lemit, &lm);
      get_object_matrix(u, model[unit[u].model].remit, &rm);
      // The firer moved after firing: compare with its last step in hand.
      float d = unit[u].speed_ist.z * fmult + 1e-3f;
      float dl = fabsf(shot[s].pos.x - lm.t[0]) + fabsf(shot[s].pos.y - lm.t[1]) +
                 fabsf(shot[s].pos.z - lm.t[2]);
      float dr = fabsf(shot[s].pos.x - rm.t[0]) + fabsf(shot[s].pos.y - rm.t[1]) +
                 fabsf(shot[s].pos.z - rm.t[2]);
      // The distances add up three axis differences, and for a step of length d that sum can reach
      // about 1.73 * d, hence the factor 2. At speed 50 the step is 1 and the limit about 2.
      EXPECT_LE(fminf(dl, dr), 2 * d + 1e-2f) << "shot " << s << " of unit " << u;
      fired_from_emitter++;
    }
  }
  for (int k = 0; k < AL.u.anz; k++) {
    short u = AL.u.i[k];
    const MATRIX_f& m = unit[u].m;
    for (int i = 0; i < 3; i++) {
      float len = sqrtf(m.v[i][0] * m.v[i][0] + m.v[i][1] * m.v[i][1] + m.v[i][2] * m.v[i][2]);
      // Repeated float multiplications would slowly stretch or shrink the rows; after 500 passes
      // their length must still be 1 to within a thousandth.
      EXPECT_NEAR(len, 1.0f, 1e-3f) << "unit " << u << " row " << i;
      // The attitude matrix carries no translation; the position is kept in pos alone.
      EXPECT_FLOAT_EQ(m.t[i], 0.0f);
    }
    EXPECT_TRUE(isfinite(unit[u].pos.x) && isfinite(unit[u].pos.y) && isfinite(unit[u].pos.z));
    EXPECT_TRUE(isfinite(unit[u].heading.x) && isfinite(unit[u].heading.z));
  }
  // The enemies close in on the player and the wingman on unit 1.
  EXPECT_GT(fired_from_emitter, 0);
  for (int u = 0; u < MAX_UNITS; u++) {
    free(unit[u].om);
    unit[u].om = NULL;
  }
}

}  // namespace
