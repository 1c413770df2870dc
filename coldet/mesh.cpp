// Adding triangles to a mesh, and making a mesh.
#include "mesh.h"

namespace coldet {

void Mesh::add_tri(const float* v1, const float* v2, const float* v3) {
  // The first block grows as a vector does, so small meshes stay small;
  // the ones after it are made whole at once.
  if (added_.empty() || added_.back().size() == 9 * kBlockTris) {
    added_.emplace_back();
    if (added_.size() > 1) added_.back().reserve(9 * kBlockTris);
  }
  std::vector<float>& b = added_.back();
  size_t n = b.size();
  b.resize(n + 9);
  float* p = &b[n];
  for (int k = 0; k < 3; k++) {
    p[k] = v1[k];
    p[3 + k] = v2[k];
    p[6 + k] = v3[k];
  }
  added_count_++;
}

}  // namespace coldet

CollisionModel3D* newCollisionModel3D(bool) { return new coldet::Mesh; }
