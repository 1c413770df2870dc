// The mesh's tree as the walks read it: the build's limits, the four-wide
// node, the references to leaves, a box by centre and half sizes, and a
// leaf's slab. Shared by the build and both walks (and so by every copy of
// the walks).
#ifndef COLDET_TREE_H
#define COLDET_TREE_H

#include <cstddef>
#include <cstdint>

namespace coldet {

// Most triangles in one leaf; the build makes smaller leaves where the
// surface area heuristic finds splitting cheaper (big triangles meeting at
// an angle, as in the station). Measured on the game's meshes.
const int kLeafMax = 4;
// Bins per axis of the surface area heuristic. Nodes of more than
// kAllAxesBelow triangles are binned only along the widest spread of
// their centres: a third of the build's time on big meshes, while the
// lower levels, where most rays and pairs spend their steps, still try
// all three axes.
const int kBins = 16;
const int kAllAxesBelow = 4096;
// Costs of the heuristic, in four-box steps. A leaf's triangles are looked
// at four at a time in float, and each that the look leaves open costs an
// exact test: n triangles in leaves cost kLeafCost per group of four plus
// kTriCost each. (One step a triangle, the textbook's count, left the
// asteroids 1.7 triangles a leaf and half as many nodes again: more steps
// and looks per ray than with 3 a leaf now. A look per group alone filled
// every leaf and cost the pair walk at the station, whose big triangles
// meet at angles.)
const float kStepCost = 1.0f;
const float kLeafCost = 0.5f;
const float kTriCost = 0.5f;
// Deepest binary tree the build makes: past it, splits are at the median,
// so even 2^31 triangles stay below kMaxDepth + 31 levels; a four-wide
// node folds at least one binary level.
const int kMaxDepth = 40;
const int kMaxLevels = kMaxDepth + 32;
// Boxes grow by this share of the mesh's size, so rounding in the box tests
// can never cut away a touching pair of triangles.
const float kBoxSlack = 1e-5f;

// Triangles added to a mesh are kept in blocks of this many until the
// build: adding a million triangles then never moves those already added.
const size_t kBlockTris = 16384;

// Four children's boxes side by side (slack included) and what they are:
// child >= 0 an inner node's index, kEmpty no child, else a leaf
// (leaf_ref). box[k] holds the low ends on axis k, box[3 + k] the high
// ends. An empty slot's box is NaN: the s where a ray leaves it comes
// out NaN, which no s where it enters lies below, so a ray misses the
// slot without a test of its own; the pair walk skips it by its child
// value.
// 128 bytes on a 64-byte boundary: a node is two whole cache lines, and
// its place is its index shifted.
struct alignas(64) Node4 {
  float box[6][4];
  int32_t child[4];
};
const int32_t kEmpty = INT32_MIN;
inline int32_t leaf_ref(int first, int count) { return -1 - (first * 8 + count); }
inline bool is_leaf(int32_t ref) { return ref < 0 && ref != kEmpty; }
inline int leaf_first(int32_t ref) { return (-1 - ref) >> 3; }
inline int leaf_count(int32_t ref) { return (-1 - ref) & 7; }

// Bit i set: child i of the node exists.
inline unsigned children_of(const Node4& n) {
  return (unsigned)(n.child[0] != kEmpty) | (unsigned)(n.child[1] != kEmpty) << 1 |
         (unsigned)(n.child[2] != kEmpty) << 2 | (unsigned)(n.child[3] != kEmpty) << 3;
}

// A box by centre and half sizes (slack included). Halving each end first
// keeps the centre finite for boxes out to float's largest numbers.
struct Box {
  float c[3], e[3];
};

inline Box box_of(const float* lo, const float* hi) {
  Box b;
  for (int k = 0; k < 3; k++) {
    b.c[k] = 0.5f * lo[k] + 0.5f * hi[k];
    b.e[k] = 0.5f * hi[k] - 0.5f * lo[k];
  }
  return b;
}

// The slab a leaf's triangles lie in: the points p with lo <= n.p <= hi,
// n near the mean of the triangles' normals (unit length), lo and hi
// grown by the mesh's slack like the boxes. Most leaves hold a few
// triangles of one patch of surface, so the slab is much thinner than
// their box where the surface runs at a slant to the axes: a box of the
// other mesh that misses the slab misses the leaf.
struct Slab {
  float n[3], lo, hi;
};

}  // namespace coldet

#endif
