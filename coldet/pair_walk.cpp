// Mesh against mesh: the other mesh is carried into this mesh's model space
// by one affine map; its boxes become parallelepipeds there, tested against
// ours on their face normals, one box against the four children of the
// node opened next. Each leaf also keeps the slab its triangles lie in (a
// plane's normal and two offsets): once a walk has reached a leaf on one
// side, the other side's boxes are tested against that slab too, which
// parts near misses where a surface runs at a slant to the axes. At a pair
// of leaves the triangles' boxes are compared in float, and only the pairs
// that may meet are carried over in double and tested exactly
// (coldet_tri).
//
// The walk (Mesh::collide) is built in three copies, baseline, AVX2 and
// AVX-512 (copies.h); carrying a triangle over and the collision point are
// out of line, one copy for all, so every copy gives the same answer and
// the same point.
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "coldet_tri.h"
#include "copies.h"
#include "lanes.h"
#include "mesh.h"
#include "placement.h"
#include "tree.h"

namespace coldet {

// Relative's numbers that the walk's four-wide steps use, each already in
// all four lanes: made once per query, once the roots meet, instead of at
// every step.
struct Wide {
  F4 R[3][3], C[3][3], AR[3][3], AC[3][3], adet;
};

void make_wide(const Relative& x, Wide* w) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      w->R[i][j] = all4(x.R[i][j]);
      w->C[i][j] = all4(x.C[i][j]);
      w->AR[i][j] = all4(x.AR[i][j]);
      w->AC[i][j] = all4(x.AC[i][j]);
    }
  w->adet = all4(x.adet);
}

// Centres and half sizes of a node's four children, lane by lane.
struct Box4 {
  F4 c[3], e[3];
};

inline Box4 boxes_of(const Node4& n) {
  Box4 b;
  const F4 half = all4(0.5f);
  for (int k = 0; k < 3; k++) {
    F4 lo = load4(n.box[k]), hi = load4(n.box[3 + k]);
    b.c[k] = half * lo + half * hi;
    b.e[k] = half * hi - half * lo;
  }
  return b;
}

// The four boxes as plain floats, for picking one child's out.
struct Box4Out {
  float c[3][4], e[3][4];
};

inline void unpack(const Box4& b, Box4Out* out) {
  for (int k = 0; k < 3; k++) {
    store4(out->c[k], b.c[k]);
    store4(out->e[k], b.e[k]);
  }
}

inline void lane_box(const Box4Out& b, int i, Box* out) {
  for (int k = 0; k < 3; k++) {
    out->c[k] = b.c[k][i];
    out->e[k] = b.e[k][i];
  }
}

// True when box a (our space) and box b (the other's space, carried over by
// x) are apart along one of the six face normals: our three axes and the
// other box's three. The nine edge-against-edge directions are left out on
// purpose: they cost more than the few extra box pairs they would cut, and
// the triangle tests at the leaves are exact either way. A NaN (a box out
// at float's end) keeps the pair.
inline bool boxes_apart(const Relative& x, const Box& a, const Box& b) {
  float D[3];
  for (int i = 0; i < 3; i++)
    D[i] = x.R[i][0] * b.c[0] + x.R[i][1] * b.c[1] + x.R[i][2] * b.c[2] + x.T[i] - a.c[i];
  for (int i = 0; i < 3; i++) {
    float rb = x.AR[i][0] * b.e[0] + x.AR[i][1] * b.e[1] + x.AR[i][2] * b.e[2];
    if (std::fabs(D[i]) > a.e[i] + rb) return true;
  }
  for (int l = 0; l < 3; l++) {
    float proj = x.C[0][l] * D[0] + x.C[1][l] * D[1] + x.C[2][l] * D[2];
    float ra = x.AC[0][l] * a.e[0] + x.AC[1][l] * a.e[1] + x.AC[2][l] * a.e[2];
    if (std::fabs(proj) > ra + x.adet * b.e[l]) return true;
  }
  return false;
}

