// Rays: the query (Mesh::rayCollision) carries the ray into model space in
// double (affine maps keep the ray parameter s, so the segment's ends need
// no scaling), picks the float walk (the common case) or the double one,
// and reads the hit point back. The walks test a node's four boxes at
// once; at a leaf a float look at its four triangles throws out the ones
// the line certainly misses, and the rest go to the exact ray-triangle
// test (coldet_tri).
//
// The float walk (Mesh::walk_forward) is built in three copies, baseline,
// AVX2 and AVX-512, and the query's set-up in three copies without fused
// products, so every copy makes the same numbers there (copies.h). The
// double walk, for the rare rays whose numbers leave float's range, is
// built once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "coldet_tri.h"
#include "copies.h"
#include "lanes.h"
#include "mesh.h"
#include "placement.h"
#include "tree.h"

namespace coldet {

// A segment end this large or larger (as a float) stands for no end.
const float kUnbounded = 3.4e38f;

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
    // Lines certainly inside go straight to where along the ray; the others'
    // edges are settled out of line first (ray_triangle in two halves, so
    // the crossing is inlined once).
    double h;
    int edges = inside & 1u ? 1 : coldet::ray_edges<4>(ray, t, s0, s1, &h);
    bool hit = edges == 1 ? coldet::ray_crossing<4>(ray, t, s0, s1, &h) : edges == 2;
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

}  // namespace coldet
