// Triangle meshes with a four-wide box tree in model space.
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
#include "coldet.h"
#include "coldet_tri.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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
// Costs of the heuristic: one four-box step against one triangle test.
const float kStepCost = 1.0f;
const float kTriCost = 1.0f;
// Deepest binary tree the build makes: past it, splits are at the median,
// so even 2^31 triangles stay below kMaxDepth + 31 levels; a four-wide
// node folds at least one binary level.
const int kMaxDepth = 40;
const int kMaxLevels = kMaxDepth + 32;
// Boxes grow by this share of the mesh's size, so rounding in the box tests
// can never cut away a touching pair of triangles.
const float kBoxSlack = 1e-5f;
// A segment end this large or larger (as a float) stands for no end.
const float kUnbounded = 3.4e38f;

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

// ---- four floats at once -----------------------------------------------------

#if defined(__SSE2__)
struct F4 {
  __m128 v;
};
inline F4 load4(const float* p) { return {_mm_load_ps(p)}; }
inline F4 all4(float f) { return {_mm_set1_ps(f)}; }
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
// Of a NaN and a number these give the second operand, like the scalar
// forms below.
inline F4 min4(F4 a, F4 b) { return {_mm_min_ps(a.v, b.v)}; }
inline F4 max4(F4 a, F4 b) { return {_mm_max_ps(a.v, b.v)}; }
inline F4 abs4(F4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
inline unsigned gt4(F4 a, F4 b) { return (unsigned)_mm_movemask_ps(_mm_cmpgt_ps(a.v, b.v)); }
inline unsigned le4(F4 a, F4 b) { return (unsigned)_mm_movemask_ps(_mm_cmple_ps(a.v, b.v)); }
inline void store4(float* p, F4 a) { _mm_storeu_ps(p, a.v); }
#else
struct F4 {
  float v[4];
};
inline F4 load4(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline F4 all4(float f) { return {{f, f, f, f}}; }
#define COLDET_LANES(expr) \
  F4 r;                    \
  for (int i = 0; i < 4; i++) r.v[i] = expr; \
  return r
inline F4 operator+(F4 a, F4 b) { COLDET_LANES(a.v[i] + b.v[i]); }
inline F4 operator-(F4 a, F4 b) { COLDET_LANES(a.v[i] - b.v[i]); }
inline F4 operator*(F4 a, F4 b) { COLDET_LANES(a.v[i] * b.v[i]); }
inline F4 min4(F4 a, F4 b) { COLDET_LANES(a.v[i] < b.v[i] ? a.v[i] : b.v[i]); }
inline F4 max4(F4 a, F4 b) { COLDET_LANES(a.v[i] > b.v[i] ? a.v[i] : b.v[i]); }
inline F4 abs4(F4 a) { COLDET_LANES(std::fabs(a.v[i])); }
#undef COLDET_LANES
inline unsigned gt4(F4 a, F4 b) {
  unsigned m = 0;
  for (int i = 0; i < 4; i++) m |= (unsigned)(a.v[i] > b.v[i]) << i;
  return m;
}
inline unsigned le4(F4 a, F4 b) {
  unsigned m = 0;
  for (int i = 0; i < 4; i++) m |= (unsigned)(a.v[i] <= b.v[i]) << i;
  return m;
}
inline void store4(float* p, F4 a) {
  for (int i = 0; i < 4; i++) p[i] = a.v[i];
}
#endif

// ---- two doubles at once ---------------------------------------------------

#if defined(__SSE2__)
struct D2 {
  __m128d v;
};
inline D2 load2(const double* p) { return {_mm_loadu_pd(p)}; }
inline D2 load2a(const double* p) { return {_mm_load_pd(p)}; }  // p 16-byte aligned
// Two floats, widened.
inline D2 load2f(const float* p) {
  return {_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)p)))};
}
inline D2 all2(double f) { return {_mm_set1_pd(f)}; }
inline D2 lo2(D2 a) { return {_mm_unpacklo_pd(a.v, a.v)}; }  // lane 0 in both
inline D2 hi2(D2 a) { return {_mm_unpackhi_pd(a.v, a.v)}; }  // lane 1 in both
inline D2 operator+(D2 a, D2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline D2 operator-(D2 a, D2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline D2 operator*(D2 a, D2 b) { return {_mm_mul_pd(a.v, b.v)}; }
inline D2 operator/(D2 a, D2 b) { return {_mm_div_pd(a.v, b.v)}; }
// And with a constant (not andnot): the constant can stay in memory.
inline D2 abs2(D2 a) { return {_mm_and_pd(a.v, _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX)))}; }
inline D2 max2(D2 a, D2 b) { return {_mm_max_pd(a.v, b.v)}; }
// Lane by lane: where m's lane is set a's, else b's.
inline D2 select2(D2 m, D2 a, D2 b) {
  return {_mm_or_pd(_mm_and_pd(m.v, a.v), _mm_andnot_pd(m.v, b.v))};
}
inline D2 eq2(D2 a, D2 b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
inline unsigned lt2(D2 a, D2 b) { return (unsigned)_mm_movemask_pd(_mm_cmplt_pd(a.v, b.v)); }
inline unsigned mask2(D2 m) { return (unsigned)_mm_movemask_pd(m.v); }
inline void store2(double* p, D2 a) { _mm_storeu_pd(p, a.v); }
inline void store1(double* p, D2 a) { _mm_store_sd(p, a.v); }  // lane 0
// The two pairs' lanes narrowed to floats, side by side: a0, a1, b0, b1.
inline F4 floats4(D2 a, D2 b) { return {_mm_movelh_ps(_mm_cvtpd_ps(a.v), _mm_cvtpd_ps(b.v))}; }
template <int i>
inline F4 lane4(F4 a) {
  return {_mm_shuffle_ps(a.v, a.v, i * 0x55)};
}
#else
struct D2 {
  double v[2];
};
inline D2 load2(const double* p) { return {{p[0], p[1]}}; }
inline D2 load2a(const double* p) { return {{p[0], p[1]}}; }
inline D2 load2f(const float* p) { return {{p[0], p[1]}}; }
inline D2 all2(double f) { return {{f, f}}; }
inline D2 lo2(D2 a) { return {{a.v[0], a.v[0]}}; }
inline D2 hi2(D2 a) { return {{a.v[1], a.v[1]}}; }
inline D2 operator+(D2 a, D2 b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
inline D2 operator-(D2 a, D2 b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
inline D2 operator*(D2 a, D2 b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
inline D2 operator/(D2 a, D2 b) { return {{a.v[0] / b.v[0], a.v[1] / b.v[1]}}; }
inline D2 abs2(D2 a) { return {{std::fabs(a.v[0]), std::fabs(a.v[1])}}; }
inline D2 max2(D2 a, D2 b) {
  return {{a.v[0] > b.v[0] ? a.v[0] : b.v[0], a.v[1] > b.v[1] ? a.v[1] : b.v[1]}};
}
// Masks hold 1 or 0 per lane here.
inline D2 select2(D2 m, D2 a, D2 b) {
  return {{m.v[0] != 0 ? a.v[0] : b.v[0], m.v[1] != 0 ? a.v[1] : b.v[1]}};
}
inline D2 eq2(D2 a, D2 b) { return {{(double)(a.v[0] == b.v[0]), (double)(a.v[1] == b.v[1])}}; }
inline unsigned lt2(D2 a, D2 b) {
  return (unsigned)(a.v[0] < b.v[0]) | (unsigned)(a.v[1] < b.v[1]) << 1;
}
inline unsigned mask2(D2 m) { return (unsigned)(m.v[0] != 0) | (unsigned)(m.v[1] != 0) << 1; }
inline void store2(double* p, D2 a) {
  p[0] = a.v[0];
  p[1] = a.v[1];
}
inline void store1(double* p, D2 a) { p[0] = a.v[0]; }
inline F4 floats4(D2 a, D2 b) { return {{(float)a.v[0], (float)a.v[1], (float)b.v[0], (float)b.v[1]}}; }
template <int i>
inline F4 lane4(F4 a) {
  return all4(a.v[i]);
}
#endif

// Bit i set: child i of the node exists.
inline unsigned children_of(const Node4& n) {
  return (unsigned)(n.child[0] != kEmpty) | (unsigned)(n.child[1] != kEmpty) << 1 |
         (unsigned)(n.child[2] != kEmpty) << 2 | (unsigned)(n.child[3] != kEmpty) << 3;
}

// ---- placements --------------------------------------------------------------

// A placement: world = L * p + t, with L's inverse kept for the way back,
// and a bound on how much L stretches any vector (1 for a rotation). The
// inverse is made only when a query needs it (finish_placement): a pair
// whose balls lie apart never does. valid is final only once it is made.
struct Placement {
  double L[3][3];
  double t[3];
  double inv[3][3];
  // The inverse's columns, padded to four: column j's rows 0, 1 and row
  // 2 each load as one pair, for carrying rays into model space.
  alignas(16) double inv_col[3][4];
  double det;
  double stretch;
  bool valid;
  bool finished;
};

// Sets *p from the 16 floats of m; the inverse waits for finish_placement.
void make_placement(const float* m, Placement* p) {
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) p->L[c][r] = m[4 * r + c];
  for (int c = 0; c < 3; c++) p->t[c] = m[12 + c];
  const double(*a)[3] = p->L;
  p->det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  // Products and sums of floats stay far inside double's range, so the sum
  // is finite exactly when the determinant and the translation are.
  p->valid = std::isfinite(p->det + p->t[0] + p->t[1] + p->t[2]) && p->det != 0.0;
  p->finished = false;
  // |L v|^2 = v^T (L^T L) v is at most the largest eigenvalue of L^T L,
  // which no row sum of its absolute values falls below (Gershgorin).
  double g[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = i; j < 3; j++)
      g[i][j] = g[j][i] = std::fabs(a[0][i] * a[0][j] + a[1][i] * a[1][j] + a[2][i] * a[2][j]);
  double most = std::max(g[0][0] + g[0][1] + g[0][2],
                         std::max(g[1][0] + g[1][1] + g[1][2], g[2][0] + g[2][1] + g[2][2]));
  p->stretch = std::sqrt(most) * (1 + 1e-9);
}

void finish_placement(Placement* p) {
  if (p->finished) return;
  p->finished = true;
  if (!p->valid) return;
  const double(*a)[3] = p->L;
  double k = 1.0 / p->det;
  p->inv[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * k;
  p->inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
  p->inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
  p->inv[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * k;
  p->inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
  p->inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
  p->inv[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * k;
  p->inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
  p->inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) {
      if (!std::isfinite(p->inv[r][c])) p->valid = false;
      p->inv_col[c][r] = p->inv[r][c];
    }
  for (int c = 0; c < 3; c++) p->inv_col[c][3] = 0.0;
}

// The other mesh's model space seen from ours: x = R * p + T. C holds the
// cofactor columns of R (the face normals of a placed box), det R's
// determinant; the A-prefixed copies are absolute values plus a little slack
// so that rounding cannot produce a false separating axis.
struct Relative {
  double Rd[3][3], Td[3];
  float R[3][3], T[3], C[3][3];
  float AR[3][3], AC[3][3], adet;
  float idet, aidet;  // 1 / det R, and its size grown by a little slack
  float scale;  // about how much the other's boxes grow (1 for a rotation)
};

void make_relative(const Placement& a, const Placement& b, Relative* x) {
  double dt[3] = {b.t[0] - a.t[0], b.t[1] - a.t[1], b.t[2] - a.t[2]};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++)
      x->Rd[i][j] = a.inv[i][0] * b.L[0][j] + a.inv[i][1] * b.L[1][j] + a.inv[i][2] * b.L[2][j];
    x->Td[i] = a.inv[i][0] * dt[0] + a.inv[i][1] * dt[1] + a.inv[i][2] * dt[2];
  }
  const double(*r)[3] = x->Rd;
  double c[3][3];
  for (int l = 0; l < 3; l++) {
    int j = (l + 1) % 3, k = (l + 2) % 3;
    c[0][l] = r[1][j] * r[2][k] - r[2][j] * r[1][k];
    c[1][l] = r[2][j] * r[0][k] - r[0][j] * r[2][k];
    c[2][l] = r[0][j] * r[1][k] - r[1][j] * r[0][k];
  }
  double det = r[0][0] * c[0][0] + r[1][0] * c[1][0] + r[2][0] * c[2][0];
  double rmax = 0, cmax = 0;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      rmax = std::max(rmax, std::fabs(r[i][j]));
      cmax = std::max(cmax, std::fabs(c[i][j]));
    }
  for (int i = 0; i < 3; i++) {
    x->T[i] = (float)x->Td[i];
    for (int j = 0; j < 3; j++) {
      x->R[i][j] = (float)r[i][j];
      x->C[i][j] = (float)c[i][j];
      x->AR[i][j] = (float)(std::fabs(r[i][j]) + 1e-5 * rmax);
      x->AC[i][j] = (float)(std::fabs(c[i][j]) + 1e-5 * cmax);
    }
  }
  x->adet = (float)(std::fabs(det) + 1e-5 * cmax * rmax);
  x->idet = (float)(1.0 / det);
  x->aidet = (float)(std::fabs(1.0 / det) * (1 + 1e-5));
  // Only picks which box a step opens: the root mean square of R's
  // columns' lengths serves, without a cube root.
  double sq = 0;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) sq += r[i][j] * r[i][j];
  x->scale = (float)std::sqrt(sq * (1.0 / 3));
}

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

// ---- mesh against mesh: boxes ---------------------------------------------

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

// The slab a leaf's triangles lie in: the points p with lo <= n.p <= hi,
// n near the mean of the triangles' normals (unit length), lo and hi
// grown by the mesh's slack like the boxes. Most leaves hold a few
// triangles of one patch of surface, so the slab is much thinner than
// their box where the surface runs at a slant to the axes: a box of the
// other mesh that misses the slab misses the leaf.
struct Slab {
  float n[3], lo, hi;
};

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

// The two walks, the ray's and the pair's, the bulk of the queries' time,
// are built three times: for the x86-64 baseline (SSE2), for processors
// with AVX2 and fused multiply-add (x86-64-v3) and for those with AVX-512
// as well (x86-64-v4), the one to use picked when the program starts. The
// wider encoding saves register moves (with its 32 vector registers the
// AVX-512 copy's rays take 3 % to 5 % less time than the AVX2 copy's on
// the AMD EPYC we measure on), and a fused product and sum rounds once
// where the walks' rounding bounds allow for two roundings, so every
// bound holds in all of them. Whether two meshes touch and whether a ray
// hits does not depend on which one runs: the ray is carried into model
// space, the other mesh's triangles into ours (carry_triangle), and the
// exact evaluations made (coldet_tri.cpp) outside the walks, by the same
// code for all, and every decision taken in double inside a walk is one
// its error bound makes certain. Where along the ray a hit lies comes
// from the plane test inside the ray walk, so its last bits may differ
// between them. COLDET_BASELINE_ONLY builds the baseline copy alone, so
// that a test run can exercise it.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(COLDET_BASELINE_ONLY)
#define COLDET_WALK_VERSIONS \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
// The same for code whose numbers must come out the same in every copy
// (a ray carried into model space, a hit point): products and sums stay
// apart, so the wider copies only gain the wider encoding.
#define COLDET_EXACT_VERSIONS                                                   \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"), \
                 optimize("fp-contract=off")))
