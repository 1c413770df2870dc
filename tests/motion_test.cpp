// Kinematics: the ramp, flight along the nose, turning (AI and player forms),
// spinning, headings, the frames of a unit's parts and the gun recoil.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "variablen.h"
#include "motion.h"
#include "testwin.h"
#include "handmade.h"

namespace {

// Checks the motion code against numbers worked out by hand, on a one-part model and a tree of
// four parts. The tests set the global unit, camera and fmult (the length of the pass), run a step
// and compare speeds, attitudes or part frames. An attitude takes world directions into the unit's
// frame, so its transpose takes them back, and the nose is the negative of its row 2. For parts
// the order counts: calc_objects fills the frames that get_object_matrix reads and
// proceed_movements shifts. Recoil requests wait in the movements table until chrono reaches their
// start time.
const float EPS = 1e-4f;

// A tol of 0 asks for an exact match, which the part frame tests can do because their whole-number
// offsets are exact in float.
void expect_matrix_near(const MATRIX_f& a, const MATRIX_f& b, float tol)
{
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++)
      EXPECT_NEAR(a.v[i][j], b.v[i][j], tol) << "v[" << i << "][" << j << "]";
    EXPECT_NEAR(a.t[i], b.t[i], tol) << "t[" << i << "]";
  }
}

// Only v is swapped; t is copied as it is. The result is therefore the inverse of a pure rotation,
// but not of a frame that also has an offset.
MATRIX_f transpose(const MATRIX_f& a)
{
  MATRIX_f r = a;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      r.v[i][j] = a.v[j][i];
  return r;
}

// A world of hand-built models: model 0 has one part, model 1 a small tree.
class MotionTest : public ::testing::Test {
 protected:
  O3D one[1];
  O3D tree[4];

  void SetUp() override
  {
    clear_world();
    memset(model, 0, sizeof(model));

    hand_part(&one[0], "hull", vec(1, 2, 3));
    hand_model(0, one, 1);

    // 0 root -> child 1; 1 -> sibling 2, child 3.
    hand_part(&tree[0], "root", vec(10, 0, 0), 1);
    // The two numbers after the offset are the child and the sibling, in that order: part 1 has
    // child 3 and sibling 2.
    hand_part(&tree[1], "lgun", vec(0, 1, 0), 3, 2);
    hand_part(&tree[2], "rgun", vec(0, 0, 5));
    hand_part(&tree[3], "lemit", vec(0, 0, -2));
    hand_model(1, tree, 4);

    // Turns and spins multiply onto these matrices, so from identity a single turn must give
    // exactly the matrix of that turn.
    for (int u = 0; u < MAX_UNITS; u++) {
      unit[u].m = identity_matrix_f;
      unit[u].selfrotate = identity_matrix_f;
    }
    camera.m = identity_matrix_f;
  }

  // Frees what give_frames allocated. Units without frames hold NULL, which free ignores; a test
  // that frees om itself must also set it to NULL, or it would be freed twice here.
  void TearDown() override
  {
    for (int u = 0; u < MAX_UNITS; u++) {
      free(unit[u].om);
      unit[u].om = NULL;
    }
    // The model table is global and outlives the parts held in this fixture, so it is cleared
    // before one and tree go away.
    memset(model, 0, sizeof(model));
  }

  // Gives unit u the model mdl and n frames, all set to a marker value.
  void give_frames(short u, short mdl, int n)
  {
    unit[u].active = true;
    unit[u].model = mdl;
    // n is independent of the model's number of parts, so a test can ask for a spare frame and see
    // whether it gets written.
    unit[u].om = (MATRIX_f*)malloc(sizeof(MATRIX_f) * n);
    for (int i = 0; i < n; i++) {
      // 777 is far from the offsets the tests expect, so a frame that was never written stands
      // out.
      get_translation_matrix_f(&unit[u].om[i], 777, 777, 777);
    }
  }
};

// ---------------------------------------------------------------- the ramp

struct RampCase {
  const char* name;
  // soll is the commanded value, ist the current one and rate the change per second, so one pass
  // may move ist by rate * fmult at most.
  float soll, ist, rate, fmult, expected;
};
// GoogleTest finds this by its name and argument types and prints the case name in a failure
// message instead of the raw bytes of the struct.
void PrintTo(const RampCase& c, std::ostream* os) { *os << c.name; }


class RampTest : public MotionTest, public ::testing::WithParamInterface<RampCase> {};

TEST_P(RampTest, MovesTowardCommandWithoutPassingIt)
{
  const RampCase& c = GetParam();
  float ist = c.ist;
  fmult = c.fmult;
  accelerate(c.soll, &ist, c.rate);
  EXPECT_FLOAT_EQ(ist, c.expected);
}

