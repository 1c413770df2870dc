// The mesh: a four-wide box tree in model space over its triangles.
//
// finalize() sorts the triangles into a tree whose nodes hold the boxes of
// up to four children side by side, so one step of a walk tests all four
// at once (SSE2, four floats a register): a node's triangles are split in
// two by the surface area heuristic (binned), then again and again the
// part with the largest surface, up to four parts. Leaves hold up to
// kLeafMax triangles. The triangles themselves are kept once, in float,
// each leaf's as one group of nine rows of four floats (structure of
// arrays, 144 bytes side by side), in the tree's order, so a leaf's
// triangles are read four at a time from three cache lines. Queries walk the tree with fixed
// stacks on the C stack: nothing allocates once a mesh is built.
//
// Mesh against mesh: the other mesh is carried into this mesh's model space
// by one affine map; its boxes become parallelepipeds there, tested against
// ours on their face normals, one box against the four children of the
// node opened next. Each leaf also keeps the slab its triangles lie in (a
// plane's normal and two offsets): once a walk has reached a leaf on one
// side, the other side's boxes are tested against that slab too, which
// parts near misses where a surface runs at a slant to the axes.
//
// Rays are carried into model space as well; affine maps keep the ray
// parameter s, so segment bounds need no scaling.
//
// The yes/no answer at the leaves is exact (coldet_tri); the trees only
// cull, and their boxes carry enough slack that rounding in the culling
// never drops a pair of touching triangles or a triangle a ray touches.
//
// Where each part lives: tree.h (the tree the walks read), tree_build.cpp
// (finalize), placement.h/.cpp (placements and their inverse), pair_walk.cpp
// (collision), ray_walk.cpp (rayCollision), lanes*.h (the four-wide
// lanes), copies.h (the walks' copies per instruction set), coldet_tri.h
// (the exact triangle tests).
#ifndef COLDET_MESH_H
#define COLDET_MESH_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "coldet.h"
#include "coldet_tri.h"
#include "placement.h"
#include "tree.h"

namespace coldet {

// Made and used by one part each (see the files above).
struct Prim;
struct Range;
struct Bounds;
struct Wide;
struct FloatRay;
struct LeafRays;
struct BoxRay4;
struct RayPairs;

class Mesh : public CollisionModel3D {
 public:
  Mesh() {
    float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    make_placement(id, &place_);
    finish_placement(&place_);
  }

  void addTriangle(const float* v1, const float* v2, const float* v3) override {
    add_tri(v1, v2, v3);
  }

  void finalize() override;

  void setTransform(const float* m) override { make_placement(m, &place_); }

  bool collision(CollisionModel3D* other, int accuracy_depth, int max_time,
                 const float* other_transform) override;

  bool rayCollision(const float* origin, const float* direction, bool closest, float segmin,
                    float segmax) override;

  bool getCollisionPoint(float* point, bool model_space) override {
    if (!have_point_) return false;
    const double* p = model_space ? point_model_ : point_world_;
    for (int c = 0; c < 3; c++) point[c] = (float)p[c];
    return true;
  }

 private:
  void add_tri(const float* v1, const float* v2, const float* v3);
  const float* added_tri(size_t i) const { return &added_[i / kBlockTris][9 * (i % kBlockTris)]; }
  int32_t build(Prim* prims, const Range& r, std::vector<int>& groups);
  void set_node_box(Node4& n, int slot, const Bounds& b) const;
  Slab leaf_slab(int g, int count) const;
  void tri_at(int t, float* out) const {
    const float* g = &soa_[(size_t)(t >> 2) * 36 + (t & 3)];
    for (int k = 0; k < 9; k++) out[k] = g[4 * k];
  }
  void set_point_from_model(const double* p);
  bool balls_apart(const Placement& pb, const Mesh& b) const;
  bool leaf_pair(Mesh& b, const Relative& x, const Wide& w, const float* margin, int32_t ra,
                 int32_t rb);
  bool collide(Mesh& b, const Relative& x);
  bool leaf_hit(const coldet::Ray& ray, const FloatRay& fr, int32_t ref, double s0, double s1,
                bool closest, double* s) const;
  template <typename R, typename T>
  bool walk_ray(const R& br, const double* om, const double* dm, double s0, double s1,
                bool closest, double* best_s) const;
  bool walk_forward(LeafRays& lr, const BoxRay4& br, double s0, double s1, bool closest,
                    double* best_s) const;
  bool ray_float(const RayPairs& p, LeafRays& lr, double s0, double s1, bool closest,
                 double* best_s) const;
  bool ray_query(const float* origin, const float* direction, bool closest, float segmin,
                 float segmax);

  // Triangles added since the last finalize, nine floats each, in blocks
  // of kBlockTris.
  std::vector<std::vector<float>> added_;
  size_t added_count_ = 0;
  std::vector<Node4> nodes_;
  int32_t root_ = kEmpty;    // nodes_[0], or a leaf when the tree is one leaf
  Box root_box_;
  // The triangles, a group of four slots for each leaf in the tree's
  // order: nine rows of four floats (x, y, z of the three corners), empty
  // slots NaN. Slot t is lane t % 4 of group t / 4.
  std::vector<float> soa_;
  std::vector<Slab> slabs_;  // each leaf's, by group
  int tree_slots_ = 0;
  float slack_ = 0.0f;
  double far_ = 0.0;  // largest coordinate of any point, in model space
  double centre_[3] = {0, 0, 0};  // a ball around every triangle, model space
  double radius_ = 0.0;
  Placement place_;
  bool have_point_ = false;
  double point_model_[3] = {0, 0, 0};
  double point_world_[3] = {0, 0, 0};
};

}  // namespace coldet

#endif