#else
#define COLDET_WALK_VERSIONS
#define COLDET_EXACT_VERSIONS
#endif

// ---- rays: boxes ----------------------------------------------------------

// A ray in model space, ready for the box tests, in float when its numbers
// allow (the common case, and the faster one) or in double. The slab of a
// box on axis k is [lo - grow, hi + grow]; olo = o + grow and ohi = o - grow
// fold the growth into the origin.
template <typename T>
struct BoxRay {
  T olo[3], ohi[3], inv[3];
  double s0, s1;  // the segment
};

// The rounding of the ray's origin and inverse direction in T and of the
// few operations of a slab test stays below 8 units in the last place of T
// of (|o| + the mesh's largest coordinate) per axis, in units of the box's
// coordinates; the boxes grow by twice that, so a ray that touches a
// triangle never misses the boxes around it. A zero direction component
// gets a huge inverse: the box's stretch on that axis then lies beyond any
// reachable s unless the origin lies within the box's extent there, and
// covers all of them when it does. (Boxes are larger than their triangles
// by the slack, so an origin exactly on a box face, the one case in
// between, cannot touch a triangle.)
template <typename T>
void make_box_ray(const double* om, const double* dm, double far, BoxRay<T>* r) {
  const double ulp = sizeof(T) == sizeof(float) ? 5.96e-8 : 1.12e-16;
  const double huge = sizeof(T) == sizeof(float) ? 1e30 : 1e200;
  for (int i = 0; i < 3; i++) {
    double grow = 16 * ulp * (std::fabs(om[i]) + far) + 1e-30;
    r->olo[i] = (T)(om[i] + grow);
    r->ohi[i] = (T)(om[i] - grow);
    r->inv[i] = (T)(dm[i] == 0.0 ? huge : 1.0 / dm[i]);
  }
}