// The step is rate * fmult: "up" gives 0 + 30 * 0.1 = 3, while from 9 the same step would reach 12
// and is cut to 10. The case names become test names, so they must be unique within the table and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RampTest,
    ::testing::Values(RampCase{"up", 10, 0, 30, 0.1f, 3},
                      RampCase{"up_overshoot_ends_on_target", 10, 9, 30, 0.1f, 10},
                      RampCase{"down", 0, 10, 30, 0.1f, 7},
                      RampCase{"down_overshoot_ends_on_target", 0, 1, 30, 0.1f, 0},
                      RampCase{"equal_unchanged", 5, 5, 30, 0.1f, 5},
                      RampCase{"long_pass_stops_at_target", 100, 0, 30, 10.0f, 100},
                      RampCase{"long_pass_down_stops_at_target", -90, 90, 180, 10.0f, -90},
                      RampCase{"zero_pass_time_changes_nothing", 10, 0, 30, 0.0f, 0},
                      RampCase{"negative_target", -5, 0, 180, 0.01f, -1.8f}),
    [](const ::testing::TestParamInfo<RampCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------- translation

struct TranslateCase {
  const char* name;
  float yaw, pitch;  // attitude, binary degrees
  float soll, ist, fmult;
  // expected_dist has a sign: it is negative when the unit moves away from the point ahead of its
  // nose.
  float expected_speed, expected_dist;
};
void PrintTo(const TranslateCase& c, std::ostream* os) { *os << c.name; }


class TranslateTest : public MotionTest, public ::testing::WithParamInterface<TranslateCase> {};

// Two checks together fix the direction of the step. Its length must match, and the distance to a
// point far ahead must shrink by the same amount, which happens only if the step goes straight at
// that point. A sideways step of 5 would pass the first check but hardly change the distance to a
// point 5000 away.
TEST_P(TranslateTest, MovesAlongTheNose)
{
  const TranslateCase& c = GetParam();
  get_rotation_matrix_f(&unit[1].m, c.pitch, c.yaw, 0);
  unit[1].pos = vec(5, -7, 11);
  unit[1].speed_soll.z = c.soll;
  unit[1].speed_ist.z = c.ist;
  fmult = c.fmult;

  // A point straight ahead of the unit, where its nose points.
  VECTOR ahead = vec(5 - unit[1].m.v[2][0] * 5000, -7 - unit[1].m.v[2][1] * 5000,
                     11 - unit[1].m.v[2][2] * 5000);
  VECTOR h;
  get_heading(&unit[1].m, &unit[1].pos, &ahead, &h);
  ASSERT_NEAR(h.z, 1.0f, EPS) << "the point is not dead ahead";

  translate_unit(1);

  EXPECT_FLOAT_EQ(unit[1].speed_ist.z, c.expected_speed);
  float dx = unit[1].pos.x - 5, dy = unit[1].pos.y + 7, dz = unit[1].pos.z - 11;
  // The length of a step has no sign, so the sign of the backwards case is left to the check of
  // toward.
  EXPECT_NEAR(sqrtf(dx * dx + dy * dy + dz * dz), fabsf(c.expected_dist), 1e-2f);
  // The whole step went toward (or, backwards, away from) the point ahead.
  float toward = sqrtf((ahead.x - 5) * (ahead.x - 5) + (ahead.y + 7) * (ahead.y + 7) +
                       (ahead.z - 11) * (ahead.z - 11)) -
                 sqrtf((ahead.x - unit[1].pos.x) * (ahead.x - unit[1].pos.x) +
                       (ahead.y - unit[1].pos.y) * (ahead.y - unit[1].pos.y) +
                       (ahead.z - unit[1].pos.z) * (ahead.z - unit[1].pos.z));
  // The tolerance is wider here because toward is the difference of two distances in the
  // thousands, where float keeps fewer decimals.
  EXPECT_NEAR(toward, c.expected_dist, 1e-1f);
}

// The speed is ramped first and the new speed then counts for the whole pass: from 0 at 30 per
// second, half a second gives 15, and 15 * 0.5 = 7.5. Moving with the average speed would give
// 3.75. Slowing from 20 gives 5 in the same way, and a distance of 2.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranslateTest,
    ::testing::Values(TranslateCase{"identity_cruise", 0, 0, 50, 50, 0.1f, 50, 5},
                      TranslateCase{"turned_cruise", 40, -20, 50, 50, 0.1f, 50, 5},
                      TranslateCase{"ramp_up_then_move", 64, 0, 90, 0, 0.5f, 15, 7.5f},
                      TranslateCase{"ramp_down_then_move", 0, 30, 0, 20, 0.5f, 5, 2.5f},
                      TranslateCase{"long_pass_full_distance", 100, 10, 70, 70, 10.0f, 70, 700},
                      TranslateCase{"backwards", 0, 0, -10, -10, 1.0f, -10, -10}),
    [](const ::testing::TestParamInfo<TranslateCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------- turn drag

struct DragCase {
  const char* name;
  float wx, wy, wz;
  float expected_speed;  // from 100 at fmult 0.01
};
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }


class DragTest : public MotionTest, public ::testing::WithParamInterface<DragCase> {};

// Commanded and actual rates are set equal, so no ramp changes them during the pass and the drag
// acts on exactly the rates of the case. Ramping the speed is left to translate_unit, so turn_unit
// changes it by the drag alone.
TEST_P(DragTest, PitchAndYawCostSpeedRollDoesNot)
{
  const DragCase& c = GetParam();
  unit[1].wink_soll = unit[1].wink_ist = vec(c.wx, c.wy, c.wz);
  unit[1].speed_ist.z = 100;
  fmult = 0.01f;
  turn_unit(1, false);
  EXPECT_NEAR(unit[1].speed_ist.z, c.expected_speed, 1e-3f);

  // The player's form bleeds the same speed.
  unit[0].wink_soll = unit[0].wink_ist = vec(c.wx, c.wy, c.wz);
  unit[0].speed_ist.z = 100;
  turn_unit(0, true);
  EXPECT_NEAR(unit[0].speed_ist.z, c.expected_speed, 1e-3f);
}

// The loss is 1.5 within the single pass of 0.01. Pitch 60 and yaw 80 count as sqrt(60 * 60 + 80 *
// 80) = 100, the same as 100 about one axis; if the roll of 37 counted too, the rate would be
// about 107 and the loss larger.
INSTANTIATE_TEST_SUITE_P(
    Cases, DragTest,
    ::testing::Values(DragCase{"roll_is_free", 0, 0, 100, 100},
                      DragCase{"pitch_100_loses_1_5_per_second", 100, 0, 0, 98.5f},
                      DragCase{"yaw_100_loses_1_5_per_second", 0, -100, 0, 98.5f},
                      DragCase{"pitch_and_yaw_add_as_a_vector", 60, 80, 37, 98.5f},
                      DragCase{"no_turn_no_loss", 0, 0, 0, 100}),
    [](const ::testing::TestParamInfo<DragCase>& i) { return std::string(i.param.name); });

// The step is 180 * 0.1 = 18 on each axis. Pitch and yaw are still far from 100 and -100, but the
// roll is commanded to 1 and must stop there instead of reaching 18.
TEST_F(MotionTest, TurnRatesRampAt180)
{
  unit[1].wink_soll = vec(100, -100, 1);
  unit[1].wink_ist = vec(0, 0, 0);
  fmult = 0.1f;
  turn_unit(1, false);
  EXPECT_FLOAT_EQ(unit[1].wink_ist.x, 18);
  EXPECT_FLOAT_EQ(unit[1].wink_ist.y, -18);
  EXPECT_FLOAT_EQ(unit[1].wink_ist.z, 1);
}

// ----------------------------------------------------- AI vs player turns

TEST_F(MotionTest, AiAndPlayerTurnInOppositeSensesForTheSameRates)
{
  VECTOR w = vec(20, 64, -10);
  fmult = 0.5f;
  unit[0].wink_soll = unit[0].wink_ist = w;
  unit[1].wink_soll = unit[1].wink_ist = w;

  MATRIX_f r;
  // The angles of one pass are rate * fmult, here 10, 32 and -5.
  get_rotation_matrix_f(&r, w.x * fmult, w.y * fmult, w.z * fmult);

  turn_unit(1, false);
  turn_unit(0, true);

  expect_matrix_near(unit[1].m, r, EPS);
  expect_matrix_near(camera.m, r, EPS);
  expect_matrix_near(unit[0].m, transpose(r), EPS);

  // Mostly a yaw: the noses (minus row 2) swing to opposite sides.
  EXPECT_GT(fabsf(unit[1].m.v[2][0]), 0.3f);
  // A negative product means opposite signs. The check before it makes sure that the sideways part
  // is large, so the sign does not hang on rounding.
  EXPECT_LT(unit[1].m.v[2][0] * unit[0].m.v[2][0], 0.0f);
}

TEST_F(MotionTest, TurnsComposeOnTheRightSide)
{
  // An AI unit already turned: the new turn is applied after it (R.m); the
  // player's camera takes the turn in its own frame (camera.m.R).
  MATRIX_f start, r, expect;
  get_rotation_matrix_f(&start, 10, -30, 50);
  unit[1].m = start;
  camera.m = start;
  fmult = 1.0f;
  VECTOR w = vec(0, 40, 0);
  unit[1].wink_soll = unit[1].wink_ist = w;
  unit[0].wink_soll = unit[0].wink_ist = w;
  get_rotation_matrix_f(&r, 0, 40, 0);

  turn_unit(1, false);
  matrix_mul_f(&start, &r, &expect);  // r.start
  expect_matrix_near(unit[1].m, expect, EPS);

  // unit[0].m is still identity at this point, yet start must show up in the result: the player's
  // attitude is derived from camera.m by transposing it, not turned by itself.
  turn_unit(0, true);
  matrix_mul_f(&r, &start, &expect);  // start.r
  expect_matrix_near(camera.m, expect, EPS);
  expect_matrix_near(unit[0].m, transpose(expect), EPS);
}

// For a rotation the transpose is the inverse. The offset in out must survive, since only the 3x3
// part is written.
TEST_F(MotionTest, InvertMatrixTransposesInPlaceAndKeepsTranslation)
{
  MATRIX_f a, out;
  get_rotation_matrix_f(&a, 12, 34, 56);
  MATRIX_f expect = transpose(a);
  get_translation_matrix_f(&out, 4, 5, 6);
  invert_matrix(&a, &out);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      EXPECT_FLOAT_EQ(out.v[i][j], expect.v[i][j]);
  EXPECT_FLOAT_EQ(out.t[0], 4);
  EXPECT_FLOAT_EQ(out.t[1], 5);
  EXPECT_FLOAT_EQ(out.t[2], 6);

  // Source and target are the same matrix here. Writing v[0][1] before its old value has been kept
  // for v[1][0] would leave both elements equal, so the swap has to save one of them.
  invert_matrix(&a, &a);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      EXPECT_FLOAT_EQ(a.v[i][j], expect.v[i][j]);
}

// ------------------------------------------------------------------ spin

TEST_F(MotionTest, SpinIsPerPassWhateverThePassTime)
{
  // The pass times differ by a factor of up to 1000, yet each pass must add the same 2. Turns
  // about one axis simply add up, so the expected angles are 2, 4 and 6.
  get_y_rotate_matrix_f(&unit[3].selfrotate, 2);
  const float passes[] = {0.001f, 1.0f, 0.1f};
  for (int k = 0; k < 3; k++) {
    fmult = passes[k];
    spin_unit(3);
    MATRIX_f expect;
    get_y_rotate_matrix_f(&expect, 2.0f * (k + 1));
    expect_matrix_near(unit[3].m, expect, EPS);
  }
}

TEST_F(MotionTest, SpinAppliesTheSpinFirstThenTheAttitude)
{
  // Attitude and spin about different axes do not commute: the step must
  // give m.S (S applied first), pass after pass.
  MATRIX_f start, spin;
  get_rotation_matrix_f(&start, 10, -30, 50);
  get_x_rotate_matrix_f(&spin, 20);
  unit[3].m = start;
  // An AI turn in turn_unit multiplies on the other side (R.m), so the two steps cannot share one
  // order of factors.
  unit[3].selfrotate = spin;

  MATRIX_f expect = start, other;
  for (int pass = 1; pass <= 3; pass++) {
    spin_unit(3);
    matrix_mul_f(&spin, &expect, &expect);  // expect.spin
    expect_matrix_near(unit[3].m, expect, EPS);
  }
  // The other order lands far away, so the check above tells them apart.
  matrix_mul_f(&start, &spin, &other);  // spin.start
  float apart = 0;
  MATRIX_f one_pass;
  matrix_mul_f(&spin, &start, &one_pass);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      apart += fabsf(one_pass.v[i][j] - other.v[i][j]);
  // Nine differences that add up to more than 0.3 mean that at least one exceeds 0.03, far above
  // EPS, so the wrong order could not pass the loop.
  EXPECT_GT(apart, 0.3f);
}

// -------------------------------------------------------------- headings

struct HeadingCase {
  const char* name;
  float yaw;       // observer's attitude
  VECTOR obj;      // object in the observer's local frame
  VECTOR expected;
};
void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.name; }


