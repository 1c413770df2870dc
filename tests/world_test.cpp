// The start scenario as the world set-up leaves it, and the replacement enemy.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include "testwin.h"
#include "variablen.h"
#include "coldet.h"
#include "world.h"

namespace {

// Compares the global unit, model, colmodel and camera data with values written out by hand. SetUp
// clears the world and loads it afresh before each test, because the tests share these globals and
// some of them change slots. If loading fails, the ASSERT in SetUp keeps the test body from
// running on a half-filled world. The later tests prepare free or taken slots, call init_new_unit
// and check which slot it filled, or that it filled none.
class World : public testing::Test {
 protected:
  void SetUp() override
  {
    clear_world();
    ASSERT_TRUE(load_real_world()) << "the data directory must hold the game's models";
  }
};

// One expected row per slot. u is the index into unit, and the two speeds are compared with the z
// components only.
struct UnitRow {
  int u;
  int type;
  int status;
  int model;
  int party;
  bool vulnerable, big;
  int target;
  float x, y, z;
  float speed_soll, speed_ist, hull, shield;
};

// The rows cover slots 0 to 14 without a gap, and other tests rely on that: slot 15 is the first
// inactive one. A target is itself a slot number, so 13 in row 0 means the enemy fighter in row
// 13. Objects carry target 0, as do the enemies that aim at the player in slot 0.
const UnitRow kScenario[] = {
    {0, UNIT_FIGHTER, AI_PLAYER, MODEL_PLAYER_SHIP, PARTY_PLAYER, false, false, 13, 0, 0, 30, 1, 70, 100, 100},
    {1, UNIT_FIGHTER, AI_ATTACKING, MODEL_ENEMY_FIGHTER, PARTY_ENEMY, true, false, 0, 0, 10, -140, 50, 0, 10, 10},
    {2, UNIT_OBJECT, AI_SELFROTATE, MODEL_STATION, PARTY_PLAYER, false, true, 0, 300, 300, -1700, 0, 0, 0, 0},
    {3, UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID1, PARTY_NEUTRAL, false, false, 0, 100, 100, -1000, 0, 0, 0, 0},
    {4, UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID2, PARTY_NEUTRAL, false, false, 0, 100, 50, -1000, 0, 0, 0, 0},
    {5, UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID3, PARTY_NEUTRAL, false, false, 0, 200, 40, -860, 0, 0, 0, 0},
    {6, UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID3, PARTY_NEUTRAL, false, false, 0, 120, -40, -460, 0, 0, 0, 0},
    {7, UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID2, PARTY_NEUTRAL, false, false, 0, 0, 10, -360, 0, 0, 0, 0},
    {8, UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID1, PARTY_NEUTRAL, false, false, 0, -40, 20, -1300, 0, 0, 0, 0},
    {9, UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID2, PARTY_NEUTRAL, false, false, 0, 280, 300, -1600, 0, 0, 0, 0},
    {10, UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID3, PARTY_NEUTRAL, false, false, 0, 268, 250, -1500, 0, 0, 0, 0},
    {11, UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID3, PARTY_NEUTRAL, false, false, 0, -20, -10, -100, 0, 0, 0, 0},
    {12, UNIT_FIGHTER, AI_ATTACKING, MODEL_FRIEND_FIGHTER, PARTY_PLAYER, true, false, 1, 20, 0, -50, 50, 0, 100, 100},
    {13, UNIT_FIGHTER, AI_ATTACKING, MODEL_ENEMY_FIGHTER, PARTY_ENEMY, true, false, 0, 0, -10, -120, 20, 0, 100, 100},
    {14, UNIT_FIGHTER, AI_DUMBFIRE, MODEL_PLAYER_SHIP, PARTY_PLAYER, false, false, 13, 0, 0, 200, 30, 0, 100, 100},
};

TEST_F(World, UnitsStandAsInTheScenario)
{
  for (const UnitRow& r : kScenario) {
    // The word struct is needed here because the array unit hides the type of the same name.
    const struct unit& n = unit[r.u];
    SCOPED_TRACE(r.u);
    EXPECT_TRUE(n.active);
    EXPECT_EQ(n.type, r.type);
    EXPECT_EQ(n.status, r.status);
    EXPECT_EQ(n.model, r.model);
    EXPECT_EQ(n.party, r.party);
    EXPECT_EQ(n.vulnerable, r.vulnerable);
    EXPECT_EQ(n.big, r.big);
    EXPECT_EQ(n.target, r.target);
    EXPECT_FLOAT_EQ(n.pos.x, r.x);
    EXPECT_FLOAT_EQ(n.pos.y, r.y);
    EXPECT_FLOAT_EQ(n.pos.z, r.z);
    EXPECT_FLOAT_EQ(n.speed_soll.z, r.speed_soll);
    EXPECT_FLOAT_EQ(n.speed_ist.z, r.speed_ist);
    EXPECT_FLOAT_EQ(n.hull, r.hull);
    EXPECT_FLOAT_EQ(n.shield, r.shield);
  }
  for (int u = 15; u < MAX_UNITS; u++)
    EXPECT_FALSE(unit[u].active) << u;
}

// The rotation a matrix makes of the x axis, in binary degrees about z.
float z_turn(const MATRIX_f& m) { return atan2f(m.v[1][0], m.v[0][0]) * 128.0f / (float)M_PI; }
// A turn about y carries the x axis towards -z, hence the minus sign. With v[2][0] = -1 and
// v[0][0] = 0 the result is atan2(1, 0) * 128 / pi = 64, a quarter of the 256 units in a full
// turn.
float y_turn(const MATRIX_f& m) { return atan2f(-m.v[2][0], m.v[0][0]) * 128.0f / (float)M_PI; }

TEST_F(World, AttitudesAndSpins)
{
  // -30 of 256 units is about -42.2 ordinary degrees.
  EXPECT_NEAR(z_turn(unit[0].m), -30.0f, 1e-3);
  EXPECT_FLOAT_EQ(unit[0].m.v[2][2], 1.0f);
  for (int u = 1; u < 15; u++) {
    if (u == 0)
      continue;
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++)
        EXPECT_FLOAT_EQ(unit[u].m.v[r][c], r == c ? 1.0f : 0.0f) << u;
  }
  EXPECT_NEAR(z_turn(unit[SLOT_STATION].selfrotate), 0.1f, 1e-4);
  // The first entry belongs to slot 3, so slot 6 reads spins[3] and must turn the other way, at
  // -0.1.
  const float spins[] = {0.1f, 0.1f, 0.1f, -0.1f, 0.1f, -0.1f, -0.1f, 0.1f, -0.1f};
  for (int u = 3; u <= 11; u++) {
    EXPECT_NEAR(y_turn(unit[u].selfrotate), spins[u - 3], 1e-4) << u;
    // A 1 in the middle of the diagonal means the y axis stays put, so the spin is about y alone.
    EXPECT_FLOAT_EQ(unit[u].selfrotate.v[1][1], 1.0f) << u;
  }
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      EXPECT_FLOAT_EQ(camera.m.v[r][c], r == c ? 1.0f : 0.0f);
}

