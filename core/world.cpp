// The fixed scenario: sixteen models, eight collision meshes, fifteen units,
// and the enemy that replaces every destroyed fighter.
#include "world.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <allegro.h>

#include "variablen.h"
#include "lists.h"
#include "coldet.h"
#include "input3DO.h"
#include "motion.h"

// Which mesh comes from which model's root part, in building order:
// {shape, model it is filed under}.
// clang-format off
static const short mesh_table[8][2] = {
  {MODEL_ENEMY_FIGHTER_COL, MODEL_ENEMY_FIGHTER},
  {MODEL_ASTEROID1, MODEL_ASTEROID1},
  {MODEL_ASTEROID2, MODEL_ASTEROID2},
  {MODEL_STATION_COL, MODEL_STATION},
  {MODEL_ASTEROID3, MODEL_ASTEROID3},
  {MODEL_PLAYER_SHIP_COL, MODEL_PLAYER_SHIP},
  {MODEL_MISSILE_COL, MODEL_MISSILE},
  {MODEL_FRIEND_FIGHTER_COL, MODEL_FRIEND_FIGHTER},
};
// clang-format on

typedef enum { ROT_NONE, ROT_X, ROT_Y, ROT_Z } rot_axis_t;

// One row of the start scenario.
typedef struct {
  int type;
  char status;
  short model;
  short party;
  bool vulnerable;
  bool big;
  // Index into the unit slots. Row u fills slot u, so this is also a row number: 13 is the second
  // enemy fighter and 1 the first. Inserting or reordering rows means renumbering these targets.
  int target;
  float x, y, z;
  rot_axis_t m_axis;
  // Allegro angle, 256 to the full circle: the player's -30 is a turn of about 42 degrees.
  float m_angle;
  rot_axis_t spin_axis;
  float spin_angle;
  // Both values go into the z component alone, along which the units fly.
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
  // Each Allegro call overwrites the whole matrix, so its previous content does not matter.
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
  // ROT_NONE ends here and gives an unturned matrix, so the caller's matrix is filled in every
  // case.
  default:
    *m = identity_matrix_f;
    break;
  }
}

// Sizes the array by the model's part count, so unit[u].model must be set and that model loaded
// before the call.
void alloc_unit_matrices(short u)
{
  int n = model[unit[u].model].obj_anz;
  int i;

  // A slot that is filled again must not leak its previous occupant's array,
  // nor hand on its part movements.
  drop_movements(u);
  // On a slot's first use the pointer is expected to be NULL, which free accepts.
  free(unit[u].om);
  unit[u].om = NULL;
  // A model without parts still gets one identity matrix, so om[0] exists for it too.
  if (n < 1)
    n = 1;
  unit[u].om = (MATRIX_f*)malloc(sizeof(MATRIX_f) * n);
  for (i = 0; i < n; i++)
    unit[u].om[i] = identity_matrix_f;
  // The calculation starts at part 0, which exists only when the model has parts.
  if (model[unit[u].model].obj_anz > 0)
    calc_objects(u, 0, &null);
}

// Takes the shape from model[mod] but files the mesh under mod2: for the station, the triangles of
// MODEL_STATION_COL end up in colmodel[MODEL_STATION].
void init_collision_model(short mod, short mod2)
{
  O3D* root;
  int i;

  // False tells ColDet that the mesh may move, so it does not prepare for a fixed transform.
  colmodel[mod2] = newCollisionModel3D(false);
  // Only part 0 gives triangles; a model without parts leaves the mesh empty.
  if (model[mod].obj_anz > 0) {
    root = &model[mod].o3d[0];
    for (i = 0; i < root->poly_anz; i++) {
      POLY* p = &root->poly[i];
      // A polygon of fewer than three corners has no triangle to give.
      if (p->ind_anz < 3)
        continue;
      // ColDet reads three floats from each pointer, so x, y and z must stay adjacent and in this
      // order in the vertex type.
      colmodel[mod2]->addTriangle(&root->vert[p->i[0]].x, &root->vert[p->i[1]].x, &root->vert[p->i[2]].x);
    }
  }
  // Must follow the last addTriangle: ColDet builds its search tree here and takes no more
  // triangles afterwards.
  colmodel[mod2]->finalize();
}

// Copies one row into its slot but leaves the part matrices alone; place_scenario has them made
// afterwards, once the model is known.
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

// Can run again for a new start, since alloc_unit_matrices releases each slot's old array before
// making the next.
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

bool init_3d_world(void)
{
  // Models and meshes are loaded once per run; later calls only place the units again.
  static bool built = false;
  int i;

  if (!built) {
    for (i = 0; i < MODEL_COUNT; i++) {
      if (lese_3do(&model[i], model_files[i]) != 0) {
        printf("Parallax cannot use the model file \"%s\".\n", model_files[i]);
        fflush(stdout);
        return false;
      }
    }
    // Runs after the whole loading loop because a mesh may need two models: its shape and the one
    // it is filed under.
    for (i = 0; i < 8; i++) {
      init_collision_model(mesh_table[i][0], mesh_table[i][1]);
      model[mesh_table[i][1]].colmodel = (signed char)mesh_table[i][0];
    }
    // Set only after everything has loaded, so a call after a failure starts again from the first
    // model.
    built = true;
  }
  place_scenario();
  return true;
}

void init_new_unit(void)
{
  int u;
  struct unit* n;

  u = free_slot(unit);
  // With no free slot no enemy appears, and nothing is changed.
  if (u < 0)
    return;

  n = &unit[u];
  n->active = true;
  n->model = MODEL_PLAYER_SHIP;
  n->type = UNIT_FIGHTER;
  n->status = AI_ATTACKING;
  // 128 is half of Allegro's 256-step circle: the ship is turned by 180 degrees about its x axis.
  get_x_rotate_matrix_f(&n->m, 128);
  // The station stands at (300, 300, -1700), so the new enemy appears 20 units from its centre
  // along z.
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
  // Comes after the model is set, because the model decides the size of the array.
  alloc_unit_matrices((short)u);
}