// The smallest |s| within [lo, hi].
template <typename T>
inline T nearest_abs(T lo, T hi) {
  if (lo <= 0 && hi >= 0) return 0;
  return std::min(std::fabs(lo), std::fabs(hi));
}

// A ray running forward (s from s0 >= 0 to s1), in float, for the box
// tests of the common case: every number already in all four lanes, so
// one step is six loads at fixed places, six products less the origin's
// (one fused operation where the processor has them) and the minima and
// maxima, nothing else. The slab of a box on axis k is [lo - grow,
// hi + grow] as in make_box_ray; olo = (o + grow) inv and ohi = (o - grow)
// inv are made in double and rounded once.
//
// Rounding: inv and the two products are each within 2^-24 (and a hair)
// of exact, and the step rounds once or twice more, so a computed s lies
// within 4 units in the last place of float of (|o| + the mesh's largest
// coordinate), times |inv|, of the s where the ray meets the grown plane;
// the growth is 16 such units, so a ray that touches a triangle never
// misses the boxes around it. Where no product leaves float's range
// (ray_query sends the other rays to the double walk): with reach =
// max(|o| + far, 1), reach |inv| below 1e30 on the axes the ray moves
// along, so any s at which the ray is within the mesh's reach lies below
// 1e30. The growth is 16 units of reach (more than the bound needs where
// |o| + far < 1). An axis the ray does not move along gets the inverse
// H = 1e37 / reach: where the origin lies within a box's extent on that
// axis, the box's stretch there then covers [-7e30, 7e30], every s at
// which the ray can touch a triangle.
struct BoxRay4 {
  F4 inv[3], olo[3], ohi[3], s0;
};

// A ray in model space as pairs of doubles: axes 0 and 1 in the first
// pair, axis 2 in lane 0 of the second. reach is max(|o| + far, 1);
// inv is 1.0 / d where d is not zero, H where it is (see BoxRay4); z all
// ones where d is zero.
struct RayPairs {
  D2 o01, o2, d01, d2, reach01, reach2, inv01, inv2, z01, z2;
};

// The box ray for a walk along d, or along -d when back is set.
inline void make_box_ray4(const RayPairs& p, float s0, bool back, BoxRay4* x) {
  const D2 k = all2(16 * 5.96e-8);
  const D2 g01 = k * p.reach01, g2 = k * p.reach2;
  const D2 sign = all2(back ? -1.0 : 1.0);  // turns the inverse exactly
  const D2 i01 = p.inv01 * sign, i2 = p.inv2 * sign;
  const F4 inv = floats4(i01, i2);
  const F4 olo = floats4((p.o01 + g01) * i01, (p.o2 + g2) * i2);
  const F4 ohi = floats4((p.o01 - g01) * i01, (p.o2 - g2) * i2);
  x->inv[0] = lane4<0>(inv);
  x->inv[1] = lane4<1>(inv);
  x->inv[2] = lane4<2>(inv);
  x->olo[0] = lane4<0>(olo);
  x->olo[1] = lane4<1>(olo);
  x->olo[2] = lane4<2>(olo);
  x->ohi[0] = lane4<0>(ohi);
  x->ohi[1] = lane4<1>(ohi);
  x->ohi[2] = lane4<2>(ohi);
  x->s0 = all4(s0);
}

// Which of the node's four children the forward ray enters before limit
// (bit i), and where it enters each (enter[i]). Per axis the s of the
// low plane and of the high one, the smaller where the ray enters the
// slab, the larger where it leaves: no choosing of rows by the ray's
// signs. An empty slot's NaN stays the second operand of every minimum
// and maximum on the way to out (which then gives the NaN), so it
// reaches the comparison, and a comparison with NaN is false.
inline unsigned ray_boxes4(const Node4& n, const BoxRay4& r, F4 limit, float* enter) {
  F4 lo0 = load4(n.box[0]) * r.inv[0] - r.olo[0];
  F4 lo1 = load4(n.box[1]) * r.inv[1] - r.olo[1];
  F4 lo2 = load4(n.box[2]) * r.inv[2] - r.olo[2];
  F4 hi0 = load4(n.box[3]) * r.inv[0] - r.ohi[0];
  F4 hi1 = load4(n.box[4]) * r.inv[1] - r.ohi[1];
  F4 hi2 = load4(n.box[5]) * r.inv[2] - r.ohi[2];
  F4 in = max4(max4(min4(lo0, hi0), r.s0), max4(min4(lo1, hi1), min4(lo2, hi2)));
  F4 out = min4(min4(limit, max4(lo0, hi0)), min4(max4(lo1, hi1), max4(lo2, hi2)));
  store4(enter, in);
  return le4(in, out);
}

// The smallest float not below s (s >= 0): a float bound that cuts
// nothing the double one keeps.
inline float float_above(double s) {
  float f = (float)s;
  // f is +0 or positive and finite: the next float up is the next bit
  // pattern (from the largest float, infinity).
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  u++;
  float up;
  std::memcpy(&up, &u, sizeof up);
  return (double)f < s ? up : f;
}

