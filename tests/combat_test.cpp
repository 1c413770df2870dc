// Collision responses, damage and destruction.
//
// The first group builds a small world by hand: fighters are spheres of a
// known size, missiles and objects carry cube meshes of the real collision
// library. The second group plays scenes in the real start scenario.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>
#include <allegro.h>
#include <allegro/internal/aintern.h>

#include "testwin.h"
#include "variablen.h"
#include "gameloop.h"
#include "coldet.h"
#include "collision.h"
#include "damage.h"
#include "explode.h"
#include "lists.h"
#include "motion.h"
#include "units.h"
#include "weapons.h"
#include "world.h"
#include "handmade.h"
#include "meshes.h"

namespace {

// ---------------------------------------------------------------------------
// Hand-built world

O3D fixture_parts[MAX_MODELS];

void make_model(int k, float size)
{
  hand_part(&fixture_parts[k], "root", vec(0, 0, 0));
  hand_model(k, &fixture_parts[k], 1)->size = size;
}

// A closed cube of half-width h around the model origin.
CollisionModel3D* make_cube(float h)
{
  static const int face[6][4] = {
    {0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3},
  };
  float v[8][3];
  for (int i = 0; i < 8; i++) {
    v[i][0] = (i & 4) ? h : -h;
    v[i][1] = (i & 2) ? h : -h;
    v[i][2] = (i & 1) ? h : -h;
  }
  CollisionModel3D* m = newCollisionModel3D(false);
  for (int f = 0; f < 6; f++) {
    m->addTriangle(v[face[f][0]], v[face[f][1]], v[face[f][2]]);
    m->addTriangle(v[face[f][0]], v[face[f][2]], v[face[f][3]]);
  }
  m->finalize();
  return m;
}

int active_explosions(void)
{
  int n = 0;
  for (int i = 0; i < MAX_EXPLOSIONS; i++)
    n += explosion[i].active;
  return n;
}

int enemy_fighters(void)
{
  int n = 0;
  for (int u = 0; u < MAX_UNITS; u++)
    n += unit[u].active && unit[u].type == UNIT_FIGHTER && unit[u].party == PARTY_ENEMY;
  return n;
}

class HandWorld : public ::testing::Test {
protected:
  void SetUp() override
  {
    clear_world();
    memset(colmodel, 0, sizeof(colmodel));
    make_model(MODEL_ENEMY_FIGHTER, 10);   // fighters: spheres of radius 5
    make_model(MODEL_PLAYER_SHIP, 10);
    make_model(MODEL_MISSILE, 2);  // cube of half-width 1
    // Objects: cubes of half-width 20 inside a test cube of half-width 30.
    make_model(MODEL_STATION, 60);
    make_model(MODEL_ASTEROID1, 60);
    colmodel[MODEL_MISSILE] = make_cube(1);
    colmodel[MODEL_STATION] = make_cube(20);
    colmodel[MODEL_ASTEROID1] = make_cube(20);
    chrono = 10000;
    fmult = 0.02f;
    // The player far away from everything, as unit 0 must be.
    fighter(0, vec(0, 5000, 0), PARTY_PLAYER);
    unit[0].status = AI_PLAYER;
    unit[0].vulnerable = false;
  }

  void TearDown() override
  {
    for (int u = 0; u < MAX_UNITS; u++) {
      free(unit[u].om);
      unit[u].om = NULL;
    }
    for (int k = 0; k < MAX_MODELS; k++) {
      delete colmodel[k];
      colmodel[k] = NULL;
      memset(&model[k], 0, sizeof(MODEL));
    }
  }

  void fresh()
  {
    TearDown();
    SetUp();
  }

  struct unit& place(int u, int type, int mod, VECTOR pos)
  {
    struct unit* n = &unit[u];
    n->active = true;
    n->type = type;
    n->model = (short)mod;
    n->pos = pos;
    n->m = identity_matrix_f;  // nose along -z
    n->status = AI_DUMBFIRE;
    n->vulnerable = true;
    n->shield = 100;
    n->hull = 100;
    alloc_unit_matrices((short)u);
    return *n;
  }

  struct unit& fighter(int u, VECTOR pos, int party)
  {
    struct unit& n = place(u, UNIT_FIGHTER, u == 0 ? MODEL_PLAYER_SHIP : MODEL_ENEMY_FIGHTER, pos);
    n.party = (short)party;
    return n;
  }

  struct unit& missile(int u, VECTOR pos, int launcher, float speed)
  {
    struct unit& n = place(u, UNIT_MISSILE, MODEL_MISSILE, pos);
    n.property = (char)launcher;
    n.speed_ist.z = speed;
    n.shield = 0;
    return n;
  }

  struct unit& object(int u, VECTOR pos, int mod = MODEL_STATION)
  {
    struct unit& n = place(u, UNIT_OBJECT, mod, pos);
    n.vulnerable = false;
    n.shield = 0;
    n.hull = 0;
    return n;
  }