class HeadingTest : public MotionTest, public ::testing::WithParamInterface<HeadingCase> {};

// The object is given in the observer's frame and carried into the world by the transpose;
// get_heading has to undo both the turn and the shift to pos0. The expected direction therefore
// does not depend on the yaw.
TEST_P(HeadingTest, DirectionFromObjectBackToObserver)
{
  const HeadingCase& c = GetParam();
  MATRIX_f m;
  get_y_rotate_matrix_f(&m, c.yaw);
  VECTOR pos0 = vec(3, -4, 5);
  // Local to world: the transpose of the attitude.
  MATRIX_f l2w = transpose(m);
  VECTOR w;
  apply_matrix_f(&l2w, c.obj.x, c.obj.y, c.obj.z, &w.x, &w.y, &w.z);
  VECTOR pos1 = vec(pos0.x + w.x, pos0.y + w.y, pos0.z + w.z);
  VECTOR out;
  get_heading(&m, &pos0, &pos1, &out);
  EXPECT_NEAR(out.x, c.expected.x, EPS);
  EXPECT_NEAR(out.y, c.expected.y, EPS);
  EXPECT_NEAR(out.z, c.expected.z, EPS);
}

// The vector runs from the object to the observer, so its signs are the reverse of the object's
// position: (-30, 0, -40) has length 50 and gives (30, 0, 40) / 50 = (0.6, 0, 0.8). Dead ahead is
// thus z = 1, although the object lies on the minus z side.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadingTest,
    ::testing::Values(HeadingCase{"dead_ahead", 0, {0, 0, -50}, {0, 0, 1}},
                      HeadingCase{"dead_ahead_turned", 77, {0, 0, -50}, {0, 0, 1}},
                      HeadingCase{"behind", 0, {0, 0, 50}, {0, 0, -1}},
                      HeadingCase{"plus_x_side_gives_negative_x", 0, {50, 0, 0}, {-1, 0, 0}},
                      HeadingCase{"plus_y_side_gives_negative_y", 30, {0, 50, 0}, {0, -1, 0}},
                      HeadingCase{"ahead_and_left", 100, {-30, 0, -40}, {0.6f, 0, 0.8f}}),
    [](const ::testing::TestParamInfo<HeadingCase>& i) { return std::string(i.param.name); });