inline unsigned ray_boxes(const Node4& n, const BoxRay<double>& r, double* near) {
  const double s0 = r.s0, s1 = r.s1;
  unsigned hit = 0;
  for (int i = 0; i < 4; i++) {
    if (n.child[i] == kEmpty) continue;
    double l = s0, h = s1;
    for (int k = 0; k < 3; k++) {
      double t1 = (n.box[k][i] - r.olo[k]) * r.inv[k];
      double t2 = (n.box[3 + k][i] - r.ohi[k]) * r.inv[k];
      // NaN (an infinite box end times a huge inverse) keeps the box.
      l = std::max(l, std::min(t1, t2));
      h = std::min(h, std::max(t1, t2));
    }
    near[i] = nearest_abs(l, h);
    hit |= (unsigned)(l <= h) << i;
  }
  return hit;
}

// A first look at a leaf's triangles, four at a time in float, that only
// throws out triangles the ray's line certainly misses: two of the three
// edge functions (as in coldet::ray_triangle) certainly of opposite
// signs. What it keeps goes on to the double test with its exact fallback,
// so the answers stay exact.
//
// Rounding: with the origin and shears rounded to float (1 eps of them;
// the shears within 2 double eps of exact before), each sheared coordinate
// lies within 5.2 eps of the exact one, eps = 2^-24, in units of its size
// bound M (coldet::ray_reach), and an edge function within 24.8 eps Mx My
// of the exact one; 32 eps Mx My is taken, grown by 5 % for the rounding
// of the bound itself, plus a floor for products that underflow, plus
// what a shear below float's normal range loses in rounding (absolute, not
// relative: see make_float_ray). The look is only used where Mx My stays
// far from float's range. It marks triangles the line certainly passes
// inside, which then skip the exact edge tests: a bound too small there
// would turn a miss into a hit, not only cost time.
struct FloatRay {
  F4 ox, oy, oz, sx, sy, pe, ne;  // in all four lanes; pe = e, ne = -e
  int X, Y, Z;  // row offsets of the axes kx, ky, kz in a group (4 each)
  bool on;
};

void make_float_ray(const coldet::Ray& r, FloatRay* f) {
  f->X = 4 * r.kx;
  f->Y = 4 * r.ky;
  f->Z = 4 * r.kz;
  f->ox = all4((float)r.o[r.kx]);
  f->oy = all4((float)r.o[r.ky]);
  f->oz = all4((float)r.o[r.kz]);
  f->sx = all4((float)r.sx);
  f->sy = all4((float)r.sy);
  const double mx = r.mx, my = r.my;
  // A product that underflows adds up to 2^-149 to a coordinate, which the
  // edge functions multiply by the other axis' size: the floor covers it.
  // A shear below float's normal range (a direction with a tiny sideways
  // component) rounds by up to 2^-150 whatever its size, not by 1 eps of
  // it: that moves a sheared coordinate by up to 2^-150 mz, and an edge
  // function by up to 2^-149 mz (mx + my); 2^-148 is taken.
  double e = 1.05 * 32 * 5.9604644775390625e-8 * mx * my + 1e-43 * (mx + my + 1) +
             0x1p-148 * r.mz * (mx + my);
  f->on = (mx < 1e15) & (my < 1e15);
  float ef = (float)(e * (1 + 1e-6));
  f->pe = all4(ef);
  f->ne = all4(-ef);
}

// Bit i set: triangle (slot) first + i may be hit (i < 4); first is the
// first slot of a leaf's group of four in soa (Mesh::soa_). Bit i of
// *inside set: the line certainly passes inside triangle first + i (all
// three edge functions certainly of one sign), so only where along the
// line is left to decide.
inline unsigned leaf_candidates(const FloatRay& f, const float* soa, int first,
                                unsigned* inside) {
  const float* p = soa + (size_t)(first >> 2) * 36;
  const size_t X = f.X, Y = f.Y, Z = f.Z, s3 = 12;
#if defined(__SSE2__)
  const __m128 ox = f.ox.v, oy = f.oy.v, oz = f.oz.v, sx = f.sx.v, sy = f.sy.v;
  __m128 px[3], py[3];
  for (int v = 0; v < 3; v++) {
    const float* q = p + v * s3;
    __m128 z = _mm_sub_ps(_mm_loadu_ps(q + Z), oz);
    px[v] = _mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(q + X), ox), _mm_mul_ps(sx, z));
    py[v] = _mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(q + Y), oy), _mm_mul_ps(sy, z));
  }
  __m128 U = _mm_sub_ps(_mm_mul_ps(px[2], py[1]), _mm_mul_ps(py[2], px[1]));
  __m128 V = _mm_sub_ps(_mm_mul_ps(px[0], py[2]), _mm_mul_ps(py[0], px[2]));
  __m128 W = _mm_sub_ps(_mm_mul_ps(px[1], py[0]), _mm_mul_ps(py[1], px[0]));
  // Some edge function certainly positive: the largest is above e; all
  // three: the smallest is. Likewise for negative. (An empty slot's NaNs
  // make every comparison false; the caller masks it out.)
  const __m128 pe = f.pe.v, ne = f.ne.v;
  const __m128 most = _mm_max_ps(_mm_max_ps(U, V), W), least = _mm_min_ps(_mm_min_ps(U, V), W);
  __m128 anyp = _mm_cmpgt_ps(most, pe), anyn = _mm_cmplt_ps(least, ne);
  __m128 allp = _mm_cmpgt_ps(least, pe), alln = _mm_cmplt_ps(most, ne);
  *inside = (unsigned)_mm_movemask_ps(_mm_or_ps(allp, alln));
  return ~(unsigned)_mm_movemask_ps(_mm_and_ps(anyp, anyn)) & 15u;
#else
  unsigned keep = 0;
  *inside = 0;
  for (int i = 0; i < 4; i++) {
    float px[3], py[3];
    for (int v = 0; v < 3; v++) {
      const float* q = p + v * s3 + i;
      float z = q[Z] - f.oz.v[0];
      px[v] = (q[X] - f.ox.v[0]) - f.sx.v[0] * z;
      py[v] = (q[Y] - f.oy.v[0]) - f.sy.v[0] * z;
    }
    float U = px[2] * py[1] - py[2] * px[1];
    float V = px[0] * py[2] - py[0] * px[2];
    float W = px[1] * py[0] - py[1] * px[0];
    const float e = f.pe.v[0];
    bool anyp = U > e || V > e || W > e;
    bool anyn = U < -e || V < -e || W < -e;
    if (!(anyp && anyn)) keep |= 1u << i;
    bool allp = U > e && V > e && W > e;
    bool alln = U < -e && V < -e && W < -e;
    if (allp || alln) *inside |= 1u << i;
  }
  return keep;
#endif
}

// The ray's forms for the leaves, made when a walk first reaches a leaf
// (a missing ray often never does): ray.o and ray.d are set from the
// start, inv[k] = 1.0 / ray.d[k] where ray.d[k] is not zero.
struct LeafRays {
  coldet::Ray ray;
  FloatRay fr;
  double inv[3];
  bool ready;
};

inline void make_leaf_rays(LeafRays* lr, double far) {
  coldet::ray_axes(&lr->ray, lr->inv);
  coldet::ray_reach(&lr->ray, far);
  make_float_ray(lr->ray, &lr->fr);
  lr->ready = true;
}

// The same ray, running the other way: only the direction and its inverse
// turn (exactly); axes, shears and bounds stay.
inline void turn_around(LeafRays* lr) {
  for (int c = 0; c < 3; c++) {
    lr->ray.d[c] = -lr->ray.d[c];
    lr->inv[c] = -lr->inv[c];
  }
}

// ---- building the tree -------------------------------------------------------