// boxes_apart with the nine edge-against-edge directions as well: our
// axis i crossed with the other box's axis j (column j of R). Along it
// our box reaches e[i1] |R[i2][j]| + e[i2] |R[i1][j]|, the other's
// e[j1] |C[i][j2]| + e[j2] |C[i][j1]| (the cofactors are the crossed
// columns of R). Worth its cost once per query, for the two roots: near
// misses of turned meshes end here.
inline bool boxes_apart_all(const Relative& x, const Box& a, const Box& b) {
  if (boxes_apart(x, a, b)) return true;
  float D[3];
  for (int i = 0; i < 3; i++)
    D[i] = x.R[i][0] * b.c[0] + x.R[i][1] * b.c[1] + x.R[i][2] * b.c[2] + x.T[i] - a.c[i];
  for (int i = 0; i < 3; i++) {
    const int i1 = i == 2 ? 0 : i + 1, i2 = i == 0 ? 2 : i - 1;
    for (int j = 0; j < 3; j++) {
      const int j1 = j == 2 ? 0 : j + 1, j2 = j == 0 ? 2 : j - 1;
      float proj = D[i2] * x.R[i1][j] - D[i1] * x.R[i2][j];
      float ra = a.e[i1] * x.AR[i2][j] + a.e[i2] * x.AR[i1][j];
      float rb = b.e[j1] * x.AC[i][j2] + b.e[j2] * x.AC[i][j1];
      if (std::fabs(proj) > ra + rb) return true;
    }
  }
  return false;
}

// boxes_apart for our four children a against one box b of the other's:
// bit i set where child i is not apart from b.
// dist gets how far each child's centre lies from b's (the sum over our
// axes), to take the closest first.
inline unsigned ours4_meet(const Relative& x, const Wide& w, const Box4& a, const Box& b,
                           float* dist) {
  unsigned apart = 0;
  F4 D[3];
  for (int i = 0; i < 3; i++) {
    float bc = x.R[i][0] * b.c[0] + x.R[i][1] * b.c[1] + x.R[i][2] * b.c[2] + x.T[i];
    float rb = x.AR[i][0] * b.e[0] + x.AR[i][1] * b.e[1] + x.AR[i][2] * b.e[2];
    D[i] = all4(bc) - a.c[i];
    apart |= gt4(abs4(D[i]), a.e[i] + all4(rb));
  }
  for (int l = 0; l < 3; l++) {
    F4 proj = w.C[0][l] * D[0] + w.C[1][l] * D[1] + w.C[2][l] * D[2];
    F4 ra = w.AC[0][l] * a.e[0] + w.AC[1][l] * a.e[1] + w.AC[2][l] * a.e[2];
    apart |= gt4(abs4(proj), ra + all4(x.adet * b.e[l]));
  }
  store4(dist, abs4(D[0]) + abs4(D[1]) + abs4(D[2]));
  return ~apart & 15u;
}

// The same for one box a of ours against the other's four children b.
inline unsigned others4_meet(const Relative& x, const Wide& w, const Box& a, const Box4& b,
                             float* dist) {
  unsigned apart = 0;
  F4 D[3];
  for (int i = 0; i < 3; i++) {
    D[i] = w.R[i][0] * b.c[0] + w.R[i][1] * b.c[1] + w.R[i][2] * b.c[2] + all4(x.T[i] - a.c[i]);
    F4 rb = w.AR[i][0] * b.e[0] + w.AR[i][1] * b.e[1] + w.AR[i][2] * b.e[2];
    apart |= gt4(abs4(D[i]), all4(a.e[i]) + rb);
  }
  for (int l = 0; l < 3; l++) {
    F4 proj = w.C[0][l] * D[0] + w.C[1][l] * D[1] + w.C[2][l] * D[2];
    float ra = x.AC[0][l] * a.e[0] + x.AC[1][l] * a.e[1] + x.AC[2][l] * a.e[2];
    apart |= gt4(abs4(proj), all4(ra) + w.adet * b.e[l]);
  }
  store4(dist, abs4(D[0]) + abs4(D[1]) + abs4(D[2]));
  return ~apart & 15u;
}

// A slab seen from the space of the boxes tested against it: a point p
// there lies in it when lo <= w.p - wt <= hi. Each test along w is made as
// boxes_apart makes its tests along a box's axes, with the same slack
// (aw from AR or AC), so rounding cannot part a touching pair.
struct SlabView {
  float w[3], aw[3], wt, lo, hi;
};

// Our slab s seen from the other's space: w = R^T n, wt = -n.T.
inline SlabView ours_seen_there(const Relative& x, const Slab& s) {
  SlabView v;
  for (int j = 0; j < 3; j++) {
    v.w[j] = x.R[0][j] * s.n[0] + x.R[1][j] * s.n[1] + x.R[2][j] * s.n[2];
    v.aw[j] = x.AR[0][j] * std::fabs(s.n[0]) + x.AR[1][j] * std::fabs(s.n[1]) +
              x.AR[2][j] * std::fabs(s.n[2]);
  }
  v.wt = -(x.T[0] * s.n[0] + x.T[1] * s.n[1] + x.T[2] * s.n[2]);
  v.lo = s.lo;
  v.hi = s.hi;
  return v;
}

