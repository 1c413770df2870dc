// The unit slots: the fifteen units of the start scenario, the enemy that
// replaces every destroyed fighter, and the freeing of a slot.
#include "world.h"

#include <stdlib.h>
#include <allegro.h>

#include "variablen.h"
#include "lists.h"
#include "engine.h"
#include "input3DO.h"
#include "motion.h"

typedef enum { ROT_NONE, ROT_X, ROT_Y, ROT_Z } rot_axis_t;

// One row of the start scenario.
typedef struct {
  int type;
  char status;
  short model;
  short party;
  bool vulnerable;
  bool big;
  int target;
  float x, y, z;
  rot_axis_t m_axis;
  float m_angle;
  rot_axis_t spin_axis;
  float spin_angle;
  float speed_soll, speed_ist;
  float hull, shield;
} scenario_t;

// clang-format off
static const scenario_t scenario[SLOT_FREE_START] = {
  // the player's ship
  {UNIT_FIGHTER, AI_PLAYER, MODEL_PLAYER_SHIP, PARTY_PLAYER, false, false, 13, 0, 0, 30, ROT_Z, -30, ROT_NONE, 0, 1, 70, 100, 100},
  // enemy fighter
  {UNIT_FIGHTER, AI_ATTACKING, MODEL_ENEMY_FIGHTER, PARTY_ENEMY, true, false, SLOT_PLAYER, 0, 10, -140, ROT_NONE, 0, ROT_NONE, 0, 50, 0, 10, 10},
  // station
  {UNIT_OBJECT, AI_SELFROTATE, MODEL_STATION, PARTY_PLAYER, false, true, 0, 300, 300, -1700, ROT_NONE, 0, ROT_Z, 0.1f, 0, 0, 0, 0},
  // asteroids
  {UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID1, PARTY_NEUTRAL, false, false, 0, 100, 100, -1000, ROT_NONE, 0, ROT_Y, 0.1f, 0, 0, 0, 0},
  {UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID2, PARTY_NEUTRAL, false, false, 0, 100, 50, -1000, ROT_NONE, 0, ROT_Y, 0.1f, 0, 0, 0, 0},
  {UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID3, PARTY_NEUTRAL, false, false, 0, 200, 40, -860, ROT_NONE, 0, ROT_Y, 0.1f, 0, 0, 0, 0},
  {UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID3, PARTY_NEUTRAL, false, false, 0, 120, -40, -460, ROT_NONE, 0, ROT_Y, -0.1f, 0, 0, 0, 0},
  {UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID2, PARTY_NEUTRAL, false, false, 0, 0, 10, -360, ROT_NONE, 0, ROT_Y, 0.1f, 0, 0, 0, 0},
  {UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID1, PARTY_NEUTRAL, false, false, 0, -40, 20, -1300, ROT_NONE, 0, ROT_Y, -0.1f, 0, 0, 0, 0},
  {UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID2, PARTY_NEUTRAL, false, false, 0, 280, 300, -1600, ROT_NONE, 0, ROT_Y, -0.1f, 0, 0, 0, 0},
  {UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID3, PARTY_NEUTRAL, false, false, 0, 268, 250, -1500, ROT_NONE, 0, ROT_Y, 0.1f, 0, 0, 0, 0},
  {UNIT_OBJECT, AI_SELFROTATE, MODEL_ASTEROID3, PARTY_NEUTRAL, false, false, 0, -20, -10, -100, ROT_NONE, 0, ROT_Y, -0.1f, 0, 0, 0, 0},
  // friendly fighter, attacking unit 1
  {UNIT_FIGHTER, AI_ATTACKING, MODEL_FRIEND_FIGHTER, PARTY_PLAYER, true, false, 1, 20, 0, -50, ROT_NONE, 0, ROT_NONE, 0, 50, 0, 100, 100},
  // enemy fighter
  {UNIT_FIGHTER, AI_ATTACKING, MODEL_ENEMY_FIGHTER, PARTY_ENEMY, true, false, SLOT_PLAYER, 0, -10, -120, ROT_NONE, 0, ROT_NONE, 0, 20, 0, 100, 100},
  // friendly ship of the player's type, flying straight on
  {UNIT_FIGHTER, AI_DUMBFIRE, MODEL_PLAYER_SHIP, PARTY_PLAYER, false, false, 13, 0, 0, 200, ROT_NONE, 0, ROT_NONE, 0, 30, 0, 100, 100},
};
// clang-format on