struct DegenerateCase {
  const char* name;
  VECTOR pos1;
  VECTOR expected;
};
void PrintTo(const DegenerateCase& c, std::ostream* os) { *os << c.name; }


class DegenerateHeadingTest : public MotionTest,
                              public ::testing::WithParamInterface<DegenerateCase> {};

TEST_P(DegenerateHeadingTest, NeverNaN)
{
  const DegenerateCase& c = GetParam();
  MATRIX_f m = identity_matrix_f;
  VECTOR pos0 = vec(0, 0, 0);
  VECTOR pos1 = c.pos1;
  // Values that no direction can have, so a path that returns without writing out is noticed.
  VECTOR out = vec(123, 456, 789);
  get_heading(&m, &pos0, &pos1, &out);
  EXPECT_TRUE(isfinite(out.x) && isfinite(out.y) && isfinite(out.z));
  EXPECT_NEAR(out.x, c.expected.x, EPS);
  EXPECT_NEAR(out.y, c.expected.y, EPS);
  EXPECT_NEAR(out.z, c.expected.z, EPS);
}

// Without a usable distance the answer falls back to dead ahead. The last two rows are finite but
// hard: in float, 1e30 squared overflows to infinity and 1e-30 squared becomes 0, so a plain float
// sum of squares would lose a direction that exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, DegenerateHeadingTest,
    ::testing::Values(DegenerateCase{"coincident_is_dead_ahead", {0, 0, 0}, {0, 0, 1}},
                      DegenerateCase{"nan_is_dead_ahead", {NAN, 0, 0}, {0, 0, 1}},
                      DegenerateCase{"infinite_is_dead_ahead", {INFINITY, 0, 0}, {0, 0, 1}},
                      DegenerateCase{"huge_still_a_direction", {1e30f, 0, 0}, {-1, 0, 0}},
                      DegenerateCase{"tiny_still_a_direction", {0, 1e-30f, 0}, {0, -1, 0}}),
    [](const ::testing::TestParamInfo<DegenerateCase>& i) { return std::string(i.param.name); });

