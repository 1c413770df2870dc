// Half an hour of game time in the real scenario at changing frame times,
// with the AI fighting and a random player at the controls, checking the
// world after every pass.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <stdio.h>
#include <random>
#include <string>

#include "testwin.h"
#include "variablen.h"
#include "collision.h"
#include "explode.h"
#include "gameloop.h"
#include "lists.h"
#include "motion.h"
#include "units.h"
#include "weapons.h"

namespace {

// Runs the game's global tables (units, shots, explosions, active lists) through a fight, with
// chance at unit 0's controls. Each turn of the test loop advances the clock by 1 to 50 ms, checks
// collisions, lets the random player act and then moves the world. The tables are then searched
// for numbers that are not finite and for broken links, and the first fault ends the test.
// Counters collected on the way show at the end whether shots, missiles and explosions really
// happened.
const int SOAK_MS = 30 * 60 * 1000;

// The fixed seed gives the same rolls in each run and with each standard library, since roll()
// takes the raw output instead of a library distribution.
std::mt19937 rng(20240611u);

int roll(int n)
{
  // Yields 0 to n - 1; n must be above zero, or the remainder divides by zero.
  return (int)(rng() % (unsigned)n);
}

float axis_value(void)
{
  // Often centred, otherwise anywhere in full deflection.
  if (roll(3) == 0)
    return 0;
  // Steps of 0.001 from -1 to 1, both ends included: a roll of 500 gives -0.5.
  return (float)roll(2001) / 1000.0f - 1.0f;
}

bool finite_vector(const VECTOR& v)
{
  return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

bool finite_matrix(const MATRIX_f& m)
{
  for (int r = 0; r < 3; r++) {
    if (!isfinite(m.t[r]))
      return false;
    for (int c = 0; c < 3; c++)
      if (!isfinite(m.v[r][c]))
        return false;
  }
  return true;
}

int enemy_fighters(void)
{
  int n = 0;
  for (int u = 0; u < MAX_UNITS; u++)
    n += unit[u].active && unit[u].type == UNIT_FIGHTER && unit[u].party == 1;
  return n;
}

// shots counts volleys, so both guns firing together add one. The test loop fills in explosions;
// random_player counts the rest.
struct Counts {
  int shots, missiles, explosions, target_changes;
};

void fire_from(signed char emitter)
{
  MATRIX_f m;
  get_object_matrix(0, emitter, &m);
  start_shot(&m, 0, unit[0].speed_ist.z, LASER);
}

// What the player's controls do with the stick and the command keys, driven
// by chance instead of the keyboard and the joystick.
void random_player(Counts* n)
{
  struct unit* p = &unit[0];
  MODEL* mod = &model[p->model];

  // The player changes habits every few seconds: holding the trigger,
  // launching missiles, pressing anything, or just flying.
  static int mode, mode_until;
  // The habit outlives the call and is held for 500 to 4499 ms. Mode 3 has no branch below, so all
  // buttons stay released.
  if (chrono > mode_until) {
    mode = roll(4);
    mode_until = chrono + 500 + roll(4000);
  }
  stick.present = true;
  for (int i = 0; i < 3; i++)
    stick.axis[i] = axis_value();
  // Buttons are rewritten in each pass, so b[2] and b[3] can only be down in mode 2.
  for (int i = 0; i < 4; i++)
    stick.b[i] = mode == 2 && roll(4) == 0;
  if (mode == 0)
    stick.b[0] = roll(5) != 0;
  if (mode == 1)
    stick.b[1] = roll(3) == 0;

  // Now and then a command key.
  if (roll(30) == 0) {
    short before = (short)p->target;
    switch (roll(8)) {
      case 0: p->target = get_nearest_enemy_target(0); break;
      case 1: get_next_target(0); break;
      case 2: get_previous_target(0); break;
      case 3: p->target = target_unit_near_reticule(); break;
      case 4: p->target = 0; break;
      // Guns 0 and 1 take turns, 2 fires both; the key switches between the pair and single fire.
      case 5: p->gun = p->gun <= 1 ? 2 : 0; break;
      case 6: p->speed_soll.z = (float)roll(91); break;
      case 7:
        // The range is tested before target serves as an index. Target 0 is the player's own unit,
        // so the wanted speed then becomes its present one.
        if (p->target >= 0 && p->target < MAX_UNITS)
          p->speed_soll.z = unit[p->target].speed_ist.z;
        break;
    }
    n->target_changes += p->target != before;
  }

  // shotdelay lies in the future after a gun shot: a single shot at 5000 sets 5400, so the next
  // can come at 5401.
  if (stick.b[0] && chrono - p->shotdelay > 0) {
    if (p->gun == 2) {
      fire_from(mod->remit);
      fire_from(mod->lemit);
      p->shotdelay = chrono + 800;
    } else {
      fire_from(p->gun == 1 ? mod->remit : mod->lemit);
      p->gun = 1 - p->gun;
      p->shotdelay = chrono + 400;
    }
    n->shots++;
  }
  // Shares shotdelay with the guns. After that shot at 5000 a missile has to wait until 5651, so a
  // gun and a missile never fire in the same pass.
  if (stick.b[1] && chrono - p->shotdelay > 250) {
    // Target 0 means no target, so the missile flies unguided; b[3] forces the same with a target
    // set.
    if (p->target != 0 && !stick.b[3])
      start_missile(0, mod->mounting01, (short)p->target, AI_ATTACKING);
    else
      start_missile(0, mod->mounting02, (short)p->target, AI_DUMBFIRE);
    p->shotdelay = chrono;
    n->missiles++;
  }
  p->wink_soll.x = stick.axis[0] * 180;
  // b[3] moves the second axis from y to z, and the axis not in use is set to zero.
  p->wink_soll.y = stick.b[3] ? 0 : stick.axis[1] * 180;
  p->wink_soll.z = stick.b[3] ? stick.axis[1] * 180 : 0;
}

// One pass of the main loop in its order, without drawing.
void soak_pass(int ms, Counts* n)
{
  // The clock and the frame time in seconds (20 ms gives 0.02) are set first, so the whole pass
  // works with the same time.
  chrono += ms;
  fmult = ms / 1000.0f;
  fcount = (float)chrono;
  collision_check();
  random_player(n);
  proceed_world();
}

// Everything a pass must leave sound; the first fault found, or "".
std::string world_fault(void)
{
  char buf[160];
  if (!unit[0].active)
    return "the player's unit is gone";
  // The count is tested first, so that entry 0 is only read from a list that has one.
  if (AL.u.anz < 1 || AL.u.i[0] != 0)
    return "the player is not first in the active list";
  for (int u = 0; u < MAX_UNITS; u++) {
    struct unit* n = &unit[u];
    if (!n->active)
      continue;
    MODEL* mod = &model[n->model];
    snprintf(buf, sizeof(buf), "unit %d (type %d, model %d): ", u, n->type, n->model);
    // Must come before the loop over the parts, which reads through this pointer.
    if (!n->om)
      return std::string(buf) + "no part matrices";
    if (mod->obj_anz < 1)
      return std::string(buf) + "model without parts";
    for (int o = 0; o < mod->obj_anz; o++)
      if (!finite_matrix(n->om[o]))
        return std::string(buf) + "part matrix not finite";
    if (!finite_vector(n->pos) || !finite_matrix(n->m) || !finite_vector(n->speed_ist) ||
        !finite_vector(n->wink_ist) || !finite_vector(n->heading) || !isfinite(n->shield) ||
        !isfinite(n->hull))
      return std::string(buf) + "position, attitude or motion not finite";
    // The upper and lower bounds matter because target is used as an index into unit; 0 is allowed
    // and stands for none.
    if (n->target < 0 || n->target >= MAX_UNITS)
      return std::string(buf) + "target outside the table";
  }
  for (int s = 0; s < MAX_SHOTS; s++)
    if (shot[s].active && (!finite_vector(shot[s].pos) || !finite_matrix(shot[s].m) ||
                           !finite_vector(shot[s].heading)))
      return "shot " + std::to_string(s) + " not finite";
  for (int i = 0; i < MAX_EXPLOSIONS; i++)
    if (explosion[i].active &&
        (!finite_vector(explosion[i].pos) || !finite_matrix(explosion[i].m) ||
         !isfinite(explosion[i].mult) || !isfinite(explosion[i].speed)))
      return "explosion " + std::to_string(i) + " not finite";
  // Without a target the lead point is not judged.
  if (!finite_vector(vorhalt) && unit[0].target != 0)
    return "lead point not finite";
  return "";
}

TEST(Soak, HalfAnHourOfBattleLeavesTheWorldSound)
{
  clear_world();
  ASSERT_TRUE(load_real_world()) << "the models in the data directory could not be loaded";
  init_explode();
  // Starting above zero makes random_player choose a habit on its first call, as mode_until begins
  // at 0.
  chrono = 1000;
  fcount = 1000;
  make_AL();
  get_headings();
  make_RL();

  Counts n = {0, 0, 0, 0};
  int enemies = enemy_fighters();
  // With no enemies at the start, the check for lost ones in the loop could pass without proving
  // anything.
  ASSERT_GT(enemies, 0);
  int passes = 0, most_units = 0, most_shots = 0, most_explosions = 0;
  int start = chrono;
  while (chrono - start < SOAK_MS) {
    int before[MAX_EXPLOSIONS];
    // Remembers each slot's t before the pass, with -1 for an idle slot, to tell new explosions
    // from those already running.
    for (int i = 0; i < MAX_EXPLOSIONS; i++)
      before[i] = explosion[i].active ? explosion[i].t : -1;

    soak_pass(1 + roll(50), &n);
    passes++;

    std::string fault = world_fault();
    ASSERT_EQ(fault, "") << "after pass " << passes << " at " << chrono << " ms";
    int now = enemy_fighters();
    ASSERT_GE(now, enemies) << "an enemy was lost without a replacement, pass " << passes;
    // The latest count becomes the new floor: after a rise from 5 to 6, falling back to 5 fails.
    enemies = now;

    // A slot reused within the pass still counts, as its t differs; an explosion that starts and
    // ends inside one pass is not seen.
    for (int i = 0; i < MAX_EXPLOSIONS; i++)
      n.explosions += explosion[i].active && explosion[i].t != before[i];
    most_units = AL.u.anz > most_units ? AL.u.anz : most_units;
    most_shots = AL.shot.anz > most_shots ? AL.shot.anz : most_shots;
    most_explosions = AL.explosion.anz > most_explosions ? AL.explosion.anz : most_explosions;
  }
  printf("soak: %d passes, %d player volleys, %d missiles, %d explosions, %d target changes,"
         " %d enemies at the end; at most %d units, %d shots, %d explosions at once\n",
         passes, n.shots, n.missiles, n.explosions, n.target_changes, enemies, most_units,
         most_shots, most_explosions);
  // The run must have been a fight, not an empty sky.
  EXPECT_GT(n.shots, 100);
  EXPECT_GT(n.missiles, 10);
  EXPECT_GT(n.explosions, 10);
}

}  // namespace