// The other's slab s seen from our space: w = R^-T n = C n / det R,
// wt = w.T.
inline SlabView theirs_seen_here(const Relative& x, const Slab& s) {
  SlabView v;
  for (int i = 0; i < 3; i++) {
    v.w[i] = (x.C[i][0] * s.n[0] + x.C[i][1] * s.n[1] + x.C[i][2] * s.n[2]) * x.idet;
    v.aw[i] = (x.AC[i][0] * std::fabs(s.n[0]) + x.AC[i][1] * std::fabs(s.n[1]) +
               x.AC[i][2] * std::fabs(s.n[2])) *
              x.aidet;
  }
  v.wt = v.w[0] * x.T[0] + v.w[1] * x.T[1] + v.w[2] * x.T[2];
  v.lo = s.lo;
  v.hi = s.hi;
  return v;
}

// Four boxes against the slab: bit i set where box i is not apart from it.
inline unsigned slab4_meet(const SlabView& v, const Box4& a) {
  F4 p = all4(v.w[0]) * a.c[0] + all4(v.w[1]) * a.c[1] + all4(v.w[2]) * a.c[2] - all4(v.wt);
  F4 r = all4(v.aw[0]) * a.e[0] + all4(v.aw[1]) * a.e[1] + all4(v.aw[2]) * a.e[2];
  unsigned apart = gt4(p - all4(v.hi), r) | gt4(all4(v.lo) - p, r);
  return ~apart & 15u;
}

inline bool slab_apart(const SlabView& v, const Box& a) {
  float p = v.w[0] * a.c[0] + v.w[1] * a.c[1] + v.w[2] * a.c[2] - v.wt;
  float r = v.aw[0] * a.e[0] + v.aw[1] * a.e[1] + v.aw[2] * a.e[2];
  return p - v.hi > r || v.lo - p > r;
}

// Out of line for the same reason as carry_triangle: the point in the
// world comes out the same from either copy of the pair walk.
__attribute__((noinline)) void Mesh::set_point_from_model(const double* p) {
  for (int c = 0; c < 3; c++) {
    point_model_[c] = p[c];
    point_world_[c] = place_.L[c][0] * p[0] + place_.L[c][1] * p[1] + place_.L[c][2] * p[2] +
                      place_.t[c];
  }
  have_point_ = true;
}

// The cheapest look first: the two meshes' balls, placed in the world,
// clearly apart. The margin (a millionth of the sizes and distances
// involved) covers the rounding here and in carrying the other mesh into
// our space, so no touching pair is ever cut.
bool Mesh::balls_apart(const Placement& pb, const Mesh& b) const {
  double d2 = 0, reach = 0;
  for (int c = 0; c < 3; c++) {
    double ca = place_.L[c][0] * centre_[0] + place_.L[c][1] * centre_[1] +
                place_.L[c][2] * centre_[2] + place_.t[c];
    double cb = pb.L[c][0] * b.centre_[0] + pb.L[c][1] * b.centre_[1] +
                pb.L[c][2] * b.centre_[2] + pb.t[c];
    d2 += (ca - cb) * (ca - cb);
    reach += std::fabs(ca) + std::fabs(cb);
  }
  double ra = place_.stretch * (radius_ + far_), rb = pb.stretch * (b.radius_ + b.far_);
  double sum = place_.stretch * radius_ + pb.stretch * b.radius_ + 1e-6 * (ra + rb + reach);
  return d2 > sum * sum;
}

// The other's triangle v carried into our space in double: the points the
// exact pair tests work on. Out of line, so that both copies of the pair
// walk (COLDET_WALK_VERSIONS) carry them with the very same roundings.
__attribute__((noinline)) void carry_triangle(const Relative& x, const float* v, double* pb) {
  for (int p = 0; p < 3; p++)
    for (int i = 0; i < 3; i++)
      pb[3 * p + i] = x.Rd[i][0] * v[3 * p] + x.Rd[i][1] * v[3 * p + 1] +
                      x.Rd[i][2] * v[3 * p + 2] + x.Td[i];
}

