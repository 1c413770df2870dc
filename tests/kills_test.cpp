// The player's kills: counted and told on the console, through the real
// collision check in the real world.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "testwin.h"
#include "variablen.h"
#include "collision.h"
#include "damage.h"
#include "ending.h"
#include "lists.h"
#include "world.h"
#include "handmade.h"

namespace {

const short VICTIM = 1;
const short MISSILE_SLOT = 2;
const short FRIEND = 12;
const short ENEMY = 13;

class Kills : public ::testing::Test {
protected:
  void SetUp() override
  {
    clear_world();
    reset_ending();
    ASSERT_TRUE(load_real_world()) << "the models in the data directory could not be loaded";
    for (short u = 1; u < MAX_UNITS; u++)
      kill_unit(u);
    // 1:23.4 into the flight.
    flight_begun = true;
    flight_start = 1000;
    chrono = 1000 + 83400;
    fmult = 0.01f;
  }

  void TearDown() override
  {
    free_unit_matrices();
    reset_ending();
  }

  void fighter(short u, short mod, short party, VECTOR pos, float hull)
  {
    struct unit* n = &unit[u];
    n->active = true;
    n->type = UNIT_FIGHTER;
    n->status = AI_DUMBFIRE;
    n->model = mod;
    n->party = party;
    n->vulnerable = true;
    n->shield = 0;
    n->hull = hull;
    n->pos = pos;
    n->m = identity_matrix_f;
    alloc_unit_matrices(u);
  }

  void laser_at(VECTOR pos, short firer)
  {
    struct shot* s = &shot[0];
    s->active = true;
    s->pos = pos;
    s->m = identity_matrix_f;
    s->speed = 300;
    s->t = chrono;
    s->property = firer;
    s->type = LASER;
  }

  void missile_at(VECTOR pos, short launcher)
  {
    struct unit* n = &unit[MISSILE_SLOT];
    n->active = true;
    n->type = UNIT_MISSILE;
    n->status = AI_DUMBFIRE;
    n->model = MODEL_MISSILE;
    n->party = unit[launcher].party;
    n->property = (char)launcher;
    n->vulnerable = true;
    n->hull = 100;
    n->pos = pos;
    n->m = identity_matrix_f;
    n->speed_ist.z = n->speed_soll.z = 200;
    n->t = chrono;
    alloc_unit_matrices(MISSILE_SLOT);
  }
};

struct KillCase {
  const char* name;
  short by;         // who fired or launched
  bool missile;     // else a laser
  short model;      // the fighter struck
  short party;
  float hull;       // 10 dies of a laser (15) or a missile (40)
  int kills_before;
  int kills_after;
  const char* told;  // the console line, "" for none
};

TEST_F(Kills, OnlyThePlayersKillsCountAndAreTold)
{
  const KillCase cases[] = {
      {"player's laser downs an enemy kelpa", SLOT_PLAYER, false, MODEL_ENEMY_FIGHTER, PARTY_ENEMY, 10, 0, 1,
       "Kill: enemy fighter kelpa1 at 1:23.4 (1 so far)\n"},
      {"player's missile downs an enemy vantor", SLOT_PLAYER, true, MODEL_PLAYER_SHIP, PARTY_ENEMY, 10, 2, 3,
       "Kill: enemy fighter vantor02 at 1:23.4 (3 so far)\n"},
      {"player's laser only damages", SLOT_PLAYER, false, MODEL_ENEMY_FIGHTER, PARTY_ENEMY, 100, 0, 0, ""},
      {"player's missile only damages", SLOT_PLAYER, true, MODEL_ENEMY_FIGHTER, PARTY_ENEMY, 100, 0, 0, ""},
      {"the friend's laser downs an enemy", FRIEND, false, MODEL_ENEMY_FIGHTER, PARTY_ENEMY, 10, 0, 0, ""},
      {"the friend's missile downs an enemy", FRIEND, true, MODEL_ENEMY_FIGHTER, PARTY_ENEMY, 10, 0, 0, ""},
      {"an enemy's laser downs the friend", ENEMY, false, MODEL_FRIEND_FIGHTER, PARTY_PLAYER, 10, 0, 0, ""},
      {"player's laser downs the friend", SLOT_PLAYER, false, MODEL_FRIEND_FIGHTER, PARTY_PLAYER, 10, 1, 1,
       "Friendly fire: kelpa2 shot down at 1:23.4\n"},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (short u = 1; u < MAX_UNITS; u++)
      kill_unit(u);
    for (int s = 0; s < MAX_SHOTS; s++)
      shot[s].active = false;
    fighter(FRIEND, MODEL_FRIEND_FIGHTER, PARTY_PLAYER, vec(0, 900, 0), 100);
    fighter(ENEMY, MODEL_ENEMY_FIGHTER, PARTY_ENEMY, vec(0, -900, 0), 100);
    fighter(VICTIM, c.model, c.party, vec(0, 500, 0), c.hull);
    if (c.missile)
      missile_at(vec(0, 501, 0), c.by);
    else
      laser_at(vec(0, 501, 0), c.by);
    make_AL();
    player_kills = c.kills_before;

    testing::internal::CaptureStdout();
    collision_check();
    std::string said = testing::internal::GetCapturedStdout();

    // Struck: shot down (its replacement stands at the station now) or hurt.
    bool replaced = unit[VICTIM].pos.y == 300.0f;
    EXPECT_EQ(replaced, c.hull <= 15);
    EXPECT_TRUE(replaced || unit[VICTIM].hull < c.hull) << "the fighter was not struck";
    EXPECT_EQ(player_kills, c.kills_after);
    EXPECT_EQ(said, c.told);
  }
}

// A kill before the flight's first pass has ended is told at 0:00.0, and a
// missile of the player's that downs a fighter whose slot takes the
// replacement at once names the fighter that was shot down.
TEST_F(Kills, TheKillIsToldWithTheFlightClock)
{
  flight_begun = false;
  fighter(VICTIM, MODEL_ENEMY_FIGHTER, PARTY_ENEMY, vec(0, 500, 0), 10);
  missile_at(vec(0, 501, 0), SLOT_PLAYER);
  make_AL();
  testing::internal::CaptureStdout();
  collision_check();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Kill: enemy fighter kelpa1 at 0:00.0 (1 so far)\n");
  // The replacement took the slot; it is not what was shot down.
  ASSERT_TRUE(unit[VICTIM].active);
  EXPECT_EQ(unit[VICTIM].model, MODEL_PLAYER_SHIP);

  reset_ending();
  EXPECT_EQ(player_kills, 0) << "a new flight starts without kills";
}

}  // namespace