static void rotation(MATRIX_f* m, rot_axis_t axis, float angle)
{
  switch (axis) {
  case ROT_X:
    get_x_rotate_matrix_f(m, angle);
    break;
  case ROT_Y:
    get_y_rotate_matrix_f(m, angle);
    break;
  case ROT_Z:
    get_z_rotate_matrix_f(m, angle);
    break;
  default:
    *m = identity_matrix_f;
    break;
  }
}

void alloc_unit_matrices(short u)
{
  int n = model[unit[u].model].obj_anz;
  int i;

  // A slot that is filled again must not leak its previous occupant's array,
  // nor hand on its part movements.
  drop_movements(u);
  free(unit[u].om);
  unit[u].om = NULL;
  if (n < 1)
    n = 1;
  unit[u].om = (MATRIX_f*)malloc(sizeof(MATRIX_f) * n);
  for (i = 0; i < n; i++)
    unit[u].om[i] = identity_matrix_f;
  if (model[unit[u].model].obj_anz > 0)
    calc_objects(u, 0, &null);
}

static void place_unit(int u, const scenario_t* s)
{
  struct unit* n = &unit[u];
  n->active = true;
  n->type = s->type;
  n->status = s->status;
  n->model = s->model;
  n->party = s->party;
  n->vulnerable = s->vulnerable;
  n->big = s->big;
  n->target = s->target;
  n->pos.x = s->x;
  n->pos.y = s->y;
  n->pos.z = s->z;
  rotation(&n->m, s->m_axis, s->m_angle);
  if (s->spin_axis != ROT_NONE)
    rotation(&n->selfrotate, s->spin_axis, s->spin_angle);
  n->speed_soll.z = s->speed_soll;
  n->speed_ist.z = s->speed_ist;
  n->hull = s->hull;
  n->shield = s->shield;
}

void place_scenario(void)
{
  int u;

  camera.m = identity_matrix_f;
  for (u = 0; u < SLOT_FREE_START; u++)
    place_unit(u, &scenario[u]);
  // The first free slot starts with the part matrices of model 0 ready.
  for (u = 0; u <= SLOT_FREE_START; u++)
    alloc_unit_matrices((short)u);
}

void init_new_unit(void)
{
  int u;
  struct unit* n;

  u = free_slot(unit);
  if (u < 0)
    return;

  n = &unit[u];
  n->active = true;
  n->model = MODEL_PLAYER_SHIP;
  n->type = UNIT_FIGHTER;
  n->status = AI_ATTACKING;
  get_x_rotate_matrix_f(&n->m, 128);
  n->pos.x = 300;
  n->pos.y = 300;
  n->pos.z = -1680;
  n->speed_soll.z = 20;
  n->speed_ist.z = 0;
  n->target = SLOT_PLAYER;
  n->shield = 100;
  n->vulnerable = true;
  n->party = PARTY_ENEMY;
  n->hull = 100;
  alloc_unit_matrices((short)u);
}

void kill_unit(short u)
{
  struct unit* n = &unit[u];

  // The unit update and the collision passes still see units killed
  // earlier in this pass; their matrices are gone already.
  if (!n->active)
    return;
  n->active = false;
  free(n->om);
  n->om = NULL;
  // Nothing of the dead unit may pass to whoever takes the slot next, often
  // in this same pass: no gun movements, engine outlines or hit flash.
  drop_movements(u);
  clear_engine_outlines(u);
  n->justhit = 0;
  n->moved = null;

  // The player's target is gone: the monitor shows noise for a second.
  if (u != SLOT_PLAYER && unit[SLOT_PLAYER].target == u) {
    mrauschen = chrono_plus(chrono, 1000);
    unit[SLOT_PLAYER].target = NO_TARGET;
  }
}
