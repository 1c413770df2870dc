// The game's own collision meshes, read from the model files our tools
// write, triangle for triangle as the world set-up feeds them to the
// library: each polygon of the model's first part gives its first three
// corners. Shared by the oracle test and the collision benchmark.
#ifndef COLDET_GAME_MESHES_H
#define COLDET_GAME_MESHES_H

#include <string>
#include <vector>

#include "input3DO.h"
#include "shells.h"

namespace game_meshes {

struct Named {
  const char* name;  // as the unit it stands for
  const char* file;  // under the data directory
};

// Which collision mesh the game builds for which unit (see the world
// set-up): the asteroids and the station's collision model meet each other
// mesh against mesh; shots and missiles cast rays at them.
const Named kMeshes[] = {
    {"asteroid01", "3do/asteroid01.3do"},       {"asteroid02", "3do/asteroid02.3do"},
    {"asteroid03", "3do/asteroid03.3do"},       {"station0_col", "3do/station0_col.3do"},
    {"missile", "3do/RezuvUdu1_col.3do"},       {"fighter", "3do/kelpa1_col2.3do"},
};

// The triangles of one model file; empty when it cannot be read.
inline shells::Tris load(const std::string& data_dir, const char* file) {
  shells::Tris t;
  MODEL m = MODEL();
  std::string path = data_dir + "/" + file;
  if (lese_3do(&m, path.c_str()) != 0) return t;
  if (m.obj_anz > 0) {
    const O3D& root = m.o3d[0];
    for (int i = 0; i < root.poly_anz; i++) {
      const POLY& p = root.poly[i];
      if (p.ind_anz < 3) continue;
      shells::add_tri(t, &root.vert[p.i[0]].x, &root.vert[p.i[1]].x, &root.vert[p.i[2]].x);
    }
  }
  free_3do(&m);
  return t;
}

}  // namespace game_meshes

#endif