  // A laser of unit `firer` at pos, flying along -z.
  struct shot& laser(int s, VECTOR pos, int firer)
  {
    struct shot* sh = &shot[s];
    sh->active = true;
    sh->pos = pos;
    sh->m = identity_matrix_f;
    sh->t = chrono;
    sh->speed = 300;
    sh->property = (short)firer;
    sh->type = LASER;
    return *sh;
  }
};

// --- damage ---------------------------------------------------------------

struct DamageCase {
  float shield, hull, damage;
  float shield_after, hull_after;
};

TEST_F(HandWorld, DamageTakesShieldFirstAndStopsAtZero)
{
  const DamageCase cases[] = {
    {10, 10, 15, 0, 5},     // a shot through a weak shield
    {0, 5, 15, 0, 0},       // the hull does not go below 0
    {100, 100, 40, 60, 100},  // a missile on a full shield
    {50, 50, 0, 50, 50},    // a hit of 0 only flashes
    {5, 100, 200, 0, 0},
    {0, 0, 15, 0, 0},
  };
  for (const DamageCase& c : cases) {
    struct unit& f = fighter(1, vec(0, 0, 0), PARTY_ENEMY);
    f.vulnerable = false;  // damage only, no death here
    f.shield = c.shield;
    f.hull = c.hull;
    f.justhit = 0;
    chrono += 7;
    damage_unit(1, c.damage);
    EXPECT_FLOAT_EQ(f.shield, c.shield_after) << c.shield << "/" << c.hull << " - " << c.damage;
    EXPECT_FLOAT_EQ(f.hull, c.hull_after) << c.shield << "/" << c.hull << " - " << c.damage;
    EXPECT_EQ(f.justhit, chrono);
    EXPECT_TRUE(f.active);
  }
}

struct DeathCase {
  bool vulnerable;
  float hull;
  bool dies;
};

TEST_F(HandWorld, OnlyAVulnerableUnitWithoutHullDies)
{
  const DeathCase cases[] = {
    {true, 0.0f, true},     // exactly 0 counts as destroyed
    {true, 0.01f, false},
    {false, 0.0f, false},   // the player's ship at hull 0 flies on
  };
  for (const DeathCase& c : cases) {
    fresh();
    struct unit& f = fighter(3, vec(10, 20, 30), PARTY_ENEMY);
    f.vulnerable = c.vulnerable;
    f.hull = c.hull;
    f.speed_ist.z = 42;
    check_unit_death(3);
    if (!c.dies) {
      EXPECT_TRUE(unit[3].active);
      EXPECT_EQ(active_explosions(), 0);
      continue;
    }
    // The lowest free slot is 1: the replacement goes there, at the station.
    EXPECT_FALSE(unit[3].active);
    EXPECT_EQ(unit[3].om, nullptr);
    ASSERT_TRUE(unit[1].active);
    EXPECT_EQ(unit[1].type, UNIT_FIGHTER);
    EXPECT_EQ(unit[1].party, PARTY_ENEMY);
    EXPECT_FLOAT_EQ(unit[1].pos.x, 300);
    EXPECT_FLOAT_EQ(unit[1].pos.y, 300);
    EXPECT_FLOAT_EQ(unit[1].pos.z, -1680);
    EXPECT_NE(unit[1].om, nullptr);
    EXPECT_EQ(enemy_fighters(), 1);
    // The unit's own explosion: property 0, drifting with the unit.
    ASSERT_TRUE(explosion[0].active);
    EXPECT_EQ(explosion[0].property, 0);
    EXPECT_FLOAT_EQ(explosion[0].pos.z, 30);
    EXPECT_FLOAT_EQ(explosion[0].speed, 42);
  }
}

TEST_F(HandWorld, ADeadUnitIsNeitherKilledNorReplacedTwice)
{
  struct unit& f = fighter(3, vec(0, 0, 0), PARTY_ENEMY);
  f.hull = 0;
  check_unit_death(3);
  ASSERT_TRUE(unit[1].active);  // the replacement
  check_unit_death(3);
  kill_unit(3);
  EXPECT_FALSE(unit[2].active) << "a second replacement was spawned";
  EXPECT_EQ(enemy_fighters(), 1);
  EXPECT_EQ(active_explosions(), 1);
}

TEST_F(HandWorld, KillingThePlayersTargetClearsItWithOneSecondOfNoise)
{
  fighter(3, vec(0, 0, 0), PARTY_ENEMY);
  fighter(4, vec(0, 0, 0), PARTY_ENEMY);
  unit[0].target = 3;
  mrauschen = 0;

  kill_unit(4);  // any other unit leaves the target alone
  EXPECT_EQ(unit[0].target, 3);
  EXPECT_EQ(mrauschen, 0);

  kill_unit(3);
  EXPECT_EQ(unit[0].target, 0);
  EXPECT_EQ(mrauschen, chrono + 1000);
  EXPECT_EQ(unit[3].om, nullptr);
}

// --- shot pass ------------------------------------------------------------

TEST_F(HandWorld, AShotPassesItsFirerAndHitsAnyoneElse)
{
  fighter(3, vec(0, 0, 0), PARTY_ENEMY);
  laser(0, vec(1, 0, 0), 3);
  make_AL();
  collision_check();
  EXPECT_TRUE(shot[0].active);
  EXPECT_FLOAT_EQ(unit[3].shield, 100);

  fighter(4, vec(0, 0, 2), PARTY_ENEMY);
  make_AL();
  collision_check();
  EXPECT_FALSE(shot[0].active);
  EXPECT_FLOAT_EQ(unit[3].shield, 100);
  EXPECT_FLOAT_EQ(unit[4].shield, 85);
  ASSERT_TRUE(explosion[0].active);
  EXPECT_EQ(explosion[0].property, 3);
  EXPECT_FLOAT_EQ(explosion[0].pos.x, 1);
}

TEST_F(HandWorld, AShotHittingThePlayerCostsFifteenButNeverKills)
{
  unit[0].shield = 10;
  unit[0].hull = 4;
  laser(0, unit[0].pos, 3);
  laser(1, unit[0].pos, 3);
  make_AL();
  collision_check();
  EXPECT_FALSE(shot[0].active);
  EXPECT_FALSE(shot[1].active);
  EXPECT_TRUE(unit[0].active);
  EXPECT_FLOAT_EQ(unit[0].shield, 0);
  EXPECT_FLOAT_EQ(unit[0].hull, 0);
  EXPECT_EQ(enemy_fighters(), 0);
}

TEST_F(HandWorld, AShotOutsideTheSphereButInsideTheCubeMisses)
{
  fighter(3, vec(0, 0, 0), PARTY_ENEMY);
  laser(0, vec(4, 4, 0), 0);  // |d| = 5.66 > 5, but inside the test cube
  make_AL();
  collision_check();
  EXPECT_TRUE(shot[0].active);
  EXPECT_FLOAT_EQ(unit[3].shield, 100);
}

TEST_F(HandWorld, TwoShotsOnOneFighterWhenTheFirstDestroysIt)
{
  struct unit& f = fighter(3, vec(0, 0, 0), PARTY_ENEMY);
  f.shield = 0;
  f.hull = 10;
  f.speed_ist.z = 50;
  unit[1].active = false;  // the replacement will take slot 1
  laser(0, vec(0, 0, 1), 0);
  laser(1, vec(0, 0, -1), 0);
  make_AL();
  collision_check();

  EXPECT_FALSE(shot[0].active);
  EXPECT_TRUE(shot[1].active) << "the second shot struck a dead fighter";
  EXPECT_FALSE(unit[3].active);
  EXPECT_TRUE(unit[1].active);
  EXPECT_EQ(enemy_fighters(), 1);
  // The fighter's own burst and the shot's, both drifting with the fighter
  // that was hit (not with its replacement, which stands still).
  EXPECT_EQ(active_explosions(), 2);
  EXPECT_EQ(explosion[0].property, 0);
  EXPECT_FLOAT_EQ(explosion[0].speed, 50);
  EXPECT_FLOAT_EQ(explosion[1].pos.z, 1);
  EXPECT_FLOAT_EQ(explosion[1].speed, 50);
}

TEST_F(HandWorld, AShotHittingAnObjectStopsAtTheSurface)
{
  object(2, vec(0, 0, -30));  // faces at z = -10 and z = -50
  // Already 0.5 inside the face the shot flies at.
  laser(0, vec(3, 2, -10.5f), 0);
  make_AL();
  collision_check();
  ASSERT_FALSE(shot[0].active);
  EXPECT_NEAR(shot[0].pos.x, 3, 1e-4);
  EXPECT_NEAR(shot[0].pos.y, 2, 1e-4);
  EXPECT_NEAR(shot[0].pos.z, -10, 1e-4);
  ASSERT_EQ(active_explosions(), 1);
  EXPECT_NEAR(explosion[0].pos.z, -10, 1e-4);
  EXPECT_EQ(unit[2].justhit, chrono);
  EXPECT_FLOAT_EQ(unit[2].hull, 0);
}

TEST_F(HandWorld, AShotFiredAwayFromAnObjectCloseByHitsAtOnce)
{
  object(2, vec(0, 0, -30));  // face at -10, test cube out to -0
  // Flying towards the object: the surface is still ahead.
  laser(0, vec(0, 0, -5), 0);
  make_AL();
  collision_check();
  EXPECT_TRUE(shot[0].active);
  EXPECT_EQ(active_explosions(), 0);

  // Turned round, flying away: the object lies behind it on its line.
  shot[0].m.v[0][0] = -1;
  shot[0].m.v[2][2] = -1;
  collision_check();
  EXPECT_FALSE(shot[0].active);
  EXPECT_NEAR(shot[0].pos.z, -10, 1e-4);
  EXPECT_EQ(active_explosions(), 1);
}

TEST_F(HandWorld, AShotHittingAMissileRemovesBothWithTwoExplosions)
{
  // The missile was launched by unit 5, the shot fired by unit 5 too: a
  // shot passes only its own firer, not what the firer launched.
  missile(3, vec(0, 0, 0), 5, 80);
  fighter(4, vec(0, 0, 0), PARTY_ENEMY);
  fighter(5, vec(0, 500, 0), PARTY_PLAYER);
  laser(0, vec(0, 0, -0.5f), 5);
  make_AL();
  collision_check();
  EXPECT_FALSE(shot[0].active);
  EXPECT_FALSE(unit[3].active);
  EXPECT_EQ(unit[3].om, nullptr);
  ASSERT_EQ(active_explosions(), 2);
  EXPECT_EQ(explosion[0].property, 5);  // the missile's
  EXPECT_FLOAT_EQ(explosion[0].speed, 80);
  EXPECT_EQ(explosion[1].property, 5);  // the shot's
  // Killed by the shot, the missile is skipped by the pair pass: the
  // fighter it touches takes no damage.
  EXPECT_FLOAT_EQ(unit[4].shield, 100);
}

// --- pair pass: the response table -----------------------------------------

TEST_F(HandWorld, TwoMissilesThatMeetBothExplodeDriftingWithTheOther)
{
  missile(3, vec(0, 0, 0), 0, 100);
  missile(4, vec(0, 0, -3.5f), 0, 50);  // faces at -2.5; A closes 3 units
  make_AL();
  collision_check();
  EXPECT_FALSE(unit[3].active);
  EXPECT_FALSE(unit[4].active);
  ASSERT_EQ(active_explosions(), 2);
  EXPECT_FLOAT_EQ(explosion[0].pos.z, 0);
  EXPECT_FLOAT_EQ(explosion[0].speed, 50);   // with B
  EXPECT_FLOAT_EQ(explosion[1].pos.z, -3.5f);
  EXPECT_FLOAT_EQ(explosion[1].speed, 100);  // with A
}

TEST_F(HandWorld, MissilesOutOfReachInOnePassDoNotMeet)
{
  missile(3, vec(0, 0, 0), 0, 30);
  missile(4, vec(0, 0, -3.5f), 0, 30);  // they close 1.2 units, 2.5 needed
  make_AL();
  collision_check();
  EXPECT_TRUE(unit[3].active);
  EXPECT_TRUE(unit[4].active);
}

struct MissileFighterCase {
  bool missile_first;
  int launcher;    // 0 = the fighter itself launched it
  float distance;
  bool hit;
};

TEST_F(HandWorld, MissileAgainstFighterInBothOrders)
{
  const MissileFighterCase cases[] = {
    {true, 9, 4.9f, true},  {false, 9, 4.9f, true},
    {true, 9, 5.0f, false}, {false, 9, 5.0f, false},  // strictly inside
    {true, 0, 1.0f, false}, {false, 0, 1.0f, false},  // never its launcher
  };
  for (const MissileFighterCase& c : cases) {
    fresh();
    int mu = c.missile_first ? 3 : 4;
    int fu = c.missile_first ? 4 : 3;
    missile(mu, vec(0, c.distance, 0), c.launcher ? c.launcher : fu, 77);
    struct unit& f = fighter(fu, vec(0, 0, 0), PARTY_ENEMY);
    f.speed_ist.z = 33;
    make_AL();
    collision_check();
    SCOPED_TRACE(testing::Message() << "missile first " << c.missile_first << " launcher "
                                    << c.launcher << " distance " << c.distance);
    EXPECT_EQ(unit[mu].active, !c.hit);
    if (c.hit) {
      EXPECT_FLOAT_EQ(unit[fu].shield, 60);
      ASSERT_EQ(active_explosions(), 1);
      EXPECT_FLOAT_EQ(explosion[0].pos.y, c.distance);  // at the missile
      EXPECT_FLOAT_EQ(explosion[0].speed, 33);          // with the fighter
      EXPECT_EQ(explosion[0].property, c.launcher);
    } else {
      EXPECT_FLOAT_EQ(unit[fu].shield, 100);
      EXPECT_EQ(active_explosions(), 0);
    }
  }
}

TEST_F(HandWorld, AMissileDestroyingAFighterBringsOneReplacement)
{
  missile(3, vec(0, 0, 1), 9, 100);
  struct unit& f = fighter(4, vec(0, 0, 0), PARTY_ENEMY);
  f.shield = 0;
  f.hull = 30;
  unit[1].active = false;
  make_AL();
  collision_check();
  EXPECT_FALSE(unit[3].active);
  EXPECT_FALSE(unit[4].active);
  EXPECT_EQ(enemy_fighters(), 1);
  EXPECT_EQ(active_explosions(), 2);  // the missile's and the fighter's
}

TEST_F(HandWorld, AMissileStrikingAnObjectIsDirectionalOnlyWhenListedFirst)
{
  for (int missile_first = 0; missile_first < 2; missile_first++) {
    fresh();
    int mu = missile_first ? 3 : 4;
    int ou = missile_first ? 4 : 3;
    object(ou, vec(0, 0, -30));                  // face at -10
    missile(mu, vec(1, 1, -8), 0, 100);          // closes 2 units a pass
    fmult = 0.03f;                               // now 3: reaches -11
    make_AL();
    collision_check();
    SCOPED_TRACE(missile_first ? "missile first" : "object first");
    EXPECT_FALSE(unit[mu].active);
    EXPECT_NEAR(unit[mu].pos.z, -10, 1e-4);  // moved to the point of impact
    EXPECT_NEAR(unit[mu].pos.x, 1, 1e-4);
    EXPECT_EQ(unit[ou].justhit, chrono);
    EXPECT_TRUE(unit[ou].active);
    ASSERT_EQ(active_explosions(), 1);
    EXPECT_NEAR(explosion[0].pos.z, -10, 1e-4);
    EXPECT_EQ(explosion[0].dir, missile_first == 1);
  }
}

TEST_F(HandWorld, AMissileShortOfAnObjectFliesOn)
{
  object(4, vec(0, 0, -30));
  missile(3, vec(0, 0, -8), 0, 50);  // closes 1 unit, 2 needed
  make_AL();
  collision_check();
  EXPECT_TRUE(unit[3].active);
  EXPECT_EQ(unit[4].justhit, 0);
}

struct ScanCase {
  const char* what;
  int second_type;  // the unit at slot 2, next to the fighter at slot 1
  float second_x;
  bool missile_hits;
};

// A hit ends the first unit's scan, also when the hit has no response; a
// test that never hits (fighter against object) does not.
TEST_F(HandWorld, AHitEndsTheFirstUnitsScan)
{
  const ScanCase cases[] = {
    {"overlapping fighter", UNIT_FIGHTER, 6, false},
    {"fighter out of reach", UNIT_FIGHTER, 11, true},
    {"object around the fighter", UNIT_OBJECT, 0, true},
  };
  for (const ScanCase& c : cases) {
    fresh();
    SCOPED_TRACE(c.what);
    fighter(1, vec(0, 0, 0), PARTY_ENEMY);
    if (c.second_type == UNIT_FIGHTER)
      fighter(2, vec(c.second_x, 0, 0), PARTY_ENEMY);
    else
      object(2, vec(c.second_x, 0, 0));
    missile(3, vec(-3, 0, 0), 9, 100);  // touches fighter 1 only
    make_AL();
    collision_check();
    EXPECT_EQ(unit[3].active, !c.missile_hits);
    EXPECT_FLOAT_EQ(unit[1].shield, c.missile_hits ? 60 : 100);
    EXPECT_FLOAT_EQ(unit[2].shield, c.second_type == UNIT_FIGHTER ? 100 : 0);
  }
}

struct ObjectPairCase {
  const char* what;
  int second_model;
  float offset;
  bool meshes_meet;
};

// Two objects that touch end the first one's scan, so the missile behind
// them is tested against the second object only. Two units of one model
// share a mesh: each must be tested under its own placement.
TEST_F(HandWorld, ObjectsTouchingEndTheScanUnderTheirOwnPlacements)
{
  const ObjectPairCase cases[] = {
    {"same model, overlapping", MODEL_STATION, 30, true},
    {"same model, apart", MODEL_STATION, 50, false},
    {"two models, overlapping", MODEL_ASTEROID1, 30, true},
    {"two models, apart", MODEL_ASTEROID1, 50, false},
  };
  for (const ObjectPairCase& c : cases) {
    fresh();
    SCOPED_TRACE(c.what);
    object(1, vec(0, 0, 0));
    object(2, vec(0, c.offset, 0), c.second_model);
    missile(3, vec(0, -15, 22), 9, 100);  // about to strike object 1 only
    fmult = 0.03f;
    make_AL();
    collision_check();
    EXPECT_EQ(unit[3].active, c.meshes_meet);
    EXPECT_EQ(unit[1].justhit != 0, !c.meshes_meet);
  }
}

TEST_F(HandWorld, AUnitWithoutAMeshIsNeverStruck)
{
  make_model(7, 40);  // model 7 has no mesh
  object(2, vec(0, 0, -30), 7);
  laser(0, vec(0, 0, -10.5f), 0);
  missile(3, vec(0, 0, -8), 0, 200);
  make_AL();
  collision_check();
  EXPECT_TRUE(shot[0].active);
  EXPECT_TRUE(unit[3].active);
}

// --- collision meshes -------------------------------------------------------

// A mesh is made of the root part alone, one triangle per polygon from its
// first three corners, in model coordinates without the part's offset.
TEST_F(HandWorld, CollisionMeshTakesTheFirstTriangleOfEachRootPolygon)
{
  static VECTOR root_vert[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0},
                               {0, 0, 5}, {-10, 0, 5}, {0, -10, 5}, {-10, -10, 5}};
  static short quad[4] = {0, 1, 2, 3};
  static short tri[4] = {4, 6, 5, 0};
  static short two[4] = {7, 4, 0, 0};
  static POLY root_poly[3];
  root_poly[0].ind_anz = 4; root_poly[0].i = quad;
  root_poly[1].ind_anz = 2; root_poly[1].i = two;  // no triangle to give
  root_poly[2].ind_anz = 3; root_poly[2].i = tri;
  static VECTOR child_vert[] = {{40, 40, 0}, {60, 40, 0}, {50, 60, 0}};
  static short child_tri[4] = {0, 1, 2, 0};
  static POLY child_poly[1];
  child_poly[0].ind_anz = 3; child_poly[0].i = child_tri;