// Triangles added to a mesh are kept in blocks of this many until the
// build: adding a million triangles then never moves those already added.
const size_t kBlockTris = 16384;

// A triangle as the build sees it: its box, and which of the triangles
// handed to the build it is. The build sorts these records themselves,
// so every pass over a node's triangles reads them side by side, and
// reads each box as two rows of four floats.
struct alignas(16) Prim {
  float lo[3];
  int32_t tri;
  float hi[3];
  float zero;  // keeps the fourth lane of hi a number
};

// A prim's corners as rows, the fourth lanes zero.
#if defined(__SSE2__)
inline F4 prim_lo(const Prim& p) {
  return {_mm_and_ps(_mm_load_ps(p.lo), _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)))};
}
#else
inline F4 prim_lo(const Prim& p) { return {{p.lo[0], p.lo[1], p.lo[2], 0.0f}}; }
#endif
inline F4 prim_hi(const Prim& p) { return load4(p.hi); }
// The centre, as the build bins it.
inline F4 centre_of(F4 lo, F4 hi) { return all4(0.5f) * lo + all4(0.5f) * hi; }

inline float half_area(const float* lo, const float* hi) {
  float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
  return x * y + y * z + z * x;
}

// A box being grown around points or boxes, in rows of four floats (the
// fourth lane unused).
struct Bounds {
  F4 lo = all4(3.4e38f), hi = all4(-3.4e38f);
};

inline void grow(Bounds* b, F4 lo, F4 hi) {
  b->lo = min4(b->lo, lo);
  b->hi = max4(b->hi, hi);
}

inline float half_area(const Bounds& b) {
  float lo[4], hi[4];
  store4(lo, b.lo);
  store4(hi, b.hi);
  return half_area(lo, hi);
}

// A run of the build's records that becomes one child of a node:
// prims[first, first + count), the box around its triangles and the box
// of their centres, its depth in the binary tree of splits, and how it
// splits, found by find_split: a leaf, or a plane between bins of the
// centres (axis, bin), or, where no plane parts the centres (axis -1),
// halves by count.
struct Range {
  int first = 0, count = 0, depth = 0;
  Bounds box, cbox;
  int axis = -1, bin = 0;
  bool leaf = false;
};

// Fills in the box and the centres' box of r's records.
void bound_range(const Prim* prims, Range* r) {
  Bounds box, cbox;
  for (int i = r->first; i < r->first + r->count; i++) {
    F4 lo = prim_lo(prims[i]), hi = prim_hi(prims[i]), c = centre_of(lo, hi);
    grow(&box, lo, hi);
    grow(&cbox, c, c);
  }
  r->box = box;
  r->cbox = cbox;
}

// The bin of centre c on each axis: (c - clo) * scale, cut to the last bin.
inline void bins_of(F4 c, F4 clo, F4 scale, int* bin) {
  float f[4];
  store4(f, min4((c - clo) * scale, all4((float)(kBins - 1))));
  for (int k = 0; k < 3; k++) bin[k] = (int)f[k];
}

// The best split of r by the binned surface area heuristic, or that r
// stays a leaf. The three axes are binned in one pass over the records.
void find_split(const Prim* prims, Range* r) {
  r->axis = -1;
  r->bin = 0;
  r->leaf = r->count == 1;
  if (r->leaf) return;
  float clo[4], chi[4];
  store4(clo, r->cbox.lo);
  store4(chi, r->cbox.hi);
  int widest = 0;
  for (int k = 1; k < 3; k++)
    if (chi[k] - clo[k] > chi[widest] - clo[widest]) widest = k;
  bool use[3];
  alignas(16) float scale[4] = {0, 0, 0, 0};
  for (int k = 0; k < 3; k++) {
    float extent = chi[k] - clo[k];
    use[k] = extent > 0 && (r->count <= kAllAxesBelow || k == widest);
    if (use[k]) scale[k] = kBins / extent;
  }
  struct Bin {
    Bounds box;
    int n = 0;
  };
  Bin bins[3][kBins];
  const F4 clo4 = r->cbox.lo, scale4 = load4(scale);
  for (int i = r->first; i < r->first + r->count; i++) {
    F4 lo = prim_lo(prims[i]), hi = prim_hi(prims[i]);
    int bin[3];
    bins_of(centre_of(lo, hi), clo4, scale4, bin);
    for (int k = 0; k < 3; k++) {
      if (!use[k]) continue;
      Bin& b = bins[k][bin[k]];
      b.n++;
      grow(&b.box, lo, hi);
    }
  }
  float best = 3.4e38f;
  for (int k = 0; k < 3; k++) {
    if (!use[k]) continue;
    // Areas and counts left of each plane, then right of it.
    float left_area[kBins];
    int left_cnt[kBins], n = 0;
    Bounds a;
    for (int b = 0; b < kBins - 1; b++) {
      n += bins[k][b].n;
      grow(&a, bins[k][b].box.lo, bins[k][b].box.hi);
      left_cnt[b] = n;
      left_area[b] = n ? half_area(a) : 0.0f;
    }
    n = 0;
    a = Bounds();
    for (int b = kBins - 1; b > 0; b--) {
      n += bins[k][b].n;
      grow(&a, bins[k][b].box.lo, bins[k][b].box.hi);
      int nl = left_cnt[b - 1];
      if (nl == 0 || n == 0) continue;
      float cost = left_area[b - 1] * nl + half_area(a) * n;
      if (cost < best) {
        best = cost;
        r->axis = k;
        r->bin = b;
      }
    }
  }
  float area = half_area(r->box);
  float leaf_cost = kTriCost * r->count;
  float split_cost = area > 0 ? kStepCost + kTriCost * best / area : 3.4e38f;
  r->leaf = r->count <= kLeafMax && (r->axis < 0 || leaf_cost <= split_cost);
}

// Splits r (not a leaf) into *left and *right as find_split chose, and
// finds how each of them splits in turn. The pass that sorts the records
// to either side grows both sides' boxes on the way.
void split_range(Prim* prims, const Range& r, Range* left, Range* right) {
  const int first = r.first, end = r.first + r.count;
  int mid = first;
  *left = Range();
  *right = Range();
  if (r.axis >= 0 && r.depth < kMaxDepth) {
    const int k = r.axis, bin = r.bin;
    float clo[4], chi[4];
    store4(clo, r.cbox.lo);
    store4(chi, r.cbox.hi);
    alignas(16) float scale[4] = {0, 0, 0, 0};
    scale[k] = kBins / (chi[k] - clo[k]);
    const F4 clo4 = r.cbox.lo, scale4 = load4(scale);
    Bounds lbox, lc, rbox, rc;
    // Which side p goes to, taking it into that side's boxes.
    auto goes_left = [&](const Prim& p) {
      F4 lo = prim_lo(p), hi = prim_hi(p), c = centre_of(lo, hi);
      int b[3];
      bins_of(c, clo4, scale4, b);
      bool l = b[k] < bin;
      grow(l ? &lbox : &rbox, lo, hi);
      grow(l ? &lc : &rc, c, c);
      return l;
    };
    int i = first, j = end - 1;
    for (;;) {
      while (i <= j && goes_left(prims[i])) i++;
      while (i <= j && !goes_left(prims[j])) j--;
      if (i > j) break;
      // prims[i] went right and prims[j] left: both are counted already.
      std::swap(prims[i++], prims[j--]);
    }
    mid = i;
    left->box = lbox;
    left->cbox = lc;
    right->box = rbox;
    right->cbox = rc;
  }
  left->first = first;
  left->count = mid - first;
  right->first = mid;
  right->count = end - mid;
  if (mid == first || mid == end) {
    // No plane separates the centres (or the tree grew too deep): halve by
    // count along the widest spread of the centres.
    float clo[4], chi[4];
    store4(clo, r.cbox.lo);
    store4(chi, r.cbox.hi);
    int k = 0;
    for (int c = 1; c < 3; c++)
      if (chi[c] - clo[c] > chi[k] - clo[k]) k = c;
    mid = first + r.count / 2;
    std::nth_element(prims + first, prims + mid, prims + end, [k](const Prim& a, const Prim& b) {
      return 0.5f * a.lo[k] + 0.5f * a.hi[k] < 0.5f * b.lo[k] + 0.5f * b.hi[k];
    });
    left->count = mid - first;
    right->first = mid;
    right->count = end - mid;
    bound_range(prims, left);
    bound_range(prims, right);
  }
  left->depth = right->depth = r.depth + 1;
  find_split(prims, left);
  find_split(prims, right);
}