// The lists are filled by hand, without make_AL. Slot 0 is listed too, so its heading of 9 stays
// only if get_headings passes over the player.
TEST_F(MotionTest, GetHeadingsFillsListedUnitsAndShotsButNotThePlayer)
{
  unit[0].active = unit[4].active = true;
  unit[0].heading = vec(9, 9, 9);
  camera.pos = vec(0, 0, 0);
  unit[4].pos = vec(0, 0, -100);
  shot[7].active = true;
  shot[7].pos = vec(100, 0, 0);
  AL.u.anz = 2;
  AL.u.i[0] = 0;
  AL.u.i[1] = 4;
  AL.shot.anz = 1;
  AL.shot.i[0] = 7;
  get_headings();
  EXPECT_NEAR(unit[4].heading.z, 1, EPS);
  EXPECT_NEAR(shot[7].heading.x, -1, EPS);
  EXPECT_FLOAT_EQ(unit[0].heading.x, 9);
}

TEST_F(MotionTest, GetHeadingsUseThePlayersAttitudeWhenTurned)
{
  // In play camera.m holds the transpose of the player's attitude; the
  // headings are taken in the ship's own frame, unit[0].m.
  MATRIX_f att;
  get_rotation_matrix_f(&att, 30, 64, 10);
  unit[0].active = true;
  unit[0].m = att;
  camera.m = transpose(att);
  // The observer's position comes from camera.pos; unit[0].pos is not set here. Away from the
  // origin, a heading taken from the raw object position would be wrong.
  camera.pos = vec(5, -7, 11);

  struct Seen { VECTOR local, expected; } seen[] = {
      {{30, 0, -40}, {-0.6f, 0, 0.8f}},   // ahead and to the right
      {{0, 0, 25}, {0, 0, -1}},           // behind
      {{0, -12, 0}, {0, 1, 0}},           // below
  };
  MATRIX_f l2w = transpose(att);
  AL.u.anz = 1;
  AL.u.i[0] = 0;
  AL.shot.anz = 0;
  for (int k = 0; k < 3; k++) {
    VECTOR w;
    apply_matrix_f(&l2w, seen[k].local.x, seen[k].local.y, seen[k].local.z, &w.x, &w.y, &w.z);
    VECTOR p = vec(camera.pos.x + w.x, camera.pos.y + w.y, camera.pos.z + w.z);
    // Units start at slot k + 1 because slot 0 is the player; shots have no such slot and start at
    // 0. Both get the same point and must end up with the same heading.
    unit[k + 1].active = true;
    unit[k + 1].pos = p;
    AL.u.i[AL.u.anz++] = (short)(k + 1);
    shot[k].active = true;
    shot[k].pos = p;
    AL.shot.i[AL.shot.anz++] = (short)k;
  }
  get_headings();
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(unit[k + 1].heading.x, seen[k].expected.x, EPS);
    EXPECT_NEAR(unit[k + 1].heading.y, seen[k].expected.y, EPS);
    EXPECT_NEAR(unit[k + 1].heading.z, seen[k].expected.z, EPS);
    EXPECT_NEAR(shot[k].heading.x, seen[k].expected.x, EPS);
    EXPECT_NEAR(shot[k].heading.y, seen[k].expected.y, EPS);
    EXPECT_NEAR(shot[k].heading.z, seen[k].expected.z, EPS);
  }
}

