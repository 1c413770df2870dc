// Exact triangle-triangle and ray-triangle tests.
//
// The triangle pair test decides everything by orientation signs (which
// side of a triangle's plane a point lies on, and which way two edges turn
// around each other), never by a computed intersection point, so the
// answer cannot be spoiled by a constructed coordinate. Each sign is taken
// from a double evaluation when it clears a proven bound on that
// evaluation's rounding error, else from an exact evaluation in
// floating-point expansions.
#include "coldet_tri.h"

#include <cmath>

namespace coldet {
namespace {

const double kEps = kHalfUlp;  // 2^-53, half an ulp of 1

// ---- floating-point expansions ---------------------------------------------
// A value is the exact sum of its terms, kept in increasing magnitude with
// no two overlapping and no zeros (but a lone zero for the value 0); its
// sign is the sign of the largest term. N bounds the terms.
template <int N>
struct Ex {
  int n;
  double t[N];
};

inline void two_sum(double a, double b, double& x, double& y) {
  x = a + b;
  double bv = x - a, av = x - bv;
  y = (a - av) + (b - bv);
}
inline void fast_two_sum(double a, double b, double& x, double& y) {
  x = a + b;
  y = b - (x - a);
}
inline void two_prod(double a, double b, double& x, double& y) {
  x = a * b;
  y = std::fma(a, b, -x);
}

template <int N>
inline int ex_sign(const Ex<N>& e) {
  double top = e.t[e.n - 1];
  return (top > 0) - (top < 0);
}

// e = a - b exactly.
inline Ex<2> ex_diff(double a, double b) {
  Ex<2> e;
  double x, y;
  two_sum(a, -b, x, y);
  e.n = 0;
  if (y != 0) e.t[e.n++] = y;
  if (x != 0 || e.n == 0) e.t[e.n++] = x;
  return e;
}

inline Ex<1> ex_one(double a) {
  Ex<1> e;
  e.n = 1;
  e.t[0] = a;
  return e;
}

// e += b.
template <int N>
void ex_grow(Ex<N>& e, double b) {
  double q = b;
  int h = 0;
  for (int i = 0; i < e.n; i++) {
    double x, y;
    two_sum(q, e.t[i], x, y);
    q = x;
    if (y != 0) e.t[h++] = y;
  }
  if (q != 0 || h == 0) e.t[h++] = q;
  e.n = h;
}

// out = a + s * b, s = +1 or -1.
template <int A, int B, int C>
void ex_add(const Ex<A>& a, const Ex<B>& b, double s, Ex<C>& out) {
  static_assert(C >= A + B, "expansion too small");
  out.n = a.n;
  for (int i = 0; i < a.n; i++) out.t[i] = a.t[i];
  for (int i = 0; i < b.n; i++) ex_grow(out, s * b.t[i]);
}

// out = e * b.
template <int A, int C>
void ex_scale(const Ex<A>& e, double b, Ex<C>& out) {
  static_assert(C >= 2 * A, "expansion too small");
  double q, hh;
  two_prod(e.t[0], b, q, hh);
  out.n = 0;
  if (hh != 0) out.t[out.n++] = hh;
  for (int i = 1; i < e.n; i++) {
    double p1, p0, sum;
    two_prod(e.t[i], b, p1, p0);
    two_sum(q, p0, sum, hh);
    if (hh != 0) out.t[out.n++] = hh;
    fast_two_sum(p1, sum, q, hh);
    if (hh != 0) out.t[out.n++] = hh;
  }
  if (q != 0 || out.n == 0) out.t[out.n++] = q;
}

// out = a * b.
template <int A, int B, int C>
void ex_mul(const Ex<A>& a, const Ex<B>& b, Ex<C>& out) {
  static_assert(C >= 2 * A * B, "expansion too small");
  Ex<2 * A> part;
  out.n = 1;
  out.t[0] = 0;
  for (int i = 0; i < b.n; i++) {
    ex_scale(a, b.t[i], part);
    for (int k = 0; k < part.n; k++) ex_grow(out, part.t[k]);
  }
}

// The sum of an expansion's terms, rounded: within a few units of double
// rounding of its exact value.
template <int N>
double ex_approx(const Ex<N>& e) {
  double v = 0;
  for (int i = 0; i < e.n; i++) v += e.t[i];
  return v;
}

// Scales the n values by the power of two that brings the largest
// magnitude to about 2^top and returns that power (0 when all are zero).
// The exact evaluations below run on scaled inputs: a common power of two
// changes no sign, and it keeps their products clear of double's overflow
// above and of the subnormal range below, where the error terms of the
// products would no longer be exact.
int scale_to(double* v, int n, int top) {
  double m = 0;
  for (int i = 0; i < n; i++) m = std::fmax(m, std::fabs(v[i]));
  if (m == 0) return 0;
  int k = top - std::ilogb(m);
  for (int i = 0; i < n; i++) v[i] = std::ldexp(v[i], k);
  return k;
}

// Tops for the scaling: a product of three differences (orient3d) stays
// below 2^(3 * 301 + 6), a product of two below 2^(2 * 501 + 4), and the
// ray's degree-four edge functions below 2^(4 * 241 + 6) after their
// positions and direction are scaled apart.
const int kTop3 = 300;
const int kTop2 = 500;
const int kTopRay = 200;

// ---- orientation predicates ------------------------------------------------

int orient3d_exact(const double* a0, const double* b0, const double* c0, const double* d0) {
  double v[12];
  for (int k = 0; k < 3; k++) {
    v[k] = a0[k];
    v[3 + k] = b0[k];
    v[6 + k] = c0[k];
    v[9 + k] = d0[k];
  }
  scale_to(v, 12, kTop3);
  const double *a = v, *b = v + 3, *c = v + 6, *d = v + 9;
  Ex<2> ax = ex_diff(a[0], d[0]), ay = ex_diff(a[1], d[1]), az = ex_diff(a[2], d[2]);
  Ex<2> bx = ex_diff(b[0], d[0]), by = ex_diff(b[1], d[1]), bz = ex_diff(b[2], d[2]);
  Ex<2> cx = ex_diff(c[0], d[0]), cy = ex_diff(c[1], d[1]), cz = ex_diff(c[2], d[2]);
  Ex<8> p, q;
  Ex<16> m;
  Ex<64> t0, t1, t2;
  Ex<128> s01;
  Ex<192> det;
  ex_mul(by, cz, p);
  ex_mul(bz, cy, q);
  ex_add(p, q, -1, m);
  ex_mul(m, ax, t0);
  ex_mul(bz, cx, p);
  ex_mul(bx, cz, q);
  ex_add(p, q, -1, m);
  ex_mul(m, ay, t1);
  ex_mul(bx, cy, p);
  ex_mul(by, cx, q);
  ex_add(p, q, -1, m);
  ex_mul(m, az, t2);
  ex_add(t0, t1, 1, s01);
  ex_add(s01, t2, 1, det);
  return ex_sign(det);
}

int orient2d_exact(const double* a0, const double* b0, const double* c0) {
  double v[6] = {a0[0], a0[1], b0[0], b0[1], c0[0], c0[1]};
  scale_to(v, 6, kTop2);
  const double *a = v, *b = v + 2, *c = v + 4;
  Ex<2> bx = ex_diff(b[0], a[0]), by = ex_diff(b[1], a[1]);
  Ex<2> cx = ex_diff(c[0], a[0]), cy = ex_diff(c[1], a[1]);
  Ex<8> p, q;
  Ex<16> det;
  ex_mul(bx, cy, p);
  ex_mul(by, cx, q);
  ex_add(p, q, -1, det);
  return ex_sign(det);
}

inline int sgn(double x) { return (x > 0) - (x < 0); }

}  // namespace

int orient3d(const double* a, const double* b, const double* c, const double* d) {
  // The double evaluation and its error bound as in Shewchuk's orient3d.
  double adx = a[0] - d[0], bdx = b[0] - d[0], cdx = c[0] - d[0];
  double ady = a[1] - d[1], bdy = b[1] - d[1], cdy = c[1] - d[1];
  double adz = a[2] - d[2], bdz = b[2] - d[2], cdz = c[2] - d[2];
  double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  double cdxady = cdx * ady, adxcdy = adx * cdy;
  double adxbdy = adx * bdy, bdxady = bdx * ady;
  double det = adz * (bdxcdy - cdxbdy) + bdz * (cdxady - adxcdy) + cdz * (adxbdy - bdxady);
  double perm = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * std::fabs(adz) +
                (std::fabs(cdxady) + std::fabs(adxcdy)) * std::fabs(bdz) +
                (std::fabs(adxbdy) + std::fabs(bdxady)) * std::fabs(cdz);
  // Products of tiny numbers may leave the normal range, where the relative
  // bound no longer holds: those go the exact way too.
  double bound = (7.0 + 56.0 * kEps) * kEps * perm + 1e-290;
  if (det > bound || -det > bound) return sgn(det);
  return orient3d_exact(a, b, c, d);
}

int orient2d(const double* a, const double* b, const double* c) {
  double l = (b[0] - a[0]) * (c[1] - a[1]);
  double r = (b[1] - a[1]) * (c[0] - a[0]);
  double det = l - r;
  double bound = (3.0 + 16.0 * kEps) * kEps * (std::fabs(l) + std::fabs(r)) + 1e-290;
  if (det > bound || -det > bound) return sgn(det);
  return orient2d_exact(a, b, c);
}

namespace {

// The triangle's points projected on the coordinate plane (i0, i1).
struct Flat {
  double p[3][2];
};

void project(const double* t, int i0, int i1, Flat* f) {
  for (int k = 0; k < 3; k++) {
    f->p[k][0] = t[3 * k + i0];
    f->p[k][1] = t[3 * k + i1];
  }
}

// The coordinate plane on which the triangle keeps an area: the one the
// approximate normal favours, if the exact test agrees, else any that
// does. -1 when the triangle has no area.
int flat_axis(const double* t) {
  double e1[3], e2[3];
  for (int k = 0; k < 3; k++) {
    e1[k] = t[3 + k] - t[k];
    e2[k] = t[6 + k] - t[k];
  }
  double n[3] = {std::fabs(e1[1] * e2[2] - e1[2] * e2[1]), std::fabs(e1[2] * e2[0] - e1[0] * e2[2]),
                 std::fabs(e1[0] * e2[1] - e1[1] * e2[0])};
  int order[3] = {0, 1, 2};
  for (int i = 0; i < 3; i++)
    for (int j = i + 1; j < 3; j++)
      if (n[order[j]] > n[order[i]]) {
        int x = order[i];
        order[i] = order[j];
        order[j] = x;
      }
  for (int k = 0; k < 3; k++) {
    int drop = order[k];
    Flat f;
    project(t, (drop + 1) % 3, (drop + 2) % 3, &f);
    if (orient2d(f.p[0], f.p[1], f.p[2]) != 0) return drop;
  }
  return -1;
}

inline bool between(double a, double b, double x) {
  return (a <= x && x <= b) || (b <= x && x <= a);
}

// r on the closed segment p-q, given that the three are on one line.
inline bool on_segment(const double* p, const double* q, const double* r) {
  return between(p[0], q[0], r[0]) && between(p[1], q[1], r[1]);
}

bool segments_meet(const double* p, const double* q, const double* r, const double* s) {
  int o1 = orient2d(p, q, r), o2 = orient2d(p, q, s);
  int o3 = orient2d(r, s, p), o4 = orient2d(r, s, q);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  if (o1 == 0 && on_segment(p, q, r)) return true;
  if (o2 == 0 && on_segment(p, q, s)) return true;
  if (o3 == 0 && on_segment(r, s, p)) return true;
  if (o4 == 0 && on_segment(r, s, q)) return true;
  return false;
}

bool point_in_flat(const double* p, const Flat& t) {
  int s0 = orient2d(t.p[0], t.p[1], p);
  int s1 = orient2d(t.p[1], t.p[2], p);
  int s2 = orient2d(t.p[2], t.p[0], p);
  bool neg = s0 < 0 || s1 < 0 || s2 < 0;
  bool pos = s0 > 0 || s1 > 0 || s2 > 0;
  return !(neg && pos);
}

// Triangles in one plane, tested on a coordinate plane where a keeps its
// area (b, in the same plane, then keeps its area too).
bool coplanar_overlap(const double* a, const double* b) {
  int drop = flat_axis(a);
  if (drop < 0) return false;
  Flat fa, fb;
  project(a, (drop + 1) % 3, (drop + 2) % 3, &fa);
  project(b, (drop + 1) % 3, (drop + 2) % 3, &fb);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      if (segments_meet(fa.p[i], fa.p[(i + 1) % 3], fb.p[j], fb.p[(j + 1) % 3])) return true;
  return point_in_flat(fa.p[0], fb) || point_in_flat(fb.p[0], fa);
}

// Triangle 1 has p1 alone on its side of plane 2 (or on it), triangle 2
// has p2 alone on its side of plane 1, both oriented so that the two
// stretches along the planes' common line are compared by two more signs.
bool check_min_max(const double* p1, const double* q1, const double* r1, const double* p2,
                   const double* q2, const double* r2) {
  if (orient3d(p2, p1, q2, q1) > 0) return false;
  if (orient3d(p2, r1, r2, p1) > 0) return false;
  return true;
}

bool tri_tri_3d(const double* p1, const double* q1, const double* r1, const double* p2,
                const double* q2, const double* r2, int dp2, int dq2, int dr2, const double* a,
                const double* b) {
  if (dp2 > 0) {
    if (dq2 > 0) return check_min_max(p1, r1, q1, r2, p2, q2);
    if (dr2 > 0) return check_min_max(p1, r1, q1, q2, r2, p2);
    return check_min_max(p1, q1, r1, p2, q2, r2);
  }
  if (dp2 < 0) {
    if (dq2 < 0) return check_min_max(p1, q1, r1, r2, p2, q2);
    if (dr2 < 0) return check_min_max(p1, q1, r1, q2, r2, p2);
    return check_min_max(p1, r1, q1, p2, q2, r2);
  }
  if (dq2 < 0) {
    if (dr2 >= 0) return check_min_max(p1, r1, q1, q2, r2, p2);
    return check_min_max(p1, q1, r1, p2, q2, r2);
  }
  if (dq2 > 0) {
    if (dr2 > 0) return check_min_max(p1, r1, q1, p2, q2, r2);
    return check_min_max(p1, q1, r1, q2, r2, p2);
  }
  if (dr2 > 0) return check_min_max(p1, q1, r1, r2, p2, q2);
  if (dr2 < 0) return check_min_max(p1, r1, q1, r2, p2, q2);
  return coplanar_overlap(a, b);
}

}  // namespace

bool triangle_has_area(const double* t) { return flat_axis(t) >= 0; }

// The orientation-sign method of Guigue and Devillers: each triangle must
// have points on both sides of (or on) the other's plane; then, with the
// points relabelled so one stands alone, two signs compare the stretches
// the triangles cut from the planes' common line. dp1.. are the sides of
// a's points against b's plane, dp2.. those of b's points against a's.
namespace {

bool overlap_with_sides(const double* a, const double* b, int dp1, int dq1, int dr1, int dp2,
                        int dq2, int dr2) {
  const double *p1 = a, *q1 = a + 3, *r1 = a + 6;
  const double *p2 = b, *q2 = b + 3, *r2 = b + 6;
  if (dp1 > 0) {
    if (dq1 > 0) return tri_tri_3d(r1, p1, q1, p2, r2, q2, dp2, dr2, dq2, a, b);
    if (dr1 > 0) return tri_tri_3d(q1, r1, p1, p2, r2, q2, dp2, dr2, dq2, a, b);
    return tri_tri_3d(p1, q1, r1, p2, q2, r2, dp2, dq2, dr2, a, b);
  }
  if (dp1 < 0) {
    if (dq1 < 0) return tri_tri_3d(r1, p1, q1, p2, q2, r2, dp2, dq2, dr2, a, b);
    if (dr1 < 0) return tri_tri_3d(q1, r1, p1, p2, q2, r2, dp2, dq2, dr2, a, b);
    return tri_tri_3d(p1, q1, r1, p2, r2, q2, dp2, dr2, dq2, a, b);
  }
  if (dq1 < 0) {
    if (dr1 >= 0) return tri_tri_3d(q1, r1, p1, p2, r2, q2, dp2, dr2, dq2, a, b);
    return tri_tri_3d(p1, q1, r1, p2, q2, r2, dp2, dq2, dr2, a, b);
  }
  if (dq1 > 0) {
    if (dr1 > 0) return tri_tri_3d(p1, q1, r1, p2, r2, q2, dp2, dr2, dq2, a, b);
    return tri_tri_3d(q1, r1, p1, p2, q2, r2, dp2, dq2, dr2, a, b);
  }
  if (dr1 > 0) return tri_tri_3d(r1, p1, q1, p2, q2, r2, dp2, dq2, dr2, a, b);
  if (dr1 < 0) return tri_tri_3d(r1, p1, q1, p2, r2, q2, dp2, dr2, dq2, a, b);
  return coplanar_overlap(a, b);
}

inline bool one_side(int x, int y, int z) { return x * y > 0 && x * z > 0; }

// Side of x against the plane of t, the sign of det(q - p, r - p, x - p).
// The normal's components are each within 4.01 eps of their term sizes pn,
// so the double value is within 8.1 eps of sum pn |x - p| (12 taken).
inline int plane_side(const double* t, const TriFacts& f, const double* x) {
  double w0 = x[0] - t[0], w1 = x[1] - t[1], w2 = x[2] - t[2];
  double v = f.n[0] * w0 + f.n[1] * w1 + f.n[2] * w2;
  double e = 12 * kEps * (f.pn[0] * std::fabs(w0) + f.pn[1] * std::fabs(w1) +
                          f.pn[2] * std::fabs(w2)) + 1e-290;
  if (v > e) return 1;
  if (v < -e) return -1;
  return orient3d(t + 3, t + 6, x, t);
}

}  // namespace

bool triangles_overlap(const double* a, const double* b) {
  // orient3d(p, q, x, r) has the sign of det(q - p, r - p, x - p).
  int dp1 = orient3d(b, b + 3, a, b + 6);
  int dq1 = orient3d(b, b + 3, a + 3, b + 6);
  int dr1 = orient3d(b, b + 3, a + 6, b + 6);
  if (one_side(dp1, dq1, dr1)) return false;
  int dp2 = orient3d(a, a + 3, b, a + 6);
  int dq2 = orient3d(a, a + 3, b + 3, a + 6);
  int dr2 = orient3d(a, a + 3, b + 6, a + 6);
  if (one_side(dp2, dq2, dr2)) return false;
  return overlap_with_sides(a, b, dp1, dq1, dr1, dp2, dq2, dr2);
}

void triangle_plane(const double* t, TriFacts* f) {
  double e1[3], e2[3];
  for (int k = 0; k < 3; k++) {
    e1[k] = t[3 + k] - t[k];
    e2[k] = t[6 + k] - t[k];
  }
  for (int c = 0; c < 3; c++) {
    int i = (c + 1) % 3, j = (c + 2) % 3;
    double p = e1[i] * e2[j], q = e1[j] * e2[i];
    f->n[c] = p - q;
    f->pn[c] = std::fabs(p) + std::fabs(q);
  }
}

void triangle_facts(const double* t, TriFacts* f) {
  triangle_box(t, f);
  triangle_plane(t, f);
}

bool triangles_overlap_planes(const double* a, const TriFacts& fa, const double* b,
                              TriFacts& fb) {
  if (fb.pn[0] < 0) triangle_plane(b, &fb);
  int dp2 = plane_side(a, fa, b), dq2 = plane_side(a, fa, b + 3), dr2 = plane_side(a, fa, b + 6);
  if (one_side(dp2, dq2, dr2)) return false;
  int dp1 = plane_side(b, fb, a), dq1 = plane_side(b, fb, a + 3), dr1 = plane_side(b, fb, a + 6);
  if (one_side(dp1, dq1, dr1)) return false;
  return overlap_with_sides(a, b, dp1, dq1, dr1, dp2, dq2, dr2);
}

// ---- a common point (constructed, so only as good as double rounding) -----
//
// Which feature of one triangle meets the other is decided exactly (by
// the same orientation signs as the overlap test); only the point's
// coordinates are constructed, from exact numerators and denominators each
// rounded once. So the point lies within a few units of double rounding of
// a true common point of both triangles, whatever their angle.

namespace {

inline void sub(const double* a, const double* b, double* r) {
  r[0] = a[0] - b[0];
  r[1] = a[1] - b[1];
  r[2] = a[2] - b[2];
}

// n.(t0 - p) with n = (t1 - t0) x (t2 - t0), exactly, as an expansion: the
// value of orient3d(t0, t1, t2, p) up to its sign convention.
void plane_value(const double* t, const double* p, Ex<192>* out) {
  Ex<2> e1[3], e2[3], w[3];
  for (int c = 0; c < 3; c++) {
    e1[c] = ex_diff(t[3 + c], t[c]);
    e2[c] = ex_diff(t[6 + c], t[c]);
    w[c] = ex_diff(t[c], p[c]);
  }
  Ex<64> nw[3];
  for (int c = 0; c < 3; c++) {
    int i = (c + 1) % 3, j = (c + 2) % 3;
    Ex<8> a, b;
    Ex<16> n;
    ex_mul(e1[i], e2[j], a);
    ex_mul(e1[j], e2[i], b);
    ex_add(a, b, -1, n);
    ex_mul(n, w[c], nw[c]);
  }
  Ex<128> nw01;
  ex_add(nw[0], nw[1], 1, nw01);
  ex_add(nw01, nw[2], 1, *out);
}

// The plane values of p0 and p1 in double, when each is within a relative
// 2^-40 of its exact value (false otherwise): the crossing built from them
// is then as good as one from the exact values, for the float point the
// library hands out. Bounds as for the rays' plane (kPlaneErr).
bool plane_values_quick(const double* t, const double* p0, const double* p1, double* a,
                        double* b) {
  double e1[3], e2[3], n[3], pn[3];
  for (int c = 0; c < 3; c++) {
    e1[c] = t[3 + c] - t[c];
    e2[c] = t[6 + c] - t[c];
  }
  for (int c = 0; c < 3; c++) {
    int i = (c + 1) % 3, j = (c + 2) % 3;
    double p = e1[i] * e2[j], q = e1[j] * e2[i];
    n[c] = p - q;
    pn[c] = std::fabs(p) + std::fabs(q);
  }
  const double* ends[2] = {p0, p1};
  double* out[2] = {a, b};
  for (int k = 0; k < 2; k++) {
    double w[3] = {t[0] - ends[k][0], t[1] - ends[k][1], t[2] - ends[k][2]};
    double v = n[0] * w[0] + n[1] * w[1] + n[2] * w[2];
    double e = kBoundGrow * kPlaneErr *
                   (pn[0] * std::fabs(w[0]) + pn[1] * std::fabs(w[1]) + pn[2] * std::fabs(w[2])) +
               kUnderflowFloor;
    if (!(std::fabs(v) * 0x1p-40 > e)) return false;
    *out[k] = v;
  }
  return true;
}

// Where segment p0-p1 meets triangle t, decided exactly: the segment's ends
// on both sides of (or on) the plane, the crossing inside the triangle. The
// crossing s = f0 / (f0 - f1), f the plane values of the ends (of opposite
// signs, so the denominator adds magnitudes and cannot cancel).
bool segment_triangle(const double* p0, const double* p1, const double* t, double* out) {
  int s0 = orient3d(t, t + 3, t + 6, p0), s1 = orient3d(t, t + 3, t + 6, p1);
  if (s0 * s1 > 0 || (s0 == 0 && s1 == 0)) return false;
  int e0 = orient3d(p0, p1, t, t + 3), e1 = orient3d(p0, p1, t + 3, t + 6);
  int e2 = orient3d(p0, p1, t + 6, t);
  if ((e0 < 0 || e1 < 0 || e2 < 0) && (e0 > 0 || e1 > 0 || e2 > 0)) return false;
  if (s0 == 0 || s1 == 0) {  // an end lies on the plane, inside: that end
    const double* p = s0 == 0 ? p0 : p1;
    for (int c = 0; c < 3; c++) out[c] = p[c];
    return true;
  }
  double a, b;
  if (!plane_values_quick(t, p0, p1, &a, &b)) {
    Ex<192> f0, f1;
    plane_value(t, p0, &f0);
    plane_value(t, p1, &f1);
    a = ex_approx(f0);
    b = ex_approx(f1);
  }
  double s = a / (a - b);
  s = s < 0 ? 0 : (s > 1 ? 1 : s);
  for (int c = 0; c < 3; c++) out[c] = p0[c] + s * (p1[c] - p0[c]);
  return true;
}

// (b - a) x (c - a) in 2D, exactly, rounded once.
double orient2d_value(const double* a, const double* b, const double* c) {
  Ex<2> bx = ex_diff(b[0], a[0]), by = ex_diff(b[1], a[1]);
  Ex<2> cx = ex_diff(c[0], a[0]), cy = ex_diff(c[1], a[1]);
  Ex<8> p, q;
  Ex<16> det;
  ex_mul(bx, cy, p);
  ex_mul(by, cx, q);
  ex_add(p, q, -1, det);
  return ex_approx(det);
}

// Coplanar triangles: a point of one inside (or on the rim of) the other,
// else a crossing of two edges, which then is a proper one.
void coplanar_point(const double* a, const double* b, double* out) {
  int drop = flat_axis(a);
  int i0 = (drop + 1) % 3, i1 = (drop + 2) % 3;
  Flat fa, fb;
  project(a, i0, i1, &fa);
  project(b, i0, i1, &fb);
  for (int k = 0; k < 3; k++) {
    if (point_in_flat(fa.p[k], fb)) {
      for (int c = 0; c < 3; c++) out[c] = a[3 * k + c];
      return;
    }
    if (point_in_flat(fb.p[k], fa)) {
      for (int c = 0; c < 3; c++) out[c] = b[3 * k + c];
      return;
    }
  }
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      const double* p = fa.p[i];
      const double* q = fa.p[(i + 1) % 3];
      const double* r = fb.p[j];
      const double* s = fb.p[(j + 1) % 3];
      if (!segments_meet(p, q, r, s)) continue;
      // p and q on opposite sides of r-s: t = A / (A - B) adds magnitudes.
      double A = orient2d_value(r, s, p), B = orient2d_value(r, s, q);
      double t = A / (A - B);
      t = t < 0 ? 0 : (t > 1 ? 1 : t);
      const double* a0 = a + 3 * i;
      const double* a1 = a + 3 * ((i + 1) % 3);
      for (int c = 0; c < 3; c++) out[c] = a0[c] + t * (a1[c] - a0[c]);
      return;
    }
  for (int c = 0; c < 3; c++) out[c] = a[c];  // not reached for overlapping triangles
}

}  // namespace