// ---- the mesh ----------------------------------------------------------------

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

void Mesh::finalize() {
  // The triangles already in the tree come first, then the new ones.
  if (tree_slots_ > 0) {
    std::vector<std::vector<float>> newer;
    newer.swap(added_);
    added_count_ = 0;
    // Empty slots come along as NaN and are dropped below.
    for (int t = 0; t < tree_slots_; t++) {
      float v[9];
      tri_at(t, v);
      add_tri(v, v + 3, v + 6);
    }
    for (const std::vector<float>& b : newer)
      for (size_t i = 0; i + 9 <= b.size(); i += 9) add_tri(&b[i], &b[i + 3], &b[i + 6]);
  }
  tree_slots_ = 0;
  std::vector<Node4>().swap(nodes_);
  std::vector<float>().swap(soa_);
  std::vector<Slab>().swap(slabs_);
  root_ = kEmpty;

  // Triangles without area (repeated or collinear points, or not finite)
  // cannot be hit by a ray and would only upset the plane tests: they get
  // no record and so stay out of the tree.
  std::vector<Prim> prims;
  prims.reserve(added_count_);
  double far = 0, lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (size_t i = 0; i < added_count_; i++) {
    const float* v = added_tri(i);
    bool finite = true;
    for (int k = 0; k < 9; k++) finite = finite && std::isfinite(v[k]);
    double vd[9];
    for (int k = 0; k < 9; k++) vd[k] = v[k];
    if (!finite || !coldet::triangle_has_area(vd)) continue;
    Prim p;
    p.tri = (int32_t)i;
    p.zero = 0;
    for (int k = 0; k < 3; k++) {
      p.lo[k] = std::min(v[k], std::min(v[3 + k], v[6 + k]));
      p.hi[k] = std::max(v[k], std::max(v[3 + k], v[6 + k]));
      lo[k] = std::min(lo[k], (double)p.lo[k]);
      hi[k] = std::max(hi[k], (double)p.hi[k]);
      far = std::max(far, std::max(std::fabs((double)p.lo[k]), std::fabs((double)p.hi[k])));
    }
    prims.push_back(p);
  }
  const int n = (int)prims.size();
  if (n == 0) {
    std::vector<std::vector<float>>().swap(added_);
    added_count_ = 0;
    return;
  }
  for (int k = 0; k < 3; k++) centre_[k] = 0.5 * lo[k] + 0.5 * hi[k];
  double r2 = 0;
  for (const Prim& p : prims) {
    const float* t = added_tri((size_t)p.tri);
    for (int c = 0; c < 3; c++) {
      const float* v = t + 3 * c;
      double dx = v[0] - centre_[0], dy = v[1] - centre_[1], dz = v[2] - centre_[2];
      r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
    }
  }
  radius_ = std::sqrt(r2) * (1 + 1e-9) + 1e-300;
  double size = std::max(hi[0] - lo[0], std::max(hi[1] - lo[1], hi[2] - lo[2]));
  slack_ = (float)(kBoxSlack * std::max(size, far)) + 1e-30f;
  far_ = far + 2.0 * slack_;

  Range all;
  all.count = n;
  bound_range(prims.data(), &all);
  find_split(prims.data(), &all);
  nodes_.reserve((size_t)n / 8 + 1);
  std::vector<int> groups;  // each leaf's first and count in prims
  root_ = build(prims.data(), all, groups);
  float rlo[4], rhi[4];
  store4(rlo, all.box.lo - all4(slack_));
  store4(rhi, all.box.hi + all4(slack_));
  root_box_ = box_of(rlo, rhi);
  nodes_.shrink_to_fit();

  const size_t ng = groups.size() / 2;
  soa_.assign(36 * ng, NAN);
  for (size_t g = 0; g < ng; g++)
    for (int l = 0; l < groups[2 * g + 1]; l++) {
      const float* v = added_tri((size_t)prims[groups[2 * g] + l].tri);
      for (int k = 0; k < 9; k++) soa_[36 * g + 4 * k + l] = v[k];
    }
  tree_slots_ = (int)(4 * ng);
  slabs_.resize(ng);
  for (size_t g = 0; g < ng; g++) slabs_[g] = leaf_slab((int)g, groups[2 * g + 1]);
  std::vector<std::vector<float>>().swap(added_);
  added_count_ = 0;
}

// The four-wide node over r (not yet split, but find_split has looked at
// it): r is split, then again and again the child with the largest
// surface that is no leaf, up to four children. Returns the node's
// reference (a leaf's for a leaf).
int32_t Mesh::build(Prim* prims, const Range& r, std::vector<int>& groups) {
  if (r.leaf) {
    int first_slot = (int)(2 * groups.size());  // four slots a group, two ints a group here
    groups.push_back(r.first);
    groups.push_back(r.count);
    return leaf_ref(first_slot, r.count);
  }
  Range kids[4];
  split_range(prims, r, &kids[0], &kids[1]);
  int nk = 2;
  while (nk < 4) {
    int open = -1;
    float best = -1;
    for (int k = 0; k < nk; k++) {
      float a = half_area(kids[k].box);
      if (!kids[k].leaf && a > best) {
        best = a;
        open = k;
      }
    }
    if (open < 0) break;
    Range c = kids[open];
    split_range(prims, c, &kids[open], &kids[nk++]);
  }
  int me = (int)nodes_.size();
  nodes_.push_back(Node4());
  for (int k = 0; k < 4; k++) {
    if (k < nk) {
      set_node_box(nodes_[me], k, kids[k].box);
      int32_t ref = build(prims, kids[k], groups);
      nodes_[me].child[k] = ref;  // nodes_ may have moved: index again
    } else {
      for (int c = 0; c < 3; c++) {
        nodes_[me].box[c][k] = NAN;
        nodes_[me].box[3 + c][k] = NAN;
      }
      nodes_[me].child[k] = kEmpty;
    }
  }
  return me;
}

void Mesh::set_node_box(Node4& n, int slot, const Bounds& b) const {
  float lo[4], hi[4];
  store4(lo, b.lo);
  store4(hi, b.hi);
  for (int k = 0; k < 3; k++) {
    n.box[k][slot] = lo[k] - slack_;
    n.box[3 + k][slot] = hi[k] + slack_;
  }
}

