// Shots, missiles, target selection and the lead point.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "variablen.h"
#include "lists.h"
#include "motion.h"
#include "weapons.h"
#include "testwin.h"
#include "handmade.h"

namespace {

// Checks shots, missile launches, target selection and the lead point against worked numbers, with
// the state in the same global tables the game code uses. The fixture puts the models in place
// before it adds unit 0, because the frame array is sized from the model; unit 0 is then the firer
// and the one who selects. Shots and missiles go into free slots, and proceed_shot reaches shots
// through the list AL, so make_AL has to run between firing and moving. The selection tests fill
// the units and a list, then read back a slot number, where 0 means no target.
const float EPS = 1e-3f;

float dist(VECTOR a, VECTOR b)
{
  return sqrtf((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Model 0: a ship of three parts (hull, two missile mounts).
// Model 4: the missile, two parts (body and engine).
class WeaponsTest : public ::testing::Test {
 protected:
  O3D ship[3];
  O3D missile[2];

  void SetUp() override
  {
    clear_world();
    memset(model, 0, sizeof(model));
    hand_part(&ship[0], "hull", vec(0, 0, 0), 1);
    // The hull leads to part 1, which leads on to part 2. start_missile is given such a part
    // number to launch from.
    hand_part(&ship[1], "mounting01", vec(-3, -1, -2), 0, 2);
    hand_part(&ship[2], "mounting02", vec(3, -1, -2));
    hand_model(0, ship, 3);
    model[0].mounting01 = 1;
    model[0].mounting02 = 2;

    hand_part(&missile[0], "body", vec(0, 0, 1), 1);
    // The engine hangs below the body, so its frame adds both offsets: 1 + 2 = 3 along z. The
    // missile test relies on this sum.
    hand_part(&missile[1], "engine", vec(0, 0, 2));
    hand_model(4, missile, 2);
    model[4].engine = 1;

    add_unit(0, vec(0, 0, 0));
    chrono = 5000;
    fmult = 0.01f;
  }

  void TearDown() override
  {
    for (int u = 0; u < MAX_UNITS; u++) {
      free(unit[u].om);
      unit[u].om = NULL;
    }
    // The table outlives the fixture whose parts it was built from, so it is emptied before they
    // go away.
    memset(model, 0, sizeof(model));
  }

  // Works for model 0 alone. Old frames are released first, so a slot may be filled twice; its om
  // must be NULL or come from malloc. Fields not set here, such as party and target, keep their
  // values.
  void add_unit(short u, VECTOR pos)
  {
    unit[u].active = true;
    unit[u].model = 0;
    unit[u].pos = pos;
    unit[u].m = identity_matrix_f;
    free(unit[u].om);
    unit[u].om = (MATRIX_f*)malloc(sizeof(MATRIX_f) * model[0].obj_anz);
    for (int o = 0; o < model[0].obj_anz; o++)
      unit[u].om[o] = identity_matrix_f;
    calc_objects(u, 0, &null);
  }
};

// ----------------------------------------------------------------- shots

TEST_F(WeaponsTest, ShotTakesLowestFreeSlotWithFirersAttitude)
{
  // With 0, 1 and 3 taken, slot 2 is the lowest free one, and 4 must stay empty.
  shot[0].active = shot[1].active = shot[3].active = true;
  get_rotation_matrix_f(&unit[0].m, 10, 20, 30);
  unit[0].pos = vec(1, 2, 3);
  MATRIX_f emitter;
  // The emitter gives the position and the firer gives the direction. The two attitudes differ
  // here so that a mix-up is noticed.
  get_rotation_matrix_f(&emitter, 90, 0, 0);  // not the firer's attitude
  emitter.t[0] = 7;
  emitter.t[1] = 8;
  emitter.t[2] = 9;
  start_shot(&emitter, 0, 25, LASER);

  ASSERT_TRUE(shot[2].active);
  EXPECT_FALSE(shot[4].active);
  EXPECT_FLOAT_EQ(shot[2].pos.x, 7);
  EXPECT_FLOAT_EQ(shot[2].pos.y, 8);
  EXPECT_FLOAT_EQ(shot[2].pos.z, 9);
  EXPECT_EQ(memcmp(&shot[2].m, &unit[0].m, sizeof(MATRIX_f)), 0);
  // 25 from the firer plus 300.
  EXPECT_FLOAT_EQ(shot[2].speed, 325);
  EXPECT_EQ(shot[2].t, 5000);
  EXPECT_EQ(shot[2].property, 0);
  EXPECT_EQ(shot[2].type, LASER);
}

TEST_F(WeaponsTest, FullShotTableFiresNothing)
{
  // The time and position mark each slot, so a shot that overwrote one would change its values.
  for (int i = 0; i < MAX_SHOTS; i++) {
    shot[i].active = true;
    shot[i].t = 1234;
    shot[i].pos = vec(i, 0, 0);
  }
  MATRIX_f emitter = identity_matrix_f;
  emitter.t[0] = -50;
  start_shot(&emitter, 0, 0, LASER);
  for (int i = 0; i < MAX_SHOTS; i++) {
    EXPECT_EQ(shot[i].t, 1234);
    EXPECT_FLOAT_EQ(shot[i].pos.x, i);
  }

  // Once one expires, the next shot takes its slot.
  shot[77].active = false;
  start_shot(&emitter, 0, 0, LASER);
  EXPECT_TRUE(shot[77].active);
  EXPECT_FLOAT_EQ(shot[77].pos.x, -50);
}

struct RangeCase {
  const char* name;
  float firer_speed;
  float range;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class ShotRangeTest : public WeaponsTest, public ::testing::WithParamInterface<RangeCase> {};

// The range follows from speed and life: 300 * 3.5 = 1050 from rest, and (90 + 300) * 3.5 = 1365
// at speed 90. Passes of 10 ms match the fixture's fmult of 0.01.
TEST_P(ShotRangeTest, ShotFliesFirerSpeedPlus300ForThreeAndAHalfSeconds)
{
  const RangeCase& c = GetParam();
  get_rotation_matrix_f(&unit[0].m, 30, -50, 0);
  MATRIX_f emitter = identity_matrix_f;
  chrono = 0;
  start_shot(&emitter, 0, c.firer_speed, LASER);
  VECTOR start = shot[0].pos;
  // Straight ahead of the firer.
  VECTOR ahead = vec(-unit[0].m.v[2][0], -unit[0].m.v[2][1], -unit[0].m.v[2][2]);

  float reached = 0;
  int gone_at = -1;
  // The limit of 400 passes, or 4000 ms, ends the loop even if the shot never expires; gone_at
  // then stays -1 and the last check fails.
  for (int pass = 0; pass < 400 && gone_at < 0; pass++) {
    make_AL();
    chrono += 10;
    proceed_shot();
    if (shot[0].active) {
      reached = dist(start, shot[0].pos);
      // The part of the path along the nose must equal the full distance, which means the shot did
      // not drift sideways.
      float along = (shot[0].pos.x - start.x) * ahead.x + (shot[0].pos.y - start.y) * ahead.y +
                    (shot[0].pos.z - start.z) * ahead.z;
      EXPECT_NEAR(along, reached, 1e-2f);
    } else {
      gone_at = chrono;
    }
  }
  EXPECT_NEAR(reached, c.range, 0.5f);
  // At 3500 ms the shot is still flying, so it makes 350 full steps before the next pass removes
  // it.
  EXPECT_EQ(gone_at, 3510);  // the first pass more than 3500 ms after firing
}

INSTANTIATE_TEST_SUITE_P(Cases, ShotRangeTest,
                         ::testing::Values(RangeCase{"at_rest_1050", 0, 1050},
                                           RangeCase{"at_90_1365", 90, 1365}));

TEST_F(WeaponsTest, ShotRemovedEarlierInThePassIsNotMoved)
{
  MATRIX_f emitter = identity_matrix_f;
  start_shot(&emitter, 0, 0, LASER);
  make_AL();
  // The shot stays on the list but is no longer active. If the pass did not look at the flag, it
  // would move 300 * 0.01 = 3 units.
  shot[0].active = false;  // hit something in this pass's collision check
  proceed_shot();
  EXPECT_FLOAT_EQ(shot[0].pos.z, 0);
}

// -------------------------------------------------------------- missiles

TEST_F(WeaponsTest, MissileTakesLowestFreeSlotAndReleasesItsOldFrames)
{
  for (short u = 1; u < 7; u++)
    add_unit(u, vec(u, 0, 0));
  // Slot 4 is free but still holds its last occupant's frames.
  unit[4].active = false;
  unit[6].active = false;
  unit[4].wink_ist = vec(11, 12, 13);  // kept, like every field not set

  get_y_rotate_matrix_f(&unit[0].m, 64);
  unit[0].pos = vec(100, 0, 0);
  unit[0].party = PARTY_PLAYER;
  unit[0].speed_ist.z = 40;
  MATRIX_f mount;
  // Read before the launch as the expected place; the ship's attitude and position must be set by
  // then.
  get_object_matrix(0, 2, &mount);

  start_missile(0, 2, 3, AI_ATTACKING);

  // The keyword struct is needed because the array named unit hides the type of the same name.
  struct unit& n = unit[4];
  ASSERT_TRUE(n.active);
  EXPECT_FALSE(unit[6].active);
  EXPECT_EQ(n.type, UNIT_MISSILE);
  EXPECT_EQ(n.status, AI_ATTACKING);
  EXPECT_EQ(n.property, 0);
  EXPECT_EQ(n.model, MODEL_MISSILE);
  EXPECT_EQ(n.party, PARTY_PLAYER);
  EXPECT_EQ(n.target, 3);
  EXPECT_TRUE(n.vulnerable);
  EXPECT_FLOAT_EQ(n.hull, 100);
  EXPECT_FLOAT_EQ(n.shield, 0);
  EXPECT_EQ(n.t, 5000);
  EXPECT_FLOAT_EQ(n.speed_ist.z, 100);
  EXPECT_FLOAT_EQ(n.speed_soll.z, 200);
  EXPECT_NEAR(n.pos.x, mount.t[0], 1e-5f);
  EXPECT_NEAR(n.pos.y, mount.t[1], 1e-5f);
  EXPECT_NEAR(n.pos.z, mount.t[2], 1e-5f);
  // The mount at (3, -1, -2) of a ship turned a quarter about y.
  EXPECT_NEAR(n.pos.x, 102, 1e-5f);
  EXPECT_NEAR(n.pos.z, 3, 1e-5f);
  EXPECT_EQ(memcmp(&n.m, &unit[0].m, sizeof(MATRIX_f)), 0);
  EXPECT_FLOAT_EQ(n.wink_ist.x, 11);
  // Fresh frames for the missile model (the old array is released: the
  // sanitizer build reports it otherwise).
  ASSERT_NE(n.om, nullptr);
  EXPECT_FLOAT_EQ(n.om[0].t[2], 1);
  EXPECT_FLOAT_EQ(n.om[1].t[2], 3);
}

TEST_F(WeaponsTest, MissileWithNoFreeSlotLaunchesNothing)
{
  // Together with unit 0 from the fixture this fills the table to the last slot.
  for (short u = 1; u < MAX_UNITS; u++) {
    add_unit(u, vec(u, 0, 0));
    unit[u].type = UNIT_FIGHTER;
    unit[u].t = 42;
  }
  MATRIX_f* frames[MAX_UNITS];
  for (int u = 0; u < MAX_UNITS; u++)
    frames[u] = unit[u].om;

  start_missile(0, 1, 5, AI_DUMBFIRE);

  for (int u = 0; u < MAX_UNITS; u++) {
    EXPECT_EQ(unit[u].type, UNIT_FIGHTER) << u;
    EXPECT_EQ(unit[u].om, frames[u]) << u;
    EXPECT_EQ(unit[u].model, 0) << u;
  }
  EXPECT_EQ(unit[31].t, 42);
}

// ------------------------------------------------------ next / previous

struct CycleCase {
  const char* name;
  std::vector<int> active;  // besides the player
  // The target before the call; 0 is none, and it may also be a free slot or out of range.
  int start;
  bool next;
  int expected;
};
void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

class CycleTest : public WeaponsTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(CycleTest, CyclesOverActiveSlotsAndAlwaysEnds)
{
  const CycleCase& c = GetParam();
  for (int u : c.active)
    add_unit((short)u, vec(0, 0, 0));
  unit[0].target = c.start;
  if (c.next)
    get_next_target(0);
  else
    get_previous_target(0);
  EXPECT_EQ(unit[0].target, c.expected);
}

// The search goes round the slots above 0, since slot 0 is the player. From 31 the next step wraps
// to 1 and finds 3; from 0 the previous one starts at 31. With 9 as the single other unit, a full
// round comes back to 9. With no other unit the result is 0, which also clears an old target, and
// the search must still come to an end.
INSTANTIATE_TEST_SUITE_P(
    Cases, CycleTest,
    ::testing::Values(CycleCase{"next_from_none_starts_at_1", {3, 7, 31}, 0, true, 3},
                      CycleCase{"next_takes_slot_1", {1, 7}, 0, true, 1},
                      CycleCase{"next_skips_free_slots", {3, 7, 31}, 3, true, 7},
                      CycleCase{"next_from_31_wraps", {3, 7, 31}, 31, true, 3},
                      CycleCase{"next_from_last_wraps", {3, 7}, 7, true, 3},
                      CycleCase{"next_single_other_unit", {9}, 9, true, 9},
                      CycleCase{"next_from_bad_value_wraps", {3, 7}, 500, true, 3},
                      CycleCase{"prev_from_none_starts_at_31", {3, 7, 31}, 0, false, 31},
                      CycleCase{"prev_from_none_without_31", {3, 7}, 0, false, 7},
                      CycleCase{"prev_from_1_wraps", {1, 7, 20}, 1, false, 20},
                      CycleCase{"prev_skips_free_slots", {3, 7, 31}, 31, false, 7},
                      CycleCase{"next_only_player_gives_none", {}, 0, true, 0},
                      CycleCase{"next_only_player_clears_stale", {}, 12, true, 0},
                      CycleCase{"prev_only_player_gives_none", {}, 0, false, 0},
                      CycleCase{"prev_only_player_clears_stale", {}, 5, false, 0}));

// --------------------------------------------------------- nearest enemy

struct EnemyCase {
  const char* name;
  // slot, party, distance along x from the player; killed = inactive but listed
  struct Entry {
    int slot, party;
    // The sign just picks the side; -50 is nearer than 80.
    float d;
    bool killed;
  };
  std::vector<Entry> units;
  int expected;
};
void PrintTo(const EnemyCase& c, std::ostream* os) { *os << c.name; }

class EnemyTest : public WeaponsTest, public ::testing::WithParamInterface<EnemyCase> {};

TEST_P(EnemyTest, NearestActiveEnemy)
{
  const EnemyCase& c = GetParam();
  for (const auto& e : c.units) {
    add_unit((short)e.slot, vec(e.d, 0, 0));
    unit[e.slot].party = (short)e.party;
  }
  unit[0].pos = vec(0, 0, 0);
  // The list is built while the units are still active, and the kills follow, so the search meets
  // inactive entries and has to skip them.
  make_AL();
  for (const auto& e : c.units)
    if (e.killed)
      unit[e.slot].active = false;
  EXPECT_EQ(get_nearest_enemy_target(0), c.expected);
}

// Party 1 is the enemy of the player; 0 and 2 are not. The last row has an enemy at distance 0,
// which is a valid nearest unit and must not be mistaken for nothing found. On a tie the unit met
// first stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnemyTest,
    ::testing::Values(
        EnemyCase{"none_active", {}, 0},
        EnemyCase{"no_enemy_party", {{2, 0, 10, false}, {3, 2, 20, false}}, 0},
        EnemyCase{"nearest_wins", {{2, 1, 300, false}, {5, 1, -50, false}, {9, 1, 80, false}}, 5},
        EnemyCase{"friend_nearer_ignored", {{2, 0, 5, false}, {6, 1, 500, false}}, 6},
        EnemyCase{"tie_goes_to_lower_slot", {{4, 1, 100, false}, {8, 1, -100, false}}, 4},
        EnemyCase{"killed_this_pass_skipped", {{3, 1, 10, true}, {8, 1, 200, false}}, 8},
        EnemyCase{"at_the_player_itself", {{3, 1, 10, false}, {8, 1, 0, false}}, 8}));

// ---------------------------------------------------------- the reticle

struct ReticleCase {
  const char* name;
  std::vector<VECTOR> headings;  // of units 1, 2, ... in that order on RL
  int expected;
};
void PrintTo(const ReticleCase& c, std::ostream* os) { *os << c.name; }

class ReticleTest : public WeaponsTest, public ::testing::WithParamInterface<ReticleCase> {};

TEST_P(ReticleTest, PicksVisibleUnitNearestTheCentre)
{
  const ReticleCase& c = GetParam();
  RL.u.anz = 0;
  for (size_t k = 0; k < c.headings.size(); k++) {
    // Units start at slot 1, because 0 is the player and also the answer for nothing found.
    short u = (short)(k + 1);
    add_unit(u, vec(0, 0, 0));
    // The heading is written directly and is what decides the choice; the units share one
    // position.
    unit[u].heading = c.headings[k];
    RL.u.i[RL.u.anz++] = u;
  }
  EXPECT_EQ(target_unit_near_reticule(), c.expected);
}

// Nearness is the sum of the absolute x and y. In closest_to_centre the sums are 0.4, 0.15 and
// 0.2, so unit 2 wins. A sum must be below 2 to count, so 1.99 is taken and 2 is not, and z must
// be above 0. With equal sums the earlier entry stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReticleTest,
    ::testing::Values(
        ReticleCase{"nothing_visible", {}, 0},
        ReticleCase{"closest_to_centre", {{0.3f, 0.1f, 0.9f}, {-0.05f, 0.1f, 0.99f}, {0.2f, 0, 0.97f}}, 2},
        ReticleCase{"behind_ignored", {{0, 0, -1}, {0.4f, 0.3f, 0.8f}}, 2},
        ReticleCase{"abeam_ignored", {{0.01f, 0, 0}}, 0},
        ReticleCase{"sum_of_2_ignored", {{1.5f, -0.5f, 0.1f}}, 0},
        ReticleCase{"sum_just_below_2_taken", {{1.5f, -0.49f, 0.1f}}, 1},
        ReticleCase{"tie_goes_to_earlier", {{0.1f, 0.1f, 0.9f}, {-0.1f, -0.1f, 0.9f}}, 1}));

// ------------------------------------------------------ time and lead

struct LeadCase {
  const char* name;
  float target_yaw;     // 0: flies along -z; 128: along +z
  VECTOR target_pos;
  float target_speed, player_speed;
  float expected_time;
  VECTOR expected_lead;
};
void PrintTo(const LeadCase& c, std::ostream* os) { *os << c.name; }

class LeadTest : public WeaponsTest, public ::testing::WithParamInterface<LeadCase> {};

TEST_P(LeadTest, TimeToImpactAndLeadPoint)
{
  const LeadCase& c = GetParam();
  add_unit(7, c.target_pos);
  get_y_rotate_matrix_f(&unit[7].m, c.target_yaw);
  unit[7].speed_ist.z = c.target_speed;
  unit[0].speed_ist.z = c.player_speed;

  float t = time_to_impact(7);
  EXPECT_TRUE(isfinite(t));
  EXPECT_NEAR(t, c.expected_time, 1e-4f);

  // NAN in each component shows whether calc_vorhalt wrote all three, also in the cases where no
  // hit is possible.
  vorhalt = vec(NAN, NAN, NAN);
  calc_vorhalt(7);
  EXPECT_TRUE(isfinite(vorhalt.x) && isfinite(vorhalt.y) && isfinite(vorhalt.z));
  EXPECT_NEAR(vorhalt.x, c.expected_lead.x, EPS);
  EXPECT_NEAR(vorhalt.y, c.expected_lead.y, EPS);
  EXPECT_NEAR(vorhalt.z, c.expected_lead.z, EPS);
}

// Time is distance divided by closing speed: the player's speed plus 300, less the target's speed
// away from the player. Crossing gives 600 / 300 = 2 s, in which the target moves 100 * 2 = 200
// along x. Standing still gives 500 / (200 + 300) = 1 s. A closing speed of 0, as in 50 + 300 -
// 350, or below 0 must give a time of 0 instead of a division, and the lead point is then the
// target's own position.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeadTest,
    ::testing::Values(
        // 700 / (300 + 50) = 2 s; 100 units further along its path to the player.
        LeadCase{"flying_at_the_player", 128, {0, 0, -700}, 50, 0, 2, {0, 0, -600}},
        // 700 / (50 + 300 - 50).
        LeadCase{"flying_away", 0, {0, 0, -700}, 50, 50, 700.0f / 300, {0, 0, -700 - 50 * 700.0f / 300}},
        LeadCase{"crossing", 64, {0, 0, -600}, 100, 0, 2, {200, 0, -600}},
        LeadCase{"standing_still", 0, {300, 0, -400}, 0, 200, 1, {300, 0, -400}},
        // The shot can never catch it: aim at the target itself.
        LeadCase{"outrunning_the_shot", 0, {0, 0, -700}, 400, 0, 0, {0, 0, -700}},
        LeadCase{"exactly_as_fast_as_the_shot", 0, {0, 0, -700}, 350, 50, 0, {0, 0, -700}},
        LeadCase{"at_the_player_itself", 0, {0, 0, 0}, 80, 0, 0, {0, 0, 0}}));

}  // namespace