void triangles_common_point(const double* a, const double* b, double* out) {
  // Two triangles that meet and are not in one plane: an edge of one
  // passes through the other.
  for (int i = 0; i < 3; i++) {
    if (segment_triangle(a + 3 * i, a + 3 * ((i + 1) % 3), b, out)) return;
    if (segment_triangle(b + 3 * i, b + 3 * ((i + 1) % 3), a, out)) return;
  }
  coplanar_point(a, b, out);
}

// ---- rays ------------------------------------------------------------------

namespace {

// A ray's numbers scaled for the exact evaluations: the positions (the
// origin and the triangle's points) by one power of two, the direction by
// another; kp and kd are those powers.
struct ScaledRay {
  double o[3], d[3], t[9];
  int kp, kd;
};

void scale_ray(const Ray& r, const float* t, ScaledRay* x) {
  double pos[12];
  for (int c = 0; c < 3; c++) {
    pos[c] = r.o[c];
    x->d[c] = r.d[c];
  }
  for (int k = 0; k < 9; k++) pos[3 + k] = t[k];
  x->kp = scale_to(pos, 12, kTopRay);
  x->kd = scale_to(x->d, 3, kTopRay);
  for (int c = 0; c < 3; c++) x->o[c] = pos[c];
  for (int k = 0; k < 9; k++) x->t[k] = pos[3 + k];
}

// Exact sign of the edge function of points b, c (after the exact shear):
// (c'x b'y - c'y b'x) times d[kz]^2, with p' = (p - o) sheared along d.
int edge_exact(const ScaledRay& x, int X, int Y, int Z, const double* b, const double* c) {
  Ex<2> bx = ex_diff(b[X], x.o[X]), by = ex_diff(b[Y], x.o[Y]), bz = ex_diff(b[Z], x.o[Z]);
  Ex<2> cx = ex_diff(c[X], x.o[X]), cy = ex_diff(c[Y], x.o[Y]), cz = ex_diff(c[Z], x.o[Z]);
  Ex<4> p, q;
  Ex<8> cxs, cys, bxs, bys;
  ex_scale(cx, x.d[Z], p);
  ex_scale(cz, x.d[X], q);
  ex_add(p, q, -1, cxs);
  ex_scale(cy, x.d[Z], p);
  ex_scale(cz, x.d[Y], q);
  ex_add(p, q, -1, cys);
  ex_scale(bx, x.d[Z], p);
  ex_scale(bz, x.d[X], q);
  ex_add(p, q, -1, bxs);
  ex_scale(by, x.d[Z], p);
  ex_scale(bz, x.d[Y], q);
  ex_add(p, q, -1, bys);
  Ex<128> l, m;
  Ex<256> e;
  ex_mul(cxs, bys, l);
  ex_mul(cys, bxs, m);
  ex_add(l, m, -1, e);
  return ex_sign(e);
}

}  // namespace