TEST_F(World, CollisionMeshesComeFromTheirShapes)
{
  // The two lists pair up by position: visible[i] is the model drawn and source[i] the model its
  // collision mesh is built from. The asteroids name themselves in both, while the ships, the
  // missile and the station use a separate shape. Keep both lists in the same order when adding a
  // model.
  const int visible[8] = {MODEL_ENEMY_FIGHTER, MODEL_ASTEROID1, MODEL_ASTEROID2, MODEL_STATION,
                          MODEL_ASTEROID3, MODEL_PLAYER_SHIP, MODEL_MISSILE, MODEL_FRIEND_FIGHTER};
  const int source[8] = {MODEL_ENEMY_FIGHTER_COL, MODEL_ASTEROID1, MODEL_ASTEROID2, MODEL_STATION_COL,
                         MODEL_ASTEROID3, MODEL_PLAYER_SHIP_COL, MODEL_MISSILE_COL, MODEL_FRIEND_FIGHTER_COL};
  for (int i = 0; i < 8; i++) {
    EXPECT_NE(colmodel[visible[i]], nullptr) << visible[i];
    // This colmodel is a model index, unlike the global colmodel array, which holds the mesh
    // pointers.
    EXPECT_EQ(model[visible[i]].colmodel, source[i]) << visible[i];
  }
  // The source shapes get no mesh under their own index, nor do the fonts and the shot.
  for (int m : {MODEL_FONT, MODEL_ENEMY_FIGHTER_COL, MODEL_STATION_COL, MODEL_DIGITS,
                MODEL_FRIEND_FIGHTER_COL, MODEL_MISSILE_COL, MODEL_PLAYER_SHIP_COL, MODEL_SHOT})
    EXPECT_EQ(colmodel[m], nullptr) << m;
}

