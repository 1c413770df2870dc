// One simulation pass of the main loop (collision check through the lead
// point, no input and no drawing) on the start scenario and on a world with
// every table full.  The passes are timed as a running loop, 16 ms of game
// time apart; every kBatch passes the world is put back to its starting
// state with the clock stopped, so the figure is the mean pass over the
// first kBatch passes of that state and the pause costs almost nothing.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <allegro.h>

#include "variablen.h"
#include "gameloop.h"
#include "collision.h"
#include "explode.h"
#include "lists.h"
#include "motion.h"
#include "units.h"
#include "weapons.h"
#include "world.h"
#include "loadworld.h"

namespace {

bool world_loaded = false;

bool load_world(void)
{
  if (!world_loaded) {
    if (chdir(PARALLAX_DATA_DIR) != 0)
      return false;
    init.an = 0.0325f;
    if (!init_3d_world())
      return false;
    init_explode();
    world_loaded = true;
  }
  return true;
}

void sim_pass(void)
{
  collision_check();
  proceed_world();
}

// A copy of the whole world, part matrices included, to start every
// timed pass from the same state.
struct Snapshot {
  struct unit units[MAX_UNITS];
  MATRIX_f om[MAX_UNITS][128];
  struct shot shots[MAX_SHOTS];
  struct explosion explosions[MAX_EXPLOSIONS];
  struct list al, rl;
  struct camera cam;
  struct movements moves[MAX_MOVEMENTS];
  int moves_anz;
  int clock;
};

Snapshot saved;

void take_snapshot(void)
{
  memcpy(saved.units, unit, sizeof(unit));
  for (int u = 0; u < MAX_UNITS; u++)
    if (unit[u].om)
      memcpy(saved.om[u], unit[u].om, sizeof(MATRIX_f) * model[unit[u].model].obj_anz);
  memcpy(saved.shots, shot, sizeof(shot));
  memcpy(saved.explosions, explosion, sizeof(explosion));
  saved.al = AL;
  saved.rl = RL;
  saved.cam = camera;
  memcpy(saved.moves, movements, sizeof(movements));
  saved.moves_anz = movements_anz;
  saved.clock = chrono;
}

void restore_snapshot(void)
{
  for (int u = 0; u < MAX_UNITS; u++) {
    free(unit[u].om);
    unit[u].om = NULL;
  }
  memcpy(unit, saved.units, sizeof(unit));
  for (int u = 0; u < MAX_UNITS; u++) {
    if (!saved.units[u].om)
      continue;
    int n = model[unit[u].model].obj_anz;
    unit[u].om = (MATRIX_f*)malloc(sizeof(MATRIX_f) * (n > 0 ? n : 1));
    memcpy(unit[u].om, saved.om[u], sizeof(MATRIX_f) * n);
  }
  memcpy(shot, saved.shots, sizeof(shot));
  memcpy(explosion, saved.explosions, sizeof(explosion));
  AL = saved.al;
  RL = saved.rl;
  camera = saved.cam;
  memcpy(movements, saved.moves, sizeof(movements));
  movements_anz = saved.moves_anz;
  chrono = saved.clock;
  fmult = 0.016f;
}

void start_scenario(void)
{
  for (int u = 0; u < MAX_UNITS; u++) {
    free(unit[u].om);
    unit[u].om = NULL;
  }
  memset(unit, 0, sizeof(unit));
  memset(shot, 0, sizeof(shot));
  memset(explosion, 0, sizeof(explosion));
  movements_anz = 0;
  place_scenario();
  chrono = 1000;
  fmult = 0.016f;
  unit[0].target = 13;
  make_AL();
  get_headings();
  make_RL();
}

// Every table full: the start scenario, missiles and extra enemies in the
// battle around the player, 128 shots criss-crossing it, 16 explosions.
void full_world(void)
{
  start_scenario();
  for (int u = 15; u < MAX_UNITS; u++) {
    struct unit* n = &unit[u];
    float a = (float)u * 0.7f;
    n->active = true;
    n->vulnerable = true;
    if (u % 2) {
      n->type = UNIT_MISSILE;
      n->model = MODEL_MISSILE;
      n->status = AI_ATTACKING;
      n->property = (char)(u % 3 == 0 ? 0 : 1);
      n->target = u % 3 == 0 ? 13 : 0;
      n->t = chrono;
      n->speed_ist.z = 150;
      n->speed_soll.z = 200;
    } else {
      n->type = UNIT_FIGHTER;
      n->model = MODEL_ENEMY_FIGHTER;
      n->status = AI_ATTACKING;
      n->party = PARTY_ENEMY;
      n->target = 0;
      n->speed_ist.z = 40;
      n->speed_soll.z = 50;
    }
    n->hull = 100;
    n->shield = 100;
    n->pos.x = 80.0f * cosf(a);
    n->pos.y = 30.0f * sinf(a * 1.3f);
    n->pos.z = -200.0f + 80.0f * sinf(a);
    get_y_rotate_matrix_f(&n->m, (float)(u * 16));
    alloc_unit_matrices((short)u);
  }
  for (int s = 0; s < MAX_SHOTS; s++) {
    short firer = (short)(s % 3 == 0 ? 0 : (s % 3 == 1 ? 1 : 13));
    float a = (float)s * 0.37f;
    shot[s].active = true;
    shot[s].pos.x = 120.0f * cosf(a);
    shot[s].pos.y = 40.0f * sinf(a * 2.1f);
    shot[s].pos.z = -250.0f + 150.0f * sinf(a);
    get_y_rotate_matrix_f(&shot[s].m, (float)(s * 8));
    shot[s].t = chrono;
    shot[s].speed = 350;
    shot[s].property = firer;
    shot[s].type = LASER;
  }
  for (int i = 0; i < MAX_EXPLOSIONS; i++) {
    VECTOR p = {(float)(i * 10), 0, -100.0f - i * 20};
    start_explode(&p, &unit[i % 15].m, &unit[i % 15].speed_ist.z, 0, false, NULL);
  }
  make_AL();
  get_headings();
  make_RL();
}

// Passes between two restores: about one second of play.
const int kBatch = 64;

void run(benchmark::State& state, void (*build)(void))
{
  if (!load_world()) {
    state.SkipWithError("the models in " PARALLAX_DATA_DIR " could not be loaded");
    return;
  }
  build();
  take_snapshot();
  int units = AL.u.anz, shots = AL.shot.anz, explosions = AL.explosion.anz;
  int left = kBatch;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      restore_snapshot();
      left = kBatch;
      state.ResumeTiming();
    }
    left--;
    chrono += 16;
    sim_pass();
  }
  restore_snapshot();
  state.counters["units"] = units;
  state.counters["shots"] = shots;
  state.counters["explosions"] = explosions;
}

void BM_PassStartScenario(benchmark::State& state)
{
  run(state, start_scenario);
}
BENCHMARK(BM_PassStartScenario)->Unit(benchmark::kMicrosecond);

void BM_PassFullWorld(benchmark::State& state)
{
  run(state, full_world);
}
BENCHMARK(BM_PassFullWorld)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