// ------------------------------------------------------ part frames

TEST_F(MotionTest, CalcObjectsOnOnePartModelTouchesOnlyThatFrame)
{
  give_frames(1, 0, 2);  // one more frame than the model has: must stay
  VECTOR off = vec(100, 200, 300);
  calc_objects(1, 0, &off);
  MATRIX_f expect;
  // The part's own offset is added to the one passed in: (1, 2, 3) + (100, 200, 300).
  get_translation_matrix_f(&expect, 101, 202, 303);
  expect_matrix_near(unit[1].om[0], expect, 0);
  get_translation_matrix_f(&expect, 777, 777, 777);
  expect_matrix_near(unit[1].om[1], expect, 0);
}

TEST_F(MotionTest, CalcObjectsWalksChildrenAndSiblings)
{
  give_frames(2, 1, 4);
  calc_objects(2, 0, &null);
  // Offsets add up along children but not along siblings. Part 2, the sibling of part 1, starts
  // from the root and gets (10, 0, 0) + (0, 0, 5); part 3, the child of part 1, gets (10, 1, 0) +
  // (0, 0, -2).
  const VECTOR expect[4] = {{10, 0, 0}, {10, 1, 0}, {10, 0, 5}, {10, 1, -2}};
  for (int o = 0; o < 4; o++) {
    EXPECT_FLOAT_EQ(unit[2].om[o].t[0], expect[o].x) << "part " << o;
    EXPECT_FLOAT_EQ(unit[2].om[o].t[1], expect[o].y) << "part " << o;
    EXPECT_FLOAT_EQ(unit[2].om[o].t[2], expect[o].z) << "part " << o;
    EXPECT_FLOAT_EQ(unit[2].om[o].v[0][0], 1);
    EXPECT_FLOAT_EQ(unit[2].om[o].v[1][1], 1);
    EXPECT_FLOAT_EQ(unit[2].om[o].v[0][1], 0);
  }
}

struct BadLinkCase {
  const char* name;
  // The new links of parts 1 and 3. In the sound tree they are 3, 2, 0 and 0; a link of 0 ends the
  // branch, although 0 is also the index of the root.
  short child1, sibl1, child3, sibl3;
};
void PrintTo(const BadLinkCase& c, std::ostream* os) { *os << c.name; }


class BadModelTest : public MotionTest, public ::testing::WithParamInterface<BadLinkCase> {};