TEST_F(World, EveryModelIsLoaded)
{
  for (int m = 0; m < MODEL_COUNT; m++) {
    EXPECT_GT(model[m].obj_anz, 0) << m;
    EXPECT_GT(model[m].size, 0.0f) << m;
  }
  // The entry just past the named models must exist and stay empty.
  EXPECT_EQ(model[MODEL_COUNT].obj_anz, 0);
}

// Each name of the model table holds the file the scenario wants there:
// the file loaded on its own gives the same model.
TEST_F(World, EachModelNameHoldsItsFile)
{
  // Swapping two files in the loader's table would still pass EveryModelIsLoaded; this table
  // catches it by tying each index to a path.
  const struct {
    int index;
    const char* file;
  } places[] = {
      {MODEL_ENEMY_FIGHTER, "3do/kelpa1.3do"},      {MODEL_FRIEND_FIGHTER, "3do/kelpa2.3do"},
      {MODEL_FONT, "3do/font.3do"},                 {MODEL_ENEMY_FIGHTER_COL, "3do/kelpa1_col2.3do"},
      {MODEL_MISSILE, "3do/RezuvUdu.3do"},          {MODEL_STATION, "3do/station0.3do"},
      {MODEL_ASTEROID1, "3do/asteroid01.3do"},      {MODEL_ASTEROID2, "3do/asteroid02.3do"},
      {MODEL_STATION_COL, "3do/station0_col.3do"},  {MODEL_DIGITS, "3do/ziffern.3do"},
      {MODEL_FRIEND_FIGHTER_COL, "3do/kelpa2_col.3do"}, {MODEL_ASTEROID3, "3do/asteroid03.3do"},
      {MODEL_PLAYER_SHIP, "3do/vantor02.3do"},      {MODEL_MISSILE_COL, "3do/RezuvUdu1_col.3do"},
      {MODEL_PLAYER_SHIP_COL, "3do/vantor_col.3do"}, {MODEL_SHOT, "3do/shot.3do"},
  };
  for (const auto& p : places) {
    MODEL alone = {};
    // lese_3do returns 0 on success. The model starts out zeroed and is released again by free_3do
    // at the end of each round.
    ASSERT_EQ(lese_3do(&alone, p.file), 0) << p.file;
    EXPECT_EQ(model[p.index].obj_anz, alone.obj_anz) << p.file;
    EXPECT_FLOAT_EQ(model[p.index].size, alone.size) << p.file;
    EXPECT_EQ(model[p.index].o3d[0].poly_anz, alone.o3d[0].poly_anz) << p.file;
    EXPECT_STREQ(model[p.index].o3d[0].name, alone.o3d[0].name) << p.file;
    free_3do(&alone);
  }
}

TEST_F(World, PartMatricesOfTheFirstSixteenSlots)
{
  // Slot 15 is inactive in the scenario but must already own part matrices, so the loop runs one
  // slot further than the rows of kScenario.
  for (int u = 0; u < 16; u++) {
    ASSERT_NE(unit[u].om, nullptr) << u;
    const MODEL& m = model[unit[u].model];
    // The root part sits at its own offset; a child at its parent's plus its own.
    EXPECT_FLOAT_EQ(unit[u].om[0].t[0], m.o3d[0].pos.x) << u;
    EXPECT_FLOAT_EQ(unit[u].om[0].t[2], m.o3d[0].pos.z) << u;
    for (int o = 0; o < m.obj_anz; o++) {
      // Part 0 is the root and can be nobody's child, so child_o = 0 stands for no child. If a
      // parent's matrix has z = 5 and the child's offset is 2, the child's matrix must have 7.
      int child = m.o3d[o].child_o;
      if (child) {
        EXPECT_FLOAT_EQ(unit[u].om[child].t[2], unit[u].om[o].t[2] + m.o3d[child].pos.z);
      }
      EXPECT_FLOAT_EQ(unit[u].om[o].v[0][0], 1.0f);
    }
  }
  for (int u = 16; u < MAX_UNITS; u++)
    EXPECT_EQ(unit[u].om, nullptr) << u;
}