// Leaf group g's slab. n is the mean of the triangles' unit normals, each
// turned to agree with the first, rounded to float; lo and hi are then
// taken along that float n in double (the products are exact, the sums
// err far below the slack) and rounded outwards.
Slab Mesh::leaf_slab(int g, int count) const {
  double m[3] = {0, 0, 0}, first[3] = {0, 0, 0};
  for (int l = 0; l < count; l++) {
    float v[9];
    tri_at(4 * g + l, v);
    double e1[3], e2[3], c[3];
    for (int k = 0; k < 3; k++) {
      e1[k] = (double)v[3 + k] - v[k];
      e2[k] = (double)v[6 + k] - v[k];
    }
    c[0] = e1[1] * e2[2] - e1[2] * e2[1];
    c[1] = e1[2] * e2[0] - e1[0] * e2[2];
    c[2] = e1[0] * e2[1] - e1[1] * e2[0];
    double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (!(len > 0)) continue;
    if (l == 0)
      for (int k = 0; k < 3; k++) first[k] = c[k];
    double sign = c[0] * first[0] + c[1] * first[1] + c[2] * first[2] < 0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; k++) m[k] += sign * c[k] / len;
  }
  double len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  Slab s;
  for (int k = 0; k < 3; k++) s.n[k] = len > 0 ? (float)(m[k] / len) : (k == 0 ? 1.0f : 0.0f);
  double lo = INFINITY, hi = -INFINITY;
  for (int l = 0; l < count; l++) {
    float v[9];
    tri_at(4 * g + l, v);
    for (int c = 0; c < 3; c++) {
      double d = (double)s.n[0] * v[3 * c] + (double)s.n[1] * v[3 * c + 1] +
                 (double)s.n[2] * v[3 * c + 2];
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
  }
  lo -= slack_;
  hi += slack_;
  s.lo = (float)lo;
  if ((double)s.lo > lo) s.lo = std::nextafter(s.lo, -INFINITY);
  s.hi = (float)hi;
  if ((double)s.hi < hi) s.hi = std::nextafter(s.hi, INFINITY);
  return s;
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

// The triangles of leaf ref that the ray meets between s0 and s1: the hit
// nearest the origin (the first one found when !closest) goes to *s, the
// first of equally near ones.
// Inlined into both walks: as a call it costs a ray about 6 % more work.
__attribute__((always_inline)) inline bool Mesh::leaf_hit(const coldet::Ray& ray, const FloatRay& fr, int32_t ref, double s0,
                           double s1, bool closest, double* s) const {
  const int first = leaf_first(ref), count = leaf_count(ref);
  unsigned inside = 0;
  unsigned keep = fr.on ? leaf_candidates(fr, soa_.data(), first, &inside) : 15u;
  keep &= (1u << count) - 1;
  bool found = false;
  const float* group = &soa_[(size_t)(first >> 2) * 36];
  for (int i = 0; keep; i++, keep >>= 1, inside >>= 1) {
    if (!(keep & 1u)) continue;
    // The triangle read in place, lane i of the group's rows.
    const float* t = group + i;
    double h;
    bool hit = inside & 1u ? coldet::ray_crossing<4>(ray, t, s0, s1, &h)
                           : coldet::ray_triangle<4>(ray, t, s0, s1, &h);
    if (!hit || (found && std::fabs(h) >= std::fabs(*s))) continue;
    found = true;
    *s = h;
    if (!closest) break;
    // Only nearer hits from here on (the ends count, so a tie keeps the first).
    s0 = std::max(s0, -std::fabs(h));
    s1 = std::min(s1, std::fabs(h));
  }
  return found;
}

// The walk for rays whose numbers need double boxes (BoxRay<double>),
// any segment: R is the box ray, T its number.
template <typename R, typename T>
bool Mesh::walk_ray(const R& br, const double* om, const double* dm, double s0, double s1,
                    bool closest, double* best_s) const {
  // The exact ray and its float look at the leaves are made when the walk
  // first reaches a leaf: most missing rays never do.
  coldet::Ray ray;
  FloatRay fr;
  bool ready = false;
  bool found = false;
  double best_abs = 3.4e38;
  *best_s = 0.0;
  int32_t stack[3 * kMaxLevels + 8];
  T near[3 * kMaxLevels + 8];
  int sp = 0;
  stack[sp] = root_;
  near[sp++] = 0;
  while (sp > 0) {
    --sp;
    if (found && near[sp] > best_abs) continue;
    int32_t ref = stack[sp];
    if (is_leaf(ref)) {
      if (!ready) {
        coldet::ray_prepare(om, dm, &ray);
        coldet::ray_reach(&ray, far_);
        make_float_ray(ray, &fr);
        ready = true;
      }
      double s;
      if (leaf_hit(ray, fr, ref, s0, s1, closest, &s) && (!found || std::fabs(s) < best_abs)) {
        found = true;
        *best_s = s;
        best_abs = std::fabs(s);
        if (!closest) return true;
      }
      continue;
    }
    const Node4& n = nodes_[ref];
    T cn[4];
    unsigned hit = ray_boxes(n, br, cn);
    if (found) {
      for (int i = 0; i < 4; i++)
        if (cn[i] > best_abs) hit &= ~(1u << i);
    }
    if (!(hit & (hit - 1))) {  // none or one: nothing to order
      if (hit) {
        int i = __builtin_ctz(hit);
        stack[sp] = n.child[i];
        near[sp++] = cn[i];
      }
      continue;
    }
    // Push the farther children first so the nearest one is searched first.
    int order[4], m = 0;
    for (int i = 0; i < 4; i++)
      if (hit >> i & 1u) {
        int j = m++;
        while (j > 0 && cn[order[j - 1]] < cn[i]) {
          order[j] = order[j - 1];
          j--;
        }
        order[j] = i;
      }
    for (int k = 0; k < m; k++) {
      stack[sp] = n.child[order[k]];
      near[sp++] = cn[order[k]];
    }
  }
  return found;
}


// The walk of the common case: the ray in float, running forward from
// s0 >= 0 to s1. The nearest child is taken next without going through
// the stack, the others wait there with the s where the ray enters them,
// the farthest deepest; once a hit is found the far end of every box test
// shrinks to it. ray is readied by ray_reach, fr made from it, br made for
// the same direction and s0.
COLDET_WALK_VERSIONS
bool Mesh::walk_forward(LeafRays& lr, const BoxRay4& br, double s0, double s1, bool closest,
                        double* best_s) const {
  bool found = false;
  float limit_f = float_above(s1);
  F4 limit = all4(limit_f);
  const Node4* nodes = nodes_.data();
  struct Entry {
    int32_t ref;
    float enter;
  };
  Entry stack[3 * kMaxLevels + 8];
  int sp = 0;
  int32_t ref = root_;
  for (;;) {
    if (ref >= 0) {
      const Node4& n = nodes[ref];
      float enter[4];
      unsigned hit = ray_boxes4(n, br, limit, enter);
      if (hit) {
        int i0 = __builtin_ctz(hit);
        hit &= hit - 1;
        if (!hit) {
          ref = n.child[i0];
          continue;
        }
        int i1 = __builtin_ctz(hit);
        hit &= hit - 1;
        if (!hit) {
          if (enter[i1] < enter[i0]) std::swap(i0, i1);
          stack[sp++] = {n.child[i1], enter[i1]};
          ref = n.child[i0];
          continue;
        }
        // Three or four: sorted farthest first onto the stack, the nearest
        // taken next.
        int order[4] = {i0, i1, __builtin_ctz(hit), 0};
        int m = 3;
        hit &= hit - 1;
        if (hit) order[m++] = __builtin_ctz(hit);
        for (int k = 1; k < m; k++) {
          int v = order[k], j = k;
          while (j > 0 && enter[order[j - 1]] < enter[v]) {
            order[j] = order[j - 1];
            j--;
          }
          order[j] = v;
        }
        for (int k = 0; k < m - 1; k++) stack[sp++] = {n.child[order[k]], enter[order[k]]};
        ref = n.child[order[m - 1]];
        continue;
      }
    } else {
      if (!lr.ready) make_leaf_rays(&lr, far_);
      double s;
      if (leaf_hit(lr.ray, lr.fr, ref, s0, s1, closest, &s)) {
        found = true;
        *best_s = s;
        if (!closest) return true;
        s1 = s;  // only nearer hits from here on
        limit_f = float_above(s1);
        limit = all4(limit_f);
      }
    }
    // The next waiting child the ray still enters before the limit.
    do {
      if (sp == 0) return found;
      --sp;
    } while (stack[sp].enter > limit_f);
    ref = stack[sp].ref;
  }
}

// Any segment in float: split where it holds s = 0 into two forward
// walks, the part behind the origin with the direction turned around
// (exactly, by its sign; s turns with it). The ray's forms for the leaves
// serve both: turning the direction keeps its axes, shears and bounds,
// only ray.d turns.
__attribute__((always_inline)) inline bool Mesh::ray_float(const RayPairs& p, LeafRays& lr,
                                                          double s0, double s1, bool closest,
                                                          double* best_s) const {
  BoxRay4 br;
  if (s0 >= 0) {
    make_box_ray4(p, (float)s0, false, &br);
    return walk_forward(lr, br, s0, s1, closest, best_s);
  }
  double s;
  if (s1 <= 0) {
    turn_around(&lr);
    make_box_ray4(p, (float)-s1, true, &br);
    if (!walk_forward(lr, br, -s1, -s0, closest, &s)) return false;
    *best_s = -s;
    return true;
  }
  double ahead;
  make_box_ray4(p, 0.0f, false, &br);
  bool found = walk_forward(lr, br, 0.0, s1, closest, &ahead);
  if (found && (!closest || ahead == 0.0)) {
    *best_s = ahead;
    return true;
  }
  turn_around(&lr);
  make_box_ray4(p, 0.0f, true, &br);
  if (walk_forward(lr, br, 0.0, found ? std::min(-s0, ahead) : -s0, closest, &s) &&
      (!found || s < ahead)) {
    *best_s = -s;
    return true;
  }
  *best_s = ahead;
  return found;
}

// GCC builds no versions of a virtual function: the query's body is a
// function of its own.
bool Mesh::rayCollision(const float* origin, const float* direction, bool closest, float segmin,
                        float segmax) {
  return ray_query(origin, direction, closest, segmin, segmax);
}

COLDET_EXACT_VERSIONS
bool Mesh::ray_query(const float* origin, const float* direction, bool closest, float segmin,
                     float segmax) {
  have_point_ = false;
  if (root_ == kEmpty) return false;
  finish_placement(&place_);
  if (!place_.valid) return false;
  // A NaN bound; one branch for both orders of the bounds, which callers
  // mix freely.
  if (!(segmin <= segmax) & !(segmax <= segmin)) return false;
  // Into model space, two rows at a time, row 2 beside them: om = inv
  // (origin - t), dm = inv direction, each row summed from its first term
  // to its last.
  RayPairs p;
  const double(*ic)[4] = place_.inv_col;
  const D2 r01 = load2f(origin) - load2(place_.t), r2 = all2(origin[2]) - all2(place_.t[2]);
  const D2 v01 = load2f(direction), v2 = all2(direction[2]);
  p.o01 = load2a(ic[0]) * lo2(r01) + load2a(ic[1]) * hi2(r01) + load2a(ic[2]) * r2;
  p.o2 = load2a(ic[0] + 2) * lo2(r01) + load2a(ic[1] + 2) * hi2(r01) + load2a(ic[2] + 2) * r2;
  p.d01 = load2a(ic[0]) * lo2(v01) + load2a(ic[1]) * hi2(v01) + load2a(ic[2]) * v2;
  p.d2 = load2a(ic[0] + 2) * lo2(v01) + load2a(ic[1] + 2) * hi2(v01) + load2a(ic[2] + 2) * v2;
  // The three divisions the walk needs, made here so that one sum per
  // axis tells the common ray, the one the float walk takes (see
  // BoxRay4): |d| + reach |inv| below 1e30 on the axes it moves along,
  // reach on the others; a NaN or infinity fails it. Only the rare other
  // rays look again. A zero component divides reach 1e-37 instead, which
  // gives its box ray's inverse H.
  const D2 zero = all2(0.0), one = all2(1.0), big = all2(1e30), fa = all2(far_);
  const D2 h = all2(1e-37);
  p.z01 = eq2(p.d01, zero);
  p.z2 = eq2(p.d2, zero);
  p.reach01 = max2(abs2(p.o01) + fa, one);
  p.reach2 = max2(abs2(p.o2) + fa, one);
  p.inv01 = one / select2(p.z01, p.reach01 * h, p.d01);
  p.inv2 = one / select2(p.z2, p.reach2 * h, p.d2);
  const D2 q01 = abs2(p.d01) + select2(p.z01, p.reach01, p.reach01 * abs2(p.inv01));
  const D2 q2 = abs2(p.d2) + select2(p.z2, p.reach2, p.reach2 * abs2(p.inv2));
  const bool small = ((lt2(q01, big) & 3u) == 3u) & (lt2(q2, big) & 1u);
  LeafRays lr;
  coldet::Ray& ray = lr.ray;
  store2(ray.o, p.o01);
  store1(ray.o + 2, p.o2);
  store2(ray.d, p.d01);
  store1(ray.d + 2, p.d2);
  lr.ready = false;
  if (!small)
    for (int i = 0; i < 3; i++)
      if (!std::isfinite(ray.o[i]) || !std::isfinite(ray.d[i])) return false;
  if ((mask2(p.z01) == 3u) & (mask2(p.z2) & 1u)) return false;  // no direction
  // An end at or beyond 3.4e38 (infinity included) leaves the segment
  // unbounded on its side, whatever s the hit lies at (with tiny directions
  // beyond float's range); one at or below -3.4e38 likewise on the other.
  // A segment with both ends out on one side holds no finite s.
  double s0 = std::min(segmin, segmax), s1 = std::max(segmin, segmax);
  if ((s0 >= kUnbounded) | (s1 <= -kUnbounded)) return false;
  if (s0 <= -kUnbounded) s0 = -coldet::kInfinity;
  if (s1 >= kUnbounded) s1 = coldet::kInfinity;
  double best_s;
  bool found;
  if (small && far_ < 1e30) {
    store2(lr.inv, p.inv01);
    store1(lr.inv + 2, p.inv2);
    found = ray_float(p, lr, s0, s1, closest, &best_s);
  } else {
    BoxRay<double> br;
    make_box_ray(ray.o, ray.d, far_, &br);
    br.s0 = s0;
    br.s1 = s1;
    found = walk_ray<BoxRay<double>, double>(br, ray.o, ray.d, s0, s1, closest, &best_s);
  }
  if (!found) return false;
  // The point from the direction as given (the walk may have turned ray.d).
  const D2 s = all2(best_s);
  store2(point_model_, p.o01 + s * p.d01);
  store1(point_model_ + 2, p.o2 + s * p.d2);
  store2(point_world_, load2f(origin) + s * v01);
  store1(point_world_ + 2, all2(origin[2]) + s * v2);
  have_point_ = true;
  return true;
}

}  // namespace

CollisionModel3D* newCollisionModel3D(bool) { return new Mesh; }