// Which of our leaf's triangles (bit 4 i + j: ours i, the other's j) have
// boxes that may meet the other leaf's triangles' boxes, all sixteen at
// once in float: the other's four triangles are carried over by the
// float R and T, and their boxes grown by margin, which bounds how far
// that lies from the carrying in double that the exact test uses.
inline unsigned leaf_boxes_meet(const Relative& x, const Wide& w, const float* ga,
                                const float* gb, const float* margin) {
  float alo[3][4], ahi[3][4];
  F4 blo[3], bhi[3];
  for (int i = 0; i < 3; i++) {
    F4 p[3];
    for (int v = 0; v < 3; v++)
      p[v] = w.R[i][0] * load4(gb + 12 * v) + w.R[i][1] * load4(gb + 12 * v + 4) +
             w.R[i][2] * load4(gb + 12 * v + 8) + all4(x.T[i]);
    blo[i] = min4(p[0], min4(p[1], p[2])) - all4(margin[i]);
    bhi[i] = max4(p[0], max4(p[1], p[2])) + all4(margin[i]);
    F4 a0 = load4(ga + 4 * i), a1 = load4(ga + 12 + 4 * i), a2 = load4(ga + 24 + 4 * i);
    store4(alo[i], min4(a0, min4(a1, a2)));
    store4(ahi[i], max4(a0, max4(a1, a2)));
  }
  unsigned meet = 0;
  for (int l = 0; l < 4; l++) {
    unsigned apart = 0;
    for (int i = 0; i < 3; i++)
      apart |= gt4(blo[i], all4(ahi[i][l])) | gt4(all4(alo[i][l]), bhi[i]);
    meet |= (~apart & 15u) << (4 * l);
  }
  return meet;
}

// Every triangle of our leaf ra against every one of the other's leaf rb
// whose boxes may meet, the other's carried into our space in double.
bool Mesh::leaf_pair(Mesh& b, const Relative& x, const Wide& w, const float* margin, int32_t ra,
                     int32_t rb) {
  const int fa = leaf_first(ra), na = leaf_count(ra);
  const int fb = leaf_first(rb), nb = leaf_count(rb);
  unsigned meet = leaf_boxes_meet(x, w, soa_.data() + (size_t)(fa >> 2) * 36,
                                  b.soa_.data() + (size_t)(fb >> 2) * 36, margin);
  // Only the slots the leaves use (empty ones are NaN and never meet, but
  // a leaf's count is the rule).
  const unsigned used_b = (1u << nb) - 1;
  unsigned used = 0;
  for (int i = 0; i < na; i++) used |= used_b << (4 * i);
  meet &= used;
  if (!meet) return false;
  double pa[kLeafMax][9];
  coldet::TriFacts facts_a[kLeafMax];
  unsigned have_a = 0;
  for (int j = 0; j < nb; j++) {
    unsigned col = (0x1111u << j) & meet;
    if (!col) continue;
    float v[9];
    b.tri_at(fb + j, v);
    double pb[9];
    carry_triangle(x, v, pb);
    coldet::TriFacts fbj;
    coldet::triangle_box(pb, &fbj);
    for (int i = 0; i < na; i++) {
      if (!(col >> (4 * i + j) & 1u)) continue;
      if (!(have_a >> i & 1u)) {
        float u[9];
        tri_at(fa + i, u);
        for (int k = 0; k < 9; k++) pa[i][k] = u[k];
        coldet::triangle_box(pa[i], &facts_a[i]);  // the plane follows when needed
        have_a |= 1u << i;
      }
      coldet::TriFacts& f = facts_a[i];
      bool apart = (f.hi[0] < fbj.lo[0]) | (fbj.hi[0] < f.lo[0]) | (f.hi[1] < fbj.lo[1]) |
                   (fbj.hi[1] < f.lo[1]) | (f.hi[2] < fbj.lo[2]) | (fbj.hi[2] < f.lo[2]);
      if (apart) continue;
      if (f.pn[0] < 0) coldet::triangle_facts(pa[i], &f);
      if (coldet::triangles_overlap_planes(pa[i], f, pb, fbj)) {
        double p[3];
        coldet::triangles_common_point(pa[i], pb, p);
        set_point_from_model(p);
        return true;
      }
    }
  }
  return false;
}