// Links out of range or in a loop must neither run off the frames (the
// sanitizer build sees that) nor run forever.
TEST_P(BadModelTest, CalcObjectsStaysInsideAndEnds)
{
  const BadLinkCase& c = GetParam();
  tree[1].child_o = c.child1;
  tree[1].sibl_o = c.sibl1;
  tree[3].child_o = c.child3;
  tree[3].sibl_o = c.sibl3;
  give_frames(2, 1, 4);
  calc_objects(2, 0, &null);
  // If a link of 0 were followed back to the root, this would become 10 + 10 = 20.
  EXPECT_FLOAT_EQ(unit[2].om[0].t[0], 10);
  // Part 1 has to keep the value of its first visit. In the looped rows it is reached again from
  // itself or from part 3, and adding its offset once more would give 2.
  EXPECT_FLOAT_EQ(unit[2].om[1].t[1], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadModelTest,
    ::testing::Values(BadLinkCase{"child_past_the_end", 99, 2, 0, 0},
                      BadLinkCase{"negative_links", -5, -1, 0, 0},
                      BadLinkCase{"child_is_itself", 1, 2, 0, 0},
                      BadLinkCase{"sibling_loop", 3, 2, 0, 1},
                      BadLinkCase{"grandchild_points_to_root", 3, 2, 0, 0},
                      BadLinkCase{"deep_loop", 3, 2, 1, 2}),
    [](const ::testing::TestParamInfo<BadLinkCase>& i) { return std::string(i.param.name); });

TEST_F(MotionTest, CalcObjectsWithoutFramesOrWithBadStartDoesNothing)
{
  unit[5].model = 1;
  calc_objects(5, 0, &null);  // om is NULL
  give_frames(6, 1, 4);
  // With four parts, 4 is the first index past the end.
  calc_objects(6, 4, &null);
  calc_objects(6, -1, &null);
  EXPECT_FLOAT_EQ(unit[6].om[0].t[0], 777);
}

TEST_F(MotionTest, ObjectMatrixGivesWorldPositionOfThePart)
{
  give_frames(2, 1, 4);
  calc_objects(2, 0, &null);
  // The attitude is set after calc_objects: part frames hold offsets in the unit's own frame, so a
  // turning unit does not need them computed again.
  get_rotation_matrix_f(&unit[2].m, 20, 50, -70);
  unit[2].pos = vec(-100, 40, 7);

  MATRIX_f m;
  get_object_matrix(2, 3, &m);
  // Part 3 sits at (10, 1, -2) in the unit's frame.
  MATRIX_f l2w = transpose(unit[2].m);
  VECTOR w;
  apply_matrix_f(&l2w, 10, 1, -2, &w.x, &w.y, &w.z);
  EXPECT_NEAR(m.t[0], -100 + w.x, EPS);
  EXPECT_NEAR(m.t[1], 40 + w.y, EPS);
  EXPECT_NEAR(m.t[2], 7 + w.z, EPS);
  // The part is not turned within the unit, so its world orientation is that of the unit itself,
  // local to world.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      EXPECT_NEAR(m.v[i][j], l2w.v[i][j], EPS);
}

TEST_F(MotionTest, IdentityPartIsAtTheUnitAndBadPartsUseTheUnitFrame)
{
  give_frames(2, 1, 4);
  // Identity frames make the valid parts 0 and 2 coincide with the unit, so the out-of-range
  // indexes can be held to the same expected values.
  for (int o = 0; o < 4; o++)
    unit[2].om[o] = identity_matrix_f;
  get_rotation_matrix_f(&unit[2].m, 0, 64, 0);
  unit[2].pos = vec(8, 9, 10);
  MATRIX_f l2w = transpose(unit[2].m);

  const short parts[] = {0, 2, -1, 4, 127};
  for (short o : parts) {
    MATRIX_f m;
    get_object_matrix(2, o, &m);
    EXPECT_FLOAT_EQ(m.t[0], 8) << "part " << o;
    EXPECT_FLOAT_EQ(m.t[1], 9) << "part " << o;
    EXPECT_FLOAT_EQ(m.t[2], 10) << "part " << o;
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++)
        EXPECT_NEAR(m.v[i][j], l2w.v[i][j], EPS);
  }

  // Without frames even a valid part number falls back to the unit's frame. Setting om to NULL
  // also keeps TearDown from freeing it again.
  free(unit[2].om);
  unit[2].om = NULL;
  MATRIX_f m;
  get_object_matrix(2, 1, &m);
  EXPECT_FLOAT_EQ(m.t[0], 8);
  EXPECT_FLOAT_EQ(m.t[2], 10);
}

// ------------------------------------------------------------ gun recoil

TEST_F(MotionTest, MovementWithSameUnitPartAxisIsOverwrittenInPlace)
{
  chrono = 1000;
  add_movement(1, 2, Z_AXIS, -1, 200, 0);
  // These requests share the unit but differ in part or axis, so each gets an entry of its own.
  add_movement(1, 3, Z_AXIS, 0, 1, 0);
  add_movement(1, 2, X_AXIS, 4, 5, 0);
  ASSERT_EQ(movements_anz, 3);

  chrono = 1500;
  add_movement(1, 2, Z_AXIS, 0, 1, 50);
  ASSERT_EQ(movements_anz, 3);
  EXPECT_EQ(movements[0].u, 1);
  EXPECT_EQ(movements[0].o, 2);
  EXPECT_EQ(movements[0].axis, Z_AXIS);
  EXPECT_FLOAT_EQ(movements[0].trans, 0);
  EXPECT_FLOAT_EQ(movements[0].speed, 1);
  // The start time is chrono at the call plus the delay: 1500 + 50.
  EXPECT_EQ(movements[0].t, 1550);
  EXPECT_EQ(movements[1].o, 3);
  EXPECT_EQ(movements[2].axis, X_AXIS);

  // A request that could never arrive is not taken.
  add_movement(1, 4, Z_AXIS, -1, 0, 0);
  add_movement(1, 3, Z_AXIS, 5, -2, 0);
  // Part 3 already has an entry for this axis, so the refused request must not touch it either;
  // its target stays 0.
  EXPECT_EQ(movements_anz, 3);
  EXPECT_FLOAT_EQ(movements[1].trans, 0);
}