  static O3D parts[2];
  memset(parts, 0, sizeof(parts));
  parts[0].pos = vec(100, 0, 0);  // the offset the mesh must leave out
  parts[0].vert = root_vert; parts[0].vert_anz = 8;
  parts[0].poly = root_poly; parts[0].poly_anz = 3;
  parts[0].child_o = 1;
  parts[1].vert = child_vert; parts[1].vert_anz = 3;
  parts[1].poly = child_poly; parts[1].poly_anz = 1;
  hand_model(9, parts, 2);

  init_collision_model(9, 8);
  ASSERT_NE(colmodel[8], nullptr);

  struct { const char* name; float x, y; bool hit; float z; } rays[] = {
      {"first triangle of the quad", 7, 3, true, 0},
      {"second half of the quad", 3, 7, false, 0},
      {"the triangle polygon", -3, -3, true, 5},
      {"where the part offset would put it", 107, 3, false, 0},
      {"the child part", 50, 45, false, 0},
  };
  for (const auto& r : rays) {
    float origin[3] = {r.x, r.y, 100};
    float dir[3] = {0, 0, -1};
    EXPECT_EQ(colmodel[8]->rayCollision(origin, dir, true, 0, 3.4e38f), r.hit) << r.name;
    float p[3] = {0, 0, -99};
    if (r.hit) {
      EXPECT_TRUE(colmodel[8]->getCollisionPoint(p, false)) << r.name;
      EXPECT_NEAR(p[2], r.z, 1e-4) << r.name;
    }
  }
}