int ray_edge_exact(const Ray& r, const float* b, const float* c) {
  // Which of the triangle's points b and c are does not matter for the
  // scaling: scale the two with the origin alone.
  float t[9] = {b[0], b[1], b[2], c[0], c[1], c[2], 0, 0, 0};
  ScaledRay x;
  scale_ray(r, t, &x);
  return edge_exact(x, r.kx, r.ky, r.kz, x.t, x.t + 3);
}

namespace {

// The plane of the scaled triangle against the scaled ray, exactly: the
// normal n = (v1 - v0) x (v2 - v0), den = n.d and, when num is given,
// num = n.(v0 - o).
void plane_terms(const ScaledRay& x, Ex<96>* den, Ex<192>* num) {
  const double* t = x.t;
  Ex<2> e1[3], e2[3];
  for (int c = 0; c < 3; c++) {
    e1[c] = ex_diff(t[3 + c], t[c]);
    e2[c] = ex_diff(t[6 + c], t[c]);
  }
  Ex<16> n[3];
  for (int c = 0; c < 3; c++) {
    int i = (c + 1) % 3, j = (c + 2) % 3;
    Ex<8> p, q;
    ex_mul(e1[i], e2[j], p);
    ex_mul(e1[j], e2[i], q);
    ex_add(p, q, -1, n[c]);
  }
  Ex<32> dn[3];
  for (int c = 0; c < 3; c++) ex_scale(n[c], x.d[c], dn[c]);
  Ex<64> dn01;
  ex_add(dn[0], dn[1], 1, dn01);
  ex_add(dn01, dn[2], 1, *den);
  if (!num) return;
  Ex<64> nw[3];
  for (int c = 0; c < 3; c++) {
    Ex<2> w = ex_diff(t[c], x.o[c]);
    ex_mul(n[c], w, nw[c]);
  }
  Ex<128> nw01;
  ex_add(nw[0], nw[1], 1, nw01);
  ex_add(nw01, nw[2], 1, *num);
}

}  // namespace