TEST_F(World, CollisionMeshAnswersAtTheStation)
{
  // A ray from far out along -x towards the station's hull must meet it.
  float glm[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 300, 300, -1700, 1};
  // The matrix is column-major, so the station's position sits in elements 12 to 14. It must be
  // set before the ray is cast, since the ray is given in world coordinates.
  colmodel[MODEL_STATION]->setTransform(glm);
  float origin[3] = {300 + 2000, 300, -1700};
  float dir[3] = {-1, 0, 0};
  // The last two arguments bound the ray; 3.4e38 is close to the largest float, so distance does
  // not limit the hit.
  EXPECT_TRUE(colmodel[MODEL_STATION]->rayCollision(origin, dir, true, 0, 3.4e38f));
}

struct SpawnCase {
  const char* name;
  int free_slot;   // slot freed before the spawn (-1: none besides 15..31)
  bool missile15;  // slot 15 taken first
  int expect;
};

// Inherits the SetUp of World, so each case starts from the untouched scenario.
class Spawn : public World, public testing::WithParamInterface<SpawnCase> {};

TEST_P(Spawn, TakesTheLowestFreeSlot)
{
  const SpawnCase& c = GetParam();
  if (c.missile15) {
    unit[15].active = true;
    unit[15].model = MODEL_MISSILE;
    alloc_unit_matrices(15);
  }
  if (c.free_slot >= 0) {
    // Imitates a destroyed unit. om is released with free and then nulled, so that no stale
    // pointer is left in the slot.
    unit[c.free_slot].active = false;
    free(unit[c.free_slot].om);
    unit[c.free_slot].om = nullptr;
  }
  unit[c.expect].gun = 1;  // left by the previous occupant
  init_new_unit();
  const struct unit& n = unit[c.expect];
  EXPECT_TRUE(n.active);
  EXPECT_EQ(n.model, MODEL_PLAYER_SHIP);
  EXPECT_EQ(n.type, UNIT_FIGHTER);
  EXPECT_EQ(n.status, AI_ATTACKING);
  EXPECT_EQ(n.target, SLOT_PLAYER);
  EXPECT_EQ(n.party, PARTY_ENEMY);
  EXPECT_TRUE(n.vulnerable);
  EXPECT_FLOAT_EQ(n.hull, 100);
  EXPECT_FLOAT_EQ(n.shield, 100);
  EXPECT_FLOAT_EQ(n.pos.x, 300);
  EXPECT_FLOAT_EQ(n.pos.y, 300);
  // The station stands at z = -1700 with the same x and y, so the newcomer appears 20 units from
  // its centre.
  EXPECT_FLOAT_EQ(n.pos.z, -1680);
  EXPECT_FLOAT_EQ(n.speed_soll.z, 20);
  EXPECT_FLOAT_EQ(n.speed_ist.z, 0);
  // Turned round: half a turn about x.
  EXPECT_NEAR(n.m.v[1][1], -1.0f, 1e-6);
  EXPECT_NEAR(n.m.v[2][2], -1.0f, 1e-6);
  // For slots 1 and 13 this proves that the spawn made new matrices, as om was nulled above; slot
  // 15 had its own from the start.
  EXPECT_NE(n.om, nullptr);
  // The spawn leaves gun alone, so the 1 written before the call must still be there.
  EXPECT_EQ(n.gun, 1);
}

// In the second case 15 is taken and 13 is free, so 13 is expected. The names become part of the
// test names and must be unique, with letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spawn,
    testing::Values(SpawnCase{"Unit1Destroyed", 1, false, 1},
                    SpawnCase{"Unit13WithMissileIn15", 13, true, 13},
                    SpawnCase{"NothingFreedTakes15", -1, false, 15}),
    [](const testing::TestParamInfo<SpawnCase>& i) { return std::string(i.param.name); });

TEST_F(World, FullTableSpawnsNothing)
{
  // Slots 0 to 14 are active already, so filling the rest leaves no free slot.
  for (int u = 15; u < MAX_UNITS; u++) {
    unit[u].active = true;
    unit[u].model = MODEL_MISSILE;
    alloc_unit_matrices((short)u);
  }
  struct unit before[MAX_UNITS];
  memcpy(before, unit, sizeof(unit));
  init_new_unit();
  // A byte-wise comparison covers every field, the om pointers included, so a single changed byte
  // in a slot fails the test.
  EXPECT_EQ(memcmp(before, unit, sizeof(unit)), 0);
}

}  // namespace