// --- a slot given to a replacement -----------------------------------------

// A fighter destroyed in the collision check is replaced in the same pass,
// in the slot it frees: nothing of the dead ship may carry over.
TEST_F(HandWorld, AReplacementInheritsNoMovementsOutlinesOrFlash)
{
  struct unit& f = fighter(1, vec(0, 0, 0), PARTY_ENEMY);
  f.shield = 0;
  f.hull = 10;
  // The dead ship's gun moving and its trail behind it, a hit flash due.
  add_movement(1, 0, Z_AXIS, -1.6f, 1, 0);
  fighter(3, vec(0, 900, 0), PARTY_ENEMY);
  add_movement(3, 0, Z_AXIS, -1.0f, 1, 0);  // another unit's, which stays
  for (int i = 0; i < 3; i++) {
    f.engine[i].active = true;
    f.engine[i].t = chrono - 50 * i;
    f.engine[i].pos = vec(0, 0, 10.0f * i);
  }
  laser(0, vec(1, 0, 0), 0);
  make_AL();
  collision_check();

  // The replacement took slot 1 in this pass.
  ASSERT_TRUE(unit[1].active);
  ASSERT_FLOAT_EQ(unit[1].pos.z, -1680);
  for (int i = 0; i < movements_anz; i++)
    EXPECT_NE(movements[i].u, 1) << "entry " << i;
  EXPECT_EQ(movements_anz, 1);
  for (int i = 0; i < 10; i++)
    EXPECT_FALSE(unit[1].engine[i].active) << "outline " << i;
  EXPECT_EQ(unit[1].justhit, 0);

  // A second of passes: the new ship's part stays where its model puts it.
  float z0 = unit[1].om[0].t[2];
  fmult = 0.1f;
  for (int k = 0; k < 10; k++) {
    chrono += 100;
    proceed_movements();
  }
  EXPECT_FLOAT_EQ(unit[1].om[0].t[2], z0);
  EXPECT_FLOAT_EQ(unit[3].om[0].t[2], -1.0f);  // the other unit's did move
}