// Exact sign of n.(v0 - o) - s0 * n.d, n = (v1 - v0) x (v2 - v0): where the
// plane crossing lies against s0, times the sign of n.d. With s0 = 0 and
// `den_only` it gives the sign of n.d alone. Scaled, the line o + s d
// becomes o' + s' d' with s' = s 2^(kp - kd).
int ray_plane_exact(const Ray& r, const float* tf, double s0, bool den_only) {
  ScaledRay x;
  scale_ray(r, tf, &x);
  Ex<96> den;
  Ex<192> num;
  plane_terms(x, &den, den_only ? nullptr : &num);
  if (den_only) return ex_sign(den);
  Ex<192> sden;
  Ex<384> f;
  ex_scale(den, std::ldexp(s0, x.kp - x.kd), sden);
  ex_add(num, sden, -1, f);
  return ex_sign(f);
}

double ray_plane_s(const Ray& r, const float* tf) {
  ScaledRay x;
  scale_ray(r, tf, &x);
  Ex<96> den;
  Ex<192> num;
  plane_terms(x, &den, &num);
  // s = s' 2^(kd - kp); num and den each rounded once (a few units of
  // double rounding), so s within about 2^-50 of the exact quotient.
  return std::ldexp(ex_approx(num) / ex_approx(den), x.kd - x.kp);
}