TEST_F(MotionTest, MovementRampsFromItsStartTimeAndIsRemovedOnArrival)
{
  give_frames(1, 1, 4);
  calc_objects(1, 0, &null);  // om[2].t = (10, 0, 5)
  chrono = 1000;
  fmult = 0.01f;
  add_movement(1, 2, Z_AXIS, -1, 200, 20);
  // trans is the offset to reach, not a distance to travel, and the direction follows from where
  // the part is now.
  add_movement(1, 3, Y_AXIS, 0, 1, 0);  // from 1 down to 0 at 1/s

  proceed_movements();  // not yet time for part 2
  EXPECT_FLOAT_EQ(unit[1].om[2].t[2], 5);
  EXPECT_FLOAT_EQ(unit[1].om[3].t[1], 0.99f);
  ASSERT_EQ(movements_anz, 2);

  // Exactly the start time, 1000 + 20, which already counts as due. The step is 200 * 0.01 = 2,
  // taking z from 5 to 3.
  chrono = 1020;
  proceed_movements();
  EXPECT_FLOAT_EQ(unit[1].om[2].t[2], 3);
  EXPECT_FLOAT_EQ(unit[1].om[2].t[0], 10);  // other axes untouched

  // A pass of 1 allows a step of 200, far past -1, so this also checks that the part ends on its
  // target. An entry is removed in the pass in which it arrives.
  fmult = 1.0f;
  proceed_movements();
  EXPECT_FLOAT_EQ(unit[1].om[2].t[2], -1);
  EXPECT_FLOAT_EQ(unit[1].om[3].t[1], 0);
  EXPECT_EQ(movements_anz, 0);
}

TEST_F(MotionTest, ArrivedEntryLeavesTheTablePackedInOrder)
{
  give_frames(1, 1, 4);
  calc_objects(1, 0, &null);
  chrono = 0;
  fmult = 0.01f;
  // The distant target and the small step of 0.01 keep parts 1 and 3 under way, so only the middle
  // entry leaves.
  add_movement(1, 1, Z_AXIS, -100, 1, 0);
  add_movement(1, 2, Z_AXIS, 5, 1, 0);  // already there
  add_movement(1, 3, Z_AXIS, -100, 1, 0);
  proceed_movements();
  ASSERT_EQ(movements_anz, 2);
  // Order matters beyond neatness: a full table gives up its first entry as the oldest, so removal
  // must not shuffle the rest.
  EXPECT_EQ(movements[0].o, 1);
  EXPECT_EQ(movements[1].o, 3);
}

TEST_F(MotionTest, FullTableDropsTheOldestRequest)
{
  chrono = 0;
  // Each i gives a new pair of unit and part: 0 is (0, 1), 1 is (0, 2), 2 is (1, 1). No request
  // overwrites another, so the table really fills up. None of these units is active or has frames;
  // add_movement takes the requests all the same.
  for (int i = 0; i < MAX_MOVEMENTS; i++)
    add_movement((short)(i / 2), (char)(1 + i % 2), Z_AXIS, -1, 200, 0);
  ASSERT_EQ(movements_anz, MAX_MOVEMENTS);

  add_movement(20, 1, Z_AXIS, -1, 200, 0);
  EXPECT_EQ(movements_anz, MAX_MOVEMENTS);
  EXPECT_EQ(movements[MAX_MOVEMENTS - 1].u, 20);
  // The first request (unit 0, part 1) gave way; unit 0 part 2 stays.
  EXPECT_EQ(movements[0].u, 0);
  EXPECT_EQ(movements[0].o, 2);

  // An update of an entry already there still works in place.
  add_movement(5, 2, Z_AXIS, 0, 1, 0);
  // Unit 5, part 2 went in at i = 11. Had it been taken for a new request, another entry would
  // have been dropped and unit 20 would no longer be last.
  EXPECT_EQ(movements_anz, MAX_MOVEMENTS);
  EXPECT_EQ(movements[MAX_MOVEMENTS - 1].u, 20);
}

TEST_F(MotionTest, EntriesOfDeadUnitsOrMissingPartsAreDropped)
{
  give_frames(1, 1, 4);
  give_frames(2, 1, 4);
  give_frames(3, 0, 1);
  calc_objects(1, 0, &null);
  chrono = 0;
  fmult = 0.01f;
  add_movement(1, 2, Z_AXIS, -1, 200, 0);   // killed below
  add_movement(2, 9, Z_AXIS, -1, 200, 0);   // no such part
  add_movement(3, 1, Z_AXIS, -1, 200, 0);   // model 0 has one part only
  add_movement(2, 1, 3, -1, 200, 0);        // no such axis
  add_movement(2, 1, Z_AXIS, -1, 200, 5000); // waiting: stays

  // Killed as kill_unit does it.
  unit[1].active = false;
  free(unit[1].om);
  unit[1].om = NULL;

  proceed_movements();
  // Only the waiting entry is left. It is valid and its start time of 5000 has not come.
  ASSERT_EQ(movements_anz, 1);
  EXPECT_EQ(movements[0].u, 2);
  EXPECT_EQ(movements[0].o, 1);
  // Part 1 lies past the single frame of unit 3. The marker in frame 0 shows that the request was
  // not redirected to the existing part.
  EXPECT_FLOAT_EQ(unit[3].om[0].t[2], 777);
}

}  // namespace