TEST_F(HandWorld, KillingClearsTheSlotsMovementsOutlinesAndFlash)
{
  struct unit& f = fighter(4, vec(0, 0, 0), PARTY_ENEMY);
  add_movement(4, 0, Z_AXIS, -1.0f, 200, 0);
  f.engine[9].active = true;
  f.engine[9].t = chrono;
  f.justhit = chrono;
  kill_unit(4);
  EXPECT_EQ(movements_anz, 0);
  EXPECT_FALSE(unit[4].engine[9].active);
  EXPECT_EQ(unit[4].justhit, 0);

  // Filling a slot anew drops whatever movements still name it.
  fighter(5, vec(0, 0, 0), PARTY_ENEMY);
  add_movement(5, 0, Z_AXIS, -1.0f, 200, 0);
  unit[5].active = false;
  fighter(5, vec(0, 0, 0), PARTY_ENEMY);
  EXPECT_EQ(movements_anz, 0);
}

// --- sounds ---------------------------------------------------------------

// The real mixer on ALSA's null device, with eight distinct samples in the
// game's sound table: every test asks which of them a collision started.
class HandWorldSound : public HandWorld {
public:
  // The scenes of the table below build with these.
  using HandWorld::fighter;
  using HandWorld::laser;
  using HandWorld::missile;
  using HandWorld::object;

protected:
  void SetUp() override
  {
    if (!getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(open_game_window(320, 240));
    static const char cfg[] = "[sound]\ndigi_card = ALSA\nalsa_device = null\n";
    override_config_data(cfg, (int)sizeof(cfg) - 1);
    ASSERT_EQ(install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL), 0) << allegro_error;
    ASSERT_TRUE(digi_driver && digi_driver->id != DIGI_NONE) << "ALSA null device not available";
    HandWorld::SetUp();
    for (int i = 0; i < SOUND_COUNT; i++)
      samples[i] = sound[i] = create_sample(8, 0, 11025, 11025 * 5);
  }

  void TearDown() override
  {
    HandWorld::TearDown();
    pin_loaded_libraries();
    for (int i = 0; i < SOUND_COUNT; i++) {
      if (samples[i]) {
        stop_sample(samples[i]);
        destroy_sample(samples[i]);
      }
      sound[i] = samples[i] = NULL;
    }
    allegro_exit();
  }

  // The samples now playing, by their table indices, in table order.
  std::vector<int> playing(void)
  {
    std::vector<int> s;
    for (int i = 0; i < SOUND_COUNT; i++)
      for (int v = 0; v < VIRTUAL_VOICES; v++)
        if (voice_check(v) == sound[i])
          s.push_back(i);
    return s;
  }

  void silence(void)
  {
    for (int i = 0; i < SOUND_COUNT; i++)
      stop_sample(sound[i]);
  }

  SAMPLE* samples[SOUND_COUNT] = {};
};

struct SoundCase {
  const char* name;
  std::function<void(HandWorldSound&)> scene;
  std::vector<int> heard;
};