// The line lies in the triangle's plane. On a coordinate plane where the
// triangle keeps its area, the triangle is the set where its three edge
// functions E_k(x) = (q - p) x (x - p) all have the sign sg of its
// orientation; along the line x = o + s d each is E_k(s) = A_k + s B_k.
// So each edge keeps s on one side of its root -A_k / B_k (or everywhere
// or nowhere when B_k = 0), and the line touches the triangle within
// [s0, s1] when every lower end lies below every upper end: each such
// comparison is the sign of one exact expression.
bool ray_in_plane(const Ray& r, const float* tf, double s0, double s1, double* s) {
  ScaledRay x;
  scale_ray(r, tf, &x);
  const double scale = std::ldexp(1.0, x.kp - x.kd);  // s' = s * scale
  const double a0 = s0 * scale, a1 = s1 * scale;
  int drop = flat_axis(x.t);
  if (drop < 0) return false;  // no area: finalize dropped such triangles
  int i0 = (drop + 1) % 3, i1 = (drop + 2) % 3;
  Flat f;
  project(x.t, i0, i1, &f);
  int sg = orient2d(f.p[0], f.p[1], f.p[2]);
  Ex<16> A[3];
  Ex<8> B[3];
  int sb[3];
  for (int k = 0; k < 3; k++) {
    const double* p = f.p[k];
    const double* q = f.p[(k + 1) % 3];
    Ex<2> ex = ex_diff(q[0], p[0]), ey = ex_diff(q[1], p[1]);
    Ex<2> ox = ex_diff(x.o[i0], p[0]), oy = ex_diff(x.o[i1], p[1]);
    Ex<8> u, v;
    ex_mul(ex, oy, u);
    ex_mul(ey, ox, v);
    ex_add(u, v, -1, A[k]);
    Ex<4> g, h;
    ex_scale(ex, x.d[i1], g);
    ex_scale(ey, x.d[i0], h);
    ex_add(g, h, -1, B[k]);
    sb[k] = sg * ex_sign(B[k]);
  }
  // sg * E_k at s (scaled): the sign of A_k + s B_k.
  auto holds_at = [&](int k, double at) {
    Ex<16> sB;
    Ex<32> e;
    ex_scale(B[k], at, sB);
    ex_add(A[k], sB, 1, e);
    return sg * ex_sign(e) >= 0;
  };
  for (int k = 0; k < 3; k++) {
    if (sb[k] == 0 && sg * ex_sign(A[k]) < 0) return false;  // never inside
    // An infinite end (an unbounded side) holds every root.
    if (sb[k] > 0 && a1 < kInfinity && !holds_at(k, a1)) return false;   // root above s1
    if (sb[k] < 0 && a0 > -kInfinity && !holds_at(k, a0)) return false;  // root below s0
  }
  for (int j = 0; j < 3; j++)
    for (int k = 0; k < 3; k++) {
      if (sb[j] <= 0 || sb[k] >= 0) continue;
      // Lower root r_j below upper root r_k: edge k holds at r_j, i.e. the
      // sign of (A_k B_j - A_j B_k) / B_j.
      Ex<256> p, q;
      Ex<512> e;
      ex_mul(A[k], B[j], p);
      ex_mul(A[j], B[k], q);
      ex_add(p, q, -1, e);
      if (sg * ex_sign(B[j]) * ex_sign(e) < 0) return false;
    }
  // It touches. The nearest s: 0 itself when the origin lies in the
  // triangle and in [s0, s1] (decided exactly), else the nearer end of
  // the stretch, constructed.
  bool at0 = s0 <= 0 && s1 >= 0;
  for (int k = 0; k < 3 && at0; k++) at0 = sg * ex_sign(A[k]) >= 0;
  if (at0) {
    *s = 0;
    return true;
  }
  double lo = a0, hi = a1;
  for (int k = 0; k < 3; k++) {
    if (sb[k] == 0) continue;
    double root = -ex_approx(A[k]) / ex_approx(B[k]);
    if (sb[k] > 0) lo = std::fmax(lo, root);
    else hi = std::fmin(hi, root);
  }
  double near = std::fabs(lo) <= std::fabs(hi) ? lo : hi;
  double sv = near / scale;
  *s = sv < s0 ? s0 : (sv > s1 ? s1 : sv);
  return true;
}

}  // namespace coldet