COLDET_WALK_VERSIONS
bool Mesh::collide(Mesh& b, const Relative& x) {
  if (boxes_apart_all(x, root_box_, b.root_box_)) return false;
  // Whose leaf slab parted the pair's boxes already, when it was pushed:
  // kOurSlab when our leaf's, kTheirSlab when the other's.
  enum { kOurSlab = 1, kTheirSlab = 2 };
  struct Entry {
    int32_t a, b;
    Box ba, bb;
    int slabs;
  };
  // Each step takes one entry and adds at most four, while the two depths
  // together grow by one: three more entries per level of either tree.
  Entry stack[3 * 2 * kMaxLevels + 8];
  Wide w;
  make_wide(x, &w);
  // How far the other's points carried over in float may lie from the
  // same carried over in double: each coordinate is made by three products
  // and three sums, within 4 float units in the last place of the terms'
  // sizes (R itself rounded from Rd by one more), |v| below b.far_; 16
  // units are taken, plus a floor for products that underflow.
  float margin[3];
  for (int i = 0; i < 3; i++)
    margin[i] = (float)(16 * 5.9604644775390625e-8 *
                            ((std::fabs(x.Rd[i][0]) + std::fabs(x.Rd[i][1]) + std::fabs(x.Rd[i][2])) *
                                 b.far_ +
                             std::fabs(x.Td[i])) +
                        1e-30);
  int sp = 0;
  stack[sp++] = {root_, b.root_, root_box_, b.root_box_, 0};
  const float grow = x.scale;
  while (sp > 0) {
    Entry e = stack[--sp];
    bool leaf_a = is_leaf(e.a), leaf_b = is_leaf(e.b);
    if (leaf_a && leaf_b) {
      if (!(e.slabs & kOurSlab) &&
          slab_apart(ours_seen_there(x, slabs_[leaf_first(e.a) >> 2]), e.bb))
        continue;
      if (!(e.slabs & kTheirSlab) &&
          slab_apart(theirs_seen_here(x, b.slabs_[leaf_first(e.b) >> 2]), e.ba))
        continue;
      if (leaf_pair(b, x, w, margin, e.a, e.b)) return true;
      continue;
    }
    // Open the bigger box (or the only inner one), its four children
    // tested against the other box at once. The children closest to the
    // other box go on the stack last, so the walk looks where a touch is
    // likeliest first.
    float sa = e.ba.e[0] + e.ba.e[1] + e.ba.e[2];
    float sb = (e.bb.e[0] + e.bb.e[1] + e.bb.e[2]) * grow;
    bool open_a = leaf_b || (!leaf_a && sa >= sb);
    const Node4& n = open_a ? nodes_[e.a] : b.nodes_[e.b];
    Box4 kids = boxes_of(n);
    float dist[4];
    unsigned meet = (open_a ? ours4_meet(x, w, kids, e.bb, dist) : others4_meet(x, w, e.ba, kids, dist)) &
                    children_of(n);
    if (meet && leaf_a) meet &= slab4_meet(ours_seen_there(x, slabs_[leaf_first(e.a) >> 2]), kids);
    if (meet && leaf_b) meet &= slab4_meet(theirs_seen_here(x, b.slabs_[leaf_first(e.b) >> 2]), kids);
    if (!meet) continue;
    Box4Out out;
    unpack(kids, &out);
    int order[4], m = 0;
    for (int i = 0; i < 4; i++)
      if (meet >> i & 1u) {
        int j = m++;
        while (j > 0 && dist[order[j - 1]] < dist[i]) {
          order[j] = order[j - 1];
          j--;
        }
        order[j] = i;
      }
    const int slabs = (leaf_a ? kOurSlab : 0) | (leaf_b ? kTheirSlab : 0);
    for (int k = 0; k < m; k++) {
      int i = order[k];
      Entry& s = stack[sp++];
      s.slabs = slabs;
      if (open_a) {
        s.a = n.child[i];
        s.b = e.b;
        lane_box(out, i, &s.ba);
        s.bb = e.bb;
      } else {
        s.a = e.a;
        s.b = n.child[i];
        s.ba = e.ba;
        lane_box(out, i, &s.bb);
      }
    }
  }
  return false;
}

bool Mesh::collision(CollisionModel3D* other, int, int, const float* other_transform) {
  have_point_ = false;
  // Every mesh of this library is a Mesh; comparing the types is much
  // cheaper than a dynamic_cast, which the quickest queries would notice.
  if (!other || typeid(*other) != typeid(Mesh)) return false;
  Mesh* b = static_cast<Mesh*>(other);
  if (root_ == kEmpty || b->root_ == kEmpty) return false;
  Placement given;
  Placement* pb = &b->place_;
  if (other_transform) {
    make_placement(other_transform, &given);
    pb = &given;
  }
  // Balls apart answer false whatever else holds (a placement that is not
  // sound answers false as well, and one with a NaN never looks apart).
  if (balls_apart(*pb, *b)) return false;
  finish_placement(&place_);
  finish_placement(pb);
  if (!place_.valid || !pb->valid) return false;
  Relative x;
  make_relative(place_, *pb, &x);
  return collide(*b, x);
}

}  // namespace coldet