TEST_F(HandWorldSound, EachCollisionPlaysItsOwnSampleAndOnlyEnemiesDieLoudly)
{
  const SoundCase cases[] = {
      {"shot on an enemy fighter",
       [](HandWorldSound& w) { w.fighter(1, vec(0, 0, 0), PARTY_ENEMY); w.laser(0, vec(1, 0, 0), 3); }, {SOUND_SHOT_HIT}},
      {"shot destroying an enemy fighter",
       [](HandWorldSound& w) {
         struct unit& f = w.fighter(1, vec(0, 0, 0), PARTY_ENEMY);
         f.shield = 0;
         f.hull = 10;
         w.laser(0, vec(1, 0, 0), 3);
       }, {SOUND_SHOT_HIT, SOUND_DESTROYED}},
      {"shot on the player",
       [](HandWorldSound& w) { w.fighter(0, vec(0, 0, 0), PARTY_PLAYER).status = AI_PLAYER; w.laser(0, vec(1, 0, 0), 3); },
       {SOUND_SHIELD_HIT}},
      {"shot on an object",
       [](HandWorldSound& w) { w.object(2, vec(0, 0, -30)); w.laser(0, vec(0, 0, -10.5f), 0); }, {SOUND_SHOT_HIT}},
      {"shot on a missile",
       [](HandWorldSound& w) { w.missile(3, vec(0, 0, 0), 1, 0); w.laser(0, vec(0, 0, -0.5f), 0); }, {SOUND_MISSILE_HIT}},
      {"two missiles meeting",
       [](HandWorldSound& w) { w.missile(3, vec(0, 0, 0), 1, 100); w.missile(4, vec(0, 0, -3.5f), 1, 50); }, {SOUND_MISSILE_HIT}},
      {"missile on a fighter",
       [](HandWorldSound& w) { w.missile(1, vec(1, 0, 0), 0, 0); w.fighter(2, vec(0, 0, 0), PARTY_ENEMY); }, {SOUND_MISSILE_HIT}},
      {"missile destroying a fighter",
       [](HandWorldSound& w) {
         w.missile(1, vec(1, 0, 0), 0, 0);
         struct unit& f = w.fighter(2, vec(0, 0, 0), PARTY_ENEMY);
         f.shield = 0;
         f.hull = 40;
       }, {SOUND_MISSILE_HIT, SOUND_DESTROYED}},
      {"missile on an object",
       [](HandWorldSound& w) {
         w.object(4, vec(0, 0, -30));
         w.missile(3, vec(1, 1, -8), 0, 100);
         fmult = 0.03f;
       }, {SOUND_MISSILE_HIT}},
      {"the player's ship destroyed",
       [](HandWorldSound& w) {
         struct unit& p = w.fighter(0, vec(0, 0, 0), PARTY_PLAYER);
         p.status = AI_PLAYER;
         p.vulnerable = true;
         p.shield = 0;
         p.hull = 10;
         w.laser(0, vec(1, 0, 0), 3);
       }, {SOUND_SHIELD_HIT}},
  };
  for (const SoundCase& c : cases) {
    fresh();
    for (int i = 0; i < SOUND_COUNT; i++)
      sound[i] = samples[i];
    silence();
    c.scene(*this);
    make_AL();
    collision_check();
    EXPECT_EQ(playing(), c.heard) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Scenes in the real start scenario

// One pass of the main loop without input and drawing, ms milliseconds long.
void sim_pass(int ms)
{
  chrono += ms;
  fmult = ms / 1000.0f;
  fcount = (float)chrono;
  collision_check();
  proceed_world();
}

class RealWorld : public ::testing::Test {
protected:
  void SetUp() override
  {
    clear_world();
    ASSERT_TRUE(load_real_world()) << "the models in the data directory could not be loaded";
    chrono = 1000;
    fcount = 1000;
    init_explode();
    make_AL();
    get_headings();
    make_RL();
  }

  void TearDown() override
  {
    for (int u = 0; u < MAX_UNITS; u++) {
      free(unit[u].om);
      unit[u].om = NULL;
    }
  }

  // Holds unit u at pos, still and flying straight: no steering, no firing.
  void hold(int u, VECTOR pos)
  {
    unit[u].pos = pos;
    unit[u].status = AI_DUMBFIRE;
    unit[u].speed_ist.z = 0;
    unit[u].speed_soll.z = 0;
  }

  // Leaves the player, the station and the asteroids.
  void only_objects(void)
  {
    for (int u = 1; u < MAX_UNITS; u++)
      if (unit[u].active && unit[u].type != UNIT_OBJECT)
        kill_unit((short)u);
    unit[0].speed_ist.z = 0;
    unit[0].speed_soll.z = 0;
    make_AL();
  }

  // A point d units ahead of the player's nose.
  VECTOR ahead(float d)
  {
    VECTOR p = unit[0].pos;
    p.x -= unit[0].m.v[2][0] * d;
    p.y -= unit[0].m.v[2][1] * d;
    p.z -= unit[0].m.v[2][2] * d;
    return p;
  }

  void fire_player_laser(void)
  {
    MATRIX_f m;
    get_object_matrix(0, model[unit[0].model].lemit, &m);
    start_shot(&m, 0, unit[0].speed_ist.z, LASER);
  }

  // Passes of ms milliseconds until shot s is gone; false if it lives on.
  bool until_shot_gone(int s, int ms, int max_passes)
  {
    for (int k = 0; k < max_passes; k++) {
      sim_pass(ms);
      if (!shot[s].active)
        return true;
    }
    return false;
  }
};

TEST_F(RealWorld, TwoPlayerLasersDestroyAWeakFighter)
{
  // The player stops; the wingman and the other enemy leave.
  for (int u = 12; u < 15; u++)
    kill_unit((short)u);
  unit[0].speed_ist.z = unit[0].speed_soll.z = 0;
  // Enemy 1 of the start scenario (10 shield, 10 hull) waits 60 units
  // down the line of the player's left gun.
  MATRIX_f gun;
  get_object_matrix(0, model[unit[0].model].lemit, &gun);
  VECTOR spot = {gun.t[0] - unit[0].m.v[2][0] * 60, gun.t[1] - unit[0].m.v[2][1] * 60,
                 gun.t[2] - unit[0].m.v[2][2] * 60};
  hold(1, spot);
  ASSERT_FLOAT_EQ(unit[1].shield, 10);
  ASSERT_FLOAT_EQ(unit[1].hull, 10);
  unit[0].target = 1;
  make_AL();
  int enemies = enemy_fighters();

  fire_player_laser();
  sim_pass(10);
  ASSERT_TRUE(until_shot_gone(0, 10, 100)) << "the laser never hit";
  EXPECT_FLOAT_EQ(unit[1].shield, 0);
  EXPECT_FLOAT_EQ(unit[1].hull, 5);
  EXPECT_EQ(unit[1].justhit, chrono);
  ASSERT_EQ(active_explosions(), 1);
  EXPECT_EQ(explosion[0].property, 0);  // the firer: the player
  float r = model[unit[1].model].size / 2;
  VECTOR d = {explosion[0].pos.x - spot.x, explosion[0].pos.y - spot.y,
              explosion[0].pos.z - spot.z};
  // On the fighter's sphere, where the shot's path entered it.
  EXPECT_NEAR(sqrtf(d.x * d.x + d.y * d.y + d.z * d.z), r, 1e-3f);
  EXPECT_EQ(unit[0].target, 1);

  chrono += 2000;  // let the first burst end
  sim_pass(10);
  fire_player_laser();
  sim_pass(10);
  ASSERT_TRUE(until_shot_gone(0, 10, 100)) << "the second laser never hit";
  // The player's target is gone: one second of monitor noise.
  EXPECT_EQ(unit[0].target, 0);
  EXPECT_EQ(mrauschen, chrono + 1000);
  // Slot 1 was the lowest free one: the replacement is there, at the station.
  ASSERT_TRUE(unit[1].active);
  EXPECT_FLOAT_EQ(unit[1].pos.x, 300);
  EXPECT_FLOAT_EQ(unit[1].pos.y, 300);
  // It took the place of the dead one in this pass's list and has moved
  // off once already.
  EXPECT_NEAR(unit[1].pos.z, -1680, 0.1);
  EXPECT_FLOAT_EQ(unit[1].shield, 100);
  EXPECT_EQ(unit[1].party, PARTY_ENEMY);
  EXPECT_NE(unit[1].om, nullptr);
  EXPECT_FALSE(unit[12].active);
  EXPECT_EQ(enemy_fighters(), enemies);
  // The fighter's own burst where it was, and the shot's.
  ASSERT_EQ(active_explosions(), 2);
  EXPECT_EQ(explosion[0].property, 0);
  EXPECT_FLOAT_EQ(explosion[0].pos.x, spot.x);
  EXPECT_FLOAT_EQ(explosion[0].pos.y, spot.y);
  EXPECT_FLOAT_EQ(explosion[0].pos.z, spot.z);
  EXPECT_EQ(explosion[1].property, 0);
}

TEST_F(RealWorld, AHomingMissileSteersToItsTargetAndHits)
{
  for (int u = 12; u < 15; u++)
    kill_unit((short)u);
  unit[0].speed_ist.z = unit[0].speed_soll.z = 0;
  // Target off to the side of the player's nose: the missile must turn.
  VECTOR p = ahead(150);
  p.x += unit[0].m.v[0][0] * 60;
  p.y += unit[0].m.v[0][1] * 60;
  p.z += unit[0].m.v[0][2] * 60;
  hold(1, p);
  unit[1].shield = 100;
  unit[1].hull = 100;
  unit[0].target = 1;
  make_AL();

  start_missile(0, model[unit[0].model].mounting01, 1, AI_ATTACKING);
  int m = -1;
  for (int u = 2; u < MAX_UNITS; u++)
    if (unit[u].active && unit[u].type == UNIT_MISSILE)
      m = u;
  ASSERT_NE(m, -1) << "no missile launched";
  MATRIX_f start = unit[m].m;
  bool hit = false;
  for (int k = 0; k < 600 && !hit; k++) {
    sim_pass(10);
    hit = !unit[m].active;
  }
  ASSERT_TRUE(hit) << "the missile neither hit nor expired";
  EXPECT_FLOAT_EQ(unit[1].shield, 60);
  EXPECT_FLOAT_EQ(unit[1].hull, 100);
  EXPECT_NE(memcmp(&start, &unit[m].m, sizeof(start)), 0) << "the missile never turned";
  bool burst = false;
  for (int i = 0; i < MAX_EXPLOSIONS; i++)
    burst |= explosion[i].active && explosion[i].property == 0;
  EXPECT_TRUE(burst);
}

TEST_F(RealWorld, AStraightMissileFliesStraightAndExpires)
{
  only_objects();
  // Turn the player away from the station and the asteroids, towards +z.
  get_y_rotate_matrix_f(&unit[0].m, 128);
  unit[0].pos = vec(0, 0, 400);
  make_AL();
  int launch = chrono;
  start_missile(0, model[unit[0].model].mounting02, 0, AI_DUMBFIRE);
  int m = -1;
  for (int u = 1; u < MAX_UNITS; u++)
    if (unit[u].active && unit[u].type == UNIT_MISSILE)
      m = u;
  ASSERT_NE(m, -1);
  MATRIX_f start = unit[m].m;
  VECTOR from = unit[m].pos;
  while (chrono - launch < 5500) {
    sim_pass(20);
    ASSERT_TRUE(unit[m].active) << "gone after " << chrono - launch << " ms";
  }
  ASSERT_EQ(chrono - launch, 5500);
  EXPECT_EQ(memcmp(&start, &unit[m].m, sizeof(start)), 0);
  // It moved along its nose, away from the player.
  EXPECT_GT(unit[m].pos.z - from.z, 500);
  EXPECT_NEAR(unit[m].pos.x, from.x, 1e-2);
  EXPECT_NEAR(unit[m].pos.y, from.y, 1e-2);
  sim_pass(1);
  EXPECT_FALSE(unit[m].active);
  EXPECT_EQ(active_explosions(), 0);
}

TEST_F(RealWorld, NeitherShotNorMissileHitsItsOwner)
{
  only_objects();
  get_y_rotate_matrix_f(&unit[0].m, 128);  // towards +z, away from everything
  unit[0].pos = vec(0, 0, 400);
  unit[0].speed_ist.z = 90;
  unit[0].speed_soll.z = 90;
  make_AL();
  // A shot of the player's sitting on the player itself.
  shot[0].active = true;
  shot[0].pos = unit[0].pos;
  shot[0].m = unit[0].m;
  shot[0].speed = 0;
  shot[0].t = chrono;
  shot[0].property = 0;
  make_AL();
  for (int k = 0; k < 5; k++)
    sim_pass(10);
  EXPECT_TRUE(shot[0].active);
  EXPECT_FLOAT_EQ(unit[0].shield, 100);
  shot[0].active = false;

  // A missile launched from the moving ship starts inside its sphere.
  start_missile(0, model[unit[0].model].mounting02, 0, AI_DUMBFIRE);
  for (int k = 0; k < 50; k++)
    sim_pass(10);
  EXPECT_FLOAT_EQ(unit[0].shield, 100);
  EXPECT_EQ(active_explosions(), 0);
  int missiles = 0;
  for (int u = 1; u < MAX_UNITS; u++)
    missiles += unit[u].active && unit[u].type == UNIT_MISSILE;
  EXPECT_EQ(missiles, 1);
}

struct SurfaceCase {
  const char* what;
  int u;
  float side;  // how far off the centre the line of flight runs, in radii
};

TEST_F(RealWorld, ALaserStrikingTheStationOrAnAsteroidStopsAtItsSurface)
{
  const SurfaceCase cases[] = {
    {"station ring", 2, 0.65f},  // the tunnel along its axis is open
    {"asteroid", 3, 0.2f},
    {"big asteroid", 5, 0.2f},
  };
  for (const SurfaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    clear_world();
    ASSERT_TRUE(load_real_world());
    chrono = 1000;
    only_objects();
    struct unit* o = &unit[c.u];
    float r = model[o->model].size / 2;
    // Fired at the centre from outside, along -z.
    VECTOR from = {o->pos.x + c.side * r, o->pos.y + 0.2f, o->pos.z + r + 5};
    shot[0].active = true;
    shot[0].pos = from;
    shot[0].m = identity_matrix_f;
    shot[0].speed = 300;
    shot[0].t = chrono;
    shot[0].property = 0;
    shot[0].type = LASER;
    make_AL();
    ASSERT_TRUE(until_shot_gone(0, 5, 400)) << "the laser went through";
    ASSERT_EQ(active_explosions(), 1);
    VECTOR* e = &explosion[0].pos;
    EXPECT_NEAR(e->x, from.x, 1e-2);  // on the line of flight
    EXPECT_NEAR(e->y, from.y, 1e-2);
    EXPECT_LT(e->z, from.z);
    EXPECT_GT(e->z, o->pos.z) << "the burst is not at the near surface";
    EXPECT_FLOAT_EQ(explosion[0].speed, 0);
    EXPECT_FLOAT_EQ(o->hull, 0);
    EXPECT_FLOAT_EQ(o->shield, 0);
    EXPECT_NE(o->justhit, 0);
    EXPECT_TRUE(o->active);
  }
}

TEST_F(RealWorld, TwoShotsOnOneFighterInOnePass)
{
  for (int u = 12; u < 15; u++)
    kill_unit((short)u);
  hold(1, vec(0, 500, 0));
  unit[1].shield = 0;
  unit[1].hull = 10;
  int enemies = enemy_fighters();
  for (int s = 0; s < 2; s++) {
    shot[s].active = true;
    shot[s].pos = unit[1].pos;
    shot[s].pos.z += 0.1f * s;
    shot[s].m = identity_matrix_f;
    shot[s].speed = 300;
    shot[s].t = chrono;
    shot[s].property = 0;
  }
  make_AL();
  collision_check();
  EXPECT_FALSE(shot[0].active);
  EXPECT_TRUE(shot[1].active);
  EXPECT_EQ(enemy_fighters(), enemies);
  EXPECT_EQ(active_explosions(), 2);
  EXPECT_FLOAT_EQ(unit[1].pos.y, 300);  // the replacement at the station
}

TEST_F(RealWorld, FullTablesSwallowNewThingsAndNothingElseBreaks)
{
  // Every unit slot in use: asteroids far away fill the free ones.
  for (int u = 15; u < MAX_UNITS; u++) {
    free(unit[u].om);
    unit[u] = unit[3];
    unit[u].om = NULL;
    unit[u].pos = vec(5000.0f + 100 * u, 0, 0);
    alloc_unit_matrices((short)u);
  }
  // Every shot slot in use, far from everything and long-lived.
  for (int s = 0; s < MAX_SHOTS; s++) {
    shot[s].active = true;
    shot[s].pos = vec(-5000, 100.0f * s, 0);
    shot[s].m = identity_matrix_f;
    shot[s].speed = 0;
    shot[s].t = chrono;
    shot[s].property = 0;
  }
  // Every explosion slot in use.
  VECTOR far = vec(0, -5000, 0);
  float still = 0;
  for (int i = 0; i < MAX_EXPLOSIONS; i++)
    start_explode(&far, &unit[0].m, &still, 9, false, NULL);
  make_AL();

  struct unit before[MAX_UNITS];
  memcpy(before, unit, sizeof(before));
  init_new_unit();
  start_missile(0, model[unit[0].model].mounting02, 0, AI_DUMBFIRE);
  EXPECT_EQ(memcmp(before, unit, sizeof(before)), 0) << "a unit appeared in a full table";
  struct shot shots_before[MAX_SHOTS];
  memcpy(shots_before, shot, sizeof(shots_before));
  fire_player_laser();
  EXPECT_EQ(memcmp(shots_before, shot, sizeof(shots_before)), 0);

  // A hit with no room for its explosion still costs the fighter.
  hold(1, vec(0, 800, 0));
  unit[1].shield = 0;
  unit[1].hull = 10;
  struct shot saved = shot[7];
  shot[7].pos = unit[1].pos;
  shot[7].t = chrono;
  collision_check();
  EXPECT_FALSE(shot[7].active);
  // Destroyed without a burst; the replacement took the freed slot.
  EXPECT_TRUE(unit[1].active);
  EXPECT_FLOAT_EQ(unit[1].hull, 100);
  EXPECT_FLOAT_EQ(unit[1].pos.y, 300);
  shot[7] = saved;
  for (int i = 0; i < MAX_EXPLOSIONS; i++)
    EXPECT_EQ(explosion[i].property, 9);

  for (int k = 0; k < 100; k++)
    sim_pass(16);
  EXPECT_TRUE(unit[0].active);
  EXPECT_EQ(AL.u.i[0], 0);
  for (int u = 0; u < MAX_UNITS; u++)
    EXPECT_TRUE(!unit[u].active || unit[u].om != nullptr) << "unit " << u;
}

}  // namespace
