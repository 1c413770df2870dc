// The eight collision meshes, each built once from the root part of its
// shape's model and filed under the model it stands for.
#include "meshes.h"

#include "variablen.h"
#include "coldet.h"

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

void init_collision_model(short mod, short mod2)
{
  O3D* root;
  int i;

  colmodel[mod2] = newCollisionModel3D(false);
  if (model[mod].obj_anz > 0) {
    root = &model[mod].o3d[0];
    for (i = 0; i < root->poly_anz; i++) {
      POLY* p = &root->poly[i];
      // A polygon of fewer than three corners has no triangle to give.
      if (p->ind_anz < 3)
        continue;
      colmodel[mod2]->addTriangle(&root->vert[p->i[0]].x, &root->vert[p->i[1]].x, &root->vert[p->i[2]].x);
    }
  }
  colmodel[mod2]->finalize();
}

void build_collision_meshes(void)
{
  int i;

  for (i = 0; i < 8; i++) {
    init_collision_model(mesh_table[i][0], mesh_table[i][1]);
    model[mesh_table[i][1]].colmodel = (signed char)mesh_table[i][0];
  }
}
