// Hitting what the nose is aimed at: the real models, the real lead point,
// the real shot and the real collision check, pass by pass at the frame
// rates players see.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "testwin.h"
#include "variablen.h"
#include "collision.h"
#include "damage.h"
#include "gameloop.h"
#include "lists.h"
#include "motion.h"
#include "weapons.h"
#include "world.h"
#include "handmade.h"

namespace {

const short TARGET = 1;

VECTOR sub(VECTOR a, VECTOR b) { return vec(a.x - b.x, a.y - b.y, a.z - b.z); }
VECTOR add(VECTOR a, VECTOR b) { return vec(a.x + b.x, a.y + b.y, a.z + b.z); }
VECTOR scale(VECTOR a, float s) { return vec(a.x * s, a.y * s, a.z * s); }
float dot(VECTOR a, VECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(VECTOR a) { return sqrtf(dot(a, a)); }
VECTOR unit_of(VECTOR a) { return scale(a, 1.0f / length(a)); }
VECTOR cross(VECTOR a, VECTOR b)
{
  return vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// An attitude whose nose (local -z) points along `ahead`, its own y as near
// `up` as the nose allows.
MATRIX_f nose_along(VECTOR ahead, VECTOR up)
{
  VECTOR z = scale(unit_of(ahead), -1.0f);
  VECTOR x = unit_of(cross(up, z));
  VECTOR y = cross(z, x);
  MATRIX_f m = identity_matrix_f;
  VECTOR rows[3] = {x, y, z};
  for (int r = 0; r < 3; r++) {
    m.v[r][0] = rows[r].x;
    m.v[r][1] = rows[r].y;
    m.v[r][2] = rows[r].z;
  }
  return m;
}

// The player's attitude as the player step keeps it: the camera holds the
// ship's local-to-world rotation, the ship its transpose.
void set_player_attitude(const MATRIX_f& m)
{
  unit[SLOT_PLAYER].m = m;
  camera.m = identity_matrix_f;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      camera.m.v[r][c] = m.v[c][r];
}

float radius_of(short mod) { return model[mod].size / 2; }

// The real scenario with everything but the player and one fighter taken
// out: nothing else can stop a shot.
class Gunnery : public ::testing::Test {
protected:
  void SetUp() override
  {
    clear_world();
    ASSERT_TRUE(load_real_world()) << "the models in the data directory could not be loaded";
    for (short u = 1; u < MAX_UNITS; u++)
      kill_unit(u);
    chrono = 1000;
    fcount = 1000;
    unit[SLOT_PLAYER].pos = vec(0, 0, 0);
    unit[SLOT_PLAYER].speed_ist.z = unit[SLOT_PLAYER].speed_soll.z = 0;
    set_player_attitude(identity_matrix_f);
    make_AL();
  }

  void TearDown() override
  {
    free_unit_matrices();
  }

  // A fighter of model `mod` at pos flying straight along `ahead` at
  // `speed`; it takes every hit and never dies.
  void place_target(short mod, VECTOR pos, VECTOR ahead, VECTOR up, float speed)
  {
    struct unit* n = &unit[TARGET];
    n->active = true;
    n->type = UNIT_FIGHTER;
    n->status = AI_DUMBFIRE;
    n->model = mod;
    n->party = PARTY_ENEMY;
    n->vulnerable = false;
    n->shield = 1e6f;
    n->hull = 100;
    n->pos = pos;
    n->m = nose_along(ahead, up);
    n->speed_ist.z = n->speed_soll.z = speed;
    n->wink_ist = n->wink_soll = null;
    alloc_unit_matrices(TARGET);
  }

  int hits_taken(void) { return (int)lroundf((1e6f - unit[TARGET].shield) / 15.0f); }

  void clear_shots(void)
  {
    for (int s = 0; s < MAX_SHOTS; s++)
      shot[s].active = false;
    for (int e = 0; e < MAX_EXPLOSIONS; e++)
      explosion[e].active = false;
  }
};

// The length of pass k at `rate` passes a second, in whole milliseconds as
// the game's clock gives them: 33, 33, 34, ... at 30.
int pass_ms(int rate, int k)
{
  return (int)((k + 1) * 1000L / rate - k * 1000L / rate);
}

// One pass of the main loop as the game runs it, with a pilot whose hands
// act between the collision check and the world's motion.
template <typename Hands>
void game_pass_with(int ms, Hands hands)
{
  chrono += ms;
  fmult = ms / 1000.0f;
  fcount = (uint32_t)chrono;
  collision_check();
  hands();
  proceed_world();
}

// --- the nose on the lead point --------------------------------------------

struct AimCase {
  std::string name;
  short target_model;
  float crossing;  // units a second across the line of sight
  int rate;        // passes a second
};
void PrintTo(const AimCase& c, std::ostream* os) { *os << c.name; }

class NoseOnTheLeadPoint : public Gunnery, public ::testing::WithParamInterface<AimCase> {};

// Volleys of both guns at a fighter 100 units ahead, still or crossing in
// twenty directions round the line of sight, each at its own distance so
// that the shots' steps fall differently on the sphere. The pilot holds the
// nose exactly on the lead point the game shows and fires.
TEST_P(NoseOnTheLeadPoint, NearlyEveryShotHits)
{
  const AimCase& c = GetParam();
  const int volleys = 20;
  int fired = 0, hits = 0;
  int pass = 0;
  MODEL* ship = &model[unit[SLOT_PLAYER].model];

  for (int v = 0; v < volleys; v++) {
    clear_shots();
    float a = v * 2.0f * (float)M_PI / volleys;
    VECTOR across = vec(cosf(a), sinf(a), 0);
    place_target(c.target_model, vec(0, 0, -100.0f - 0.37f * v), across, vec(0, 0, 1), c.crossing);
    unit[SLOT_PLAYER].target = TARGET;
    make_AL();
    calc_vorhalt(TARGET);
    int before = hits_taken();
    bool fire = true;

    // A second of passes: the shots reach the fighter within a third.
    for (int elapsed = 0; elapsed < 1000; pass++) {
      int ms = pass_ms(c.rate, pass);
      elapsed += ms;
      game_pass_with(ms, [&] {
        // The lead point shown after the last pass, the nose right on it.
        set_player_attitude(nose_along(sub(vorhalt, unit[SLOT_PLAYER].pos), vec(0, 1, 0)));
        if (!fire)
          return;
        for (signed char emitter : {ship->lemit, ship->remit}) {
          MATRIX_f m;
          get_object_matrix(SLOT_PLAYER, emitter, &m);
          start_shot(&m, SLOT_PLAYER, unit[SLOT_PLAYER].speed_ist.z, LASER);
          fired++;
        }
        fire = false;
      });
    }
    hits += hits_taken() - before;
  }

  fprintf(stderr, "| %s | %s | %d | %d of %d |\n", model_files[c.target_model],
          c.crossing > 0 ? "crossing at 20 u/s" : "still", c.rate, hits, fired);
  ASSERT_EQ(fired, 2 * volleys);
  // Nearly every shot: at most one in twenty may graze past.
  EXPECT_GE(hits, fired * 19 / 20) << hits << " of " << fired << " shots hit";
}

std::vector<AimCase> aim_cases(void)
{
  struct {
    const char* name;
    short mod;
  } targets[] = {
      {"enemy_kelpa", MODEL_ENEMY_FIGHTER},
      {"friend_kelpa", MODEL_FRIEND_FIGHTER},
      {"vantor", MODEL_PLAYER_SHIP},
  };
  std::vector<AimCase> cases;
  for (auto& t : targets)
    for (float crossing : {0.0f, 20.0f})
      for (int rate : {10, 30, 100, 300})
        cases.push_back({std::string(t.name) + (crossing > 0 ? "_crossing_at_" : "_still_at_") + std::to_string(rate),
                         t.mod, crossing, rate});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, NoseOnTheLeadPoint, ::testing::ValuesIn(aim_cases()),
                         [](const testing::TestParamInfo<AimCase>& i) { return i.param.name; });

// --- a path through the sphere between two passes ---------------------------

struct SweepCase {
  std::string name;
  int rate;            // passes a second
  bool missile;        // a missile of the player's instead of a laser
  float crossing;      // the fighter's speed across the projectile's path
  float offset;        // the path's nearest approach to the fighter's centre, in radii
  bool hit;
};
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class PathThroughTheSphere : public Gunnery, public ::testing::WithParamInterface<SweepCase> {};

// A laser or missile flies along -z past a kelpa that crosses along +x. Seen
// from the fighter, the projectile runs a straight line whose nearest point
// is `offset` radii from the centre, and the passes fall so that the
// projectile stands outside the sphere at every pass: just before the
// sphere at one and just past it at the next. Only a check of the path
// between the passes can find the hit.
TEST_P(PathThroughTheSphere, CountsWhereThePathEnters)
{
  const SweepCase& c = GetParam();
  const short mod = MODEL_ENEMY_FIGHTER;
  const float r = radius_of(mod);
  const float speed = c.missile ? 200.0f : 300.0f;
  VECTOR centre = vec(0, 0, -200);
  place_target(mod, centre, vec(1, 0, 0), vec(0, 1, 0), c.crossing);
  unit[SLOT_PLAYER].target = TARGET;

  // Seen from the fighter the projectile moves at rel per second; its
  // nearest point lies straight above the centre.
  VECTOR rel = vec(-c.crossing, 0, -speed);
  VECTOR nearest = vec(0, c.offset * r, 0);
  // The check of pass k sees the moves of the passes before it: choose the
  // start so that the checks of passes k0 and k0 + 1 fall half a move
  // before and half a move after the nearest point.
  int k0 = c.rate * 3 / 10;
  long before_ms = 0;
  for (int k = 0; k < k0; k++)
    before_ms += pass_ms(c.rate, k);
  float lead_s = (before_ms + pass_ms(c.rate, k0) / 2.0f) / 1000.0f;
  VECTOR start = add(centre, sub(nearest, scale(rel, lead_s)));
  float half_step = length(rel) * pass_ms(c.rate, k0) / 2000.0f;
  ASSERT_GT(half_step * half_step + nearest.y * nearest.y, r * r) << "a point check would find it";

  short projectile;
  if (c.missile) {
    projectile = 2;
    struct unit* n = &unit[projectile];
    n->active = true;
    n->type = UNIT_MISSILE;
    n->status = AI_DUMBFIRE;
    n->model = MODEL_MISSILE;
    n->party = PARTY_PLAYER;
    n->property = SLOT_PLAYER;
    n->vulnerable = true;
    n->hull = 100;
    n->shield = 0;
    n->pos = start;
    n->m = identity_matrix_f;
    n->speed_ist.z = n->speed_soll.z = speed;
    n->t = chrono;
    alloc_unit_matrices(projectile);
  } else {
    MATRIX_f m = identity_matrix_f;
    m.t[0] = start.x;
    m.t[1] = start.y;
    m.t[2] = start.z;
    start_shot(&m, SLOT_PLAYER, 0, LASER);
    projectile = 0;
    ASSERT_TRUE(shot[0].active);
  }
  make_AL();

  auto flying = [&] { return c.missile ? unit[projectile].active : shot[projectile].active; };
  // The passes of the main loop, looked at right after the collision check.
  int pass = 0;
  for (; pass <= k0 + 1; pass++) {
    chrono += pass_ms(c.rate, pass);
    fmult = pass_ms(c.rate, pass) / 1000.0f;
    collision_check();
    if (!flying())
      break;
    proceed_world();
  }

  EXPECT_EQ(unit[TARGET].shield < 1e6f, c.hit);
  EXPECT_EQ(flying(), !c.hit);
  if (!c.hit)
    return;
  EXPECT_EQ(pass, k0 + 1) << "struck at the wrong pass";
  // The burst (and the projectile) where the path entered the sphere: on
  // its surface, on the side the projectile came from, drifting with the
  // fighter.
  int burst = -1;
  for (int e = 0; e < MAX_EXPLOSIONS; e++)
    if (explosion[e].active && explosion[e].property == SLOT_PLAYER)
      burst = e;
  ASSERT_GE(burst, 0);
  VECTOR at = sub(explosion[burst].pos, unit[TARGET].pos);
  EXPECT_NEAR(length(at), r, 1e-3f);
  EXPECT_NEAR(at.y, nearest.y, 1e-3f) << "off the projectile's path";
  EXPECT_LT(dot(sub(at, nearest), rel), 0.0f) << "where the path leaves, not where it enters";
  EXPECT_FLOAT_EQ(explosion[burst].speed, c.crossing);
  if (!c.missile) {
    VECTOR s = sub(shot[projectile].pos, unit[TARGET].pos);
    EXPECT_NEAR(length(sub(s, at)), 0.0f, 1e-3f) << "the shot stopped elsewhere";
  }
}

std::vector<SweepCase> sweep_cases(void)
{
  std::vector<SweepCase> cases;
  for (bool missile : {false, true})
    for (int rate : {20, 60, 300})
      for (float crossing : {0.0f, 50.0f}) {
        // Near the edge: the closer to the edge, the shorter the chord; at
        // 300 passes a second only a chord of under half a step is missed.
        float inside = rate == 300 ? 0.999f : rate == 60 ? 0.97f : 0.9f;
        std::string name = std::string(missile ? "missile" : "laser") + "_at_" + std::to_string(rate) +
                           (crossing > 0 ? "_crossing" : "_still");
        cases.push_back({name + "_inside_the_edge", rate, missile, crossing, inside, true});
        cases.push_back({name + "_just_outside", rate, missile, crossing, 1.01f, false});
      }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, PathThroughTheSphere, ::testing::ValuesIn(sweep_cases()),
                         [](const testing::TestParamInfo<SweepCase>& i) { return i.param.name; });

}  // namespace
