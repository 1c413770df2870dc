// Exact single-triangle tests used at the leaves of the mesh trees; the tests
// call them directly to check the trees against brute force.
//
// Every yes/no answer here is the exact answer for the given coordinates:
// the signs of the orientation determinants are first computed in double
// with a proven error bound, and only when a value lies within that bound
// of zero is it evaluated again exactly, in floating-point expansions (sums
// of doubles that carry every rounding error along). The exact path needs
// no heap: its expansions live in fixed arrays on the stack.
#ifndef COLDET_TRI_H
#define COLDET_TRI_H

#include <cmath>

namespace coldet {

// Sign (-1, 0, 1) of det(a - d, b - d, c - d), exactly.
//
// Range: the exact evaluation first scales all inputs by one power of two
// (which changes no sign), so the largest lands near 2^300; it is then
// exact as long as no input's last bit lies more than 2^650 below the
// largest input, i.e. for any finite inputs whose nonzero magnitudes lie
// within about 2^600 of each other. Every query of the meshes stays far
// inside that: its inputs are floats (2^-149 to 2^128) placed by floats.
int orient3d(const double* a, const double* b, const double* c, const double* d);
// Sign of the 2D determinant (b - a) x (c - a), exactly; scaled the same
// way, exact for nonzero magnitudes within about 2^900 of each other.
int orient2d(const double* a, const double* b, const double* c);

// True when the three points (nine doubles) are not on one line, exactly.
bool triangle_has_area(const double* t);

// True when the two triangles (nine doubles each: three points) share at
// least one point, exactly; touching counts. Both must have an area.
bool triangles_overlap(const double* a, const double* b);

// What the mesh walk keeps per triangle so each pair test need not build
// it again: the plane normal (q - p) x (r - p) in double with the sizes of
// the terms that made it (for the rounding bound), and the bounding box.
struct TriFacts {
  double n[3], pn[3];
  double lo[3], hi[3];
};
void triangle_facts(const double* t, TriFacts* f);
// Only the box; the plane is then made by the first pair test that needs it.
inline void triangle_box(const double* t, TriFacts* f) {
  for (int k = 0; k < 3; k++) {
    double a = t[k], b = t[3 + k], c = t[6 + k];
    double lo = a < b ? a : b, hi = a < b ? b : a;
    f->lo[k] = c < lo ? c : lo;
    f->hi[k] = c > hi ? c : hi;
  }
  f->pn[0] = -1.0;  // the plane is still to be made
}

// triangles_overlap with both triangles' facts given: the same exact
// answer, found sooner. fb may be one made by triangle_box.
bool triangles_overlap_planes(const double* a, const TriFacts& fa, const double* b,
                              TriFacts& fb);
inline bool triangles_overlap_facts(const double* a, const TriFacts& fa, const double* b,
                                    TriFacts& fb) {
  // Boxes of the exact coordinates: apart boxes, apart triangles. One
  // branch for all six sides: most pairs at the leaves end here.
  bool apart = (fa.hi[0] < fb.lo[0]) | (fb.hi[0] < fa.lo[0]) | (fa.hi[1] < fb.lo[1]) |
               (fb.hi[1] < fa.lo[1]) | (fa.hi[2] < fb.lo[2]) | (fb.hi[2] < fa.lo[2]);
  return !apart && triangles_overlap_planes(a, fa, b, fb);
}

// Writes into out[3] one point common to both triangles (to within rounding
// of the construction); meant to be called after triangles_overlap answered
// true.
void triangles_common_point(const double* a, const double* b, double* out);

// A ray o + s*d prepared for many triangles: the direction's largest
// component picks the axis kz, the other two are sheared away so each
// triangle is tested by three 2D edge functions. An edge function depends
// only on the edge's two points, so two triangles sharing an edge see the
// same value with opposite sign: no ray passes between them.
struct Ray {
  double o[3], d[3];
  int kx, ky, kz;
  double sx, sy;  // shear: d[kx] / d[kz], d[ky] / d[kz] (within 2 eps)
  // Set by ray_reach: the size bounds of the sheared coordinates on axes
  // kx and ky of any point within the reach, and from them one rounding
  // bound for every edge function of every triangle there.
  // mz bounds |p[kz] - o[kz]| there.
  double mx, my, mz;
  double eedge;
};
// Picks the ray's axes and shears from its direction r->d, which must not
// be zero. inv, when given, holds 1.0 / d[k] for the axis of the largest
// |d[k]| at least (the same division, made once elsewhere).
inline void ray_axes(Ray* r, const double* inv) {
  const double* d = r->d;
  // The axis of the largest |d[k]| (the first of equal ones), picked
  // without branches: ray directions follow no pattern a branch could
  // learn. The next axes round from it come from a table.
  static const int kNext[4] = {1, 2, 0, 1};
  double ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
  int b0 = ay > ax, b1 = az > (ax >= ay ? ax : ay);
  const int kz = (b0 & ~b1) | b1 << 1;
  r->kz = kz;
  r->kx = kNext[kz];
  r->ky = kNext[kz + 1];
  // One division: each shear is then within 2 eps of d[kx] / d[kz].
  double k = inv ? inv[kz] : 1.0 / d[kz];
  r->sx = d[r->kx] * k;
  r->sy = d[r->ky] * k;
}
inline void ray_prepare(const double* o, const double* d, const double* inv, Ray* r) {
  for (int c = 0; c < 3; c++) {
    r->o[c] = o[c];
    r->d[c] = d[c];
  }
  ray_axes(r, inv);
}
inline void ray_prepare(const double* o, const double* d, Ray* r) { ray_prepare(o, d, 0, r); }

// Rounding bounds of the double evaluations below, in units of
// kHalfUlp = 2^-53 (the relative rounding of one double operation) times
// the sizes of the terms that made the value.
//
// Edge functions. A sheared coordinate A = (a - o) - sx (az - o[kz]) is
// made by four roundings on terms no bigger than m = |a - o| + |sx (az -
// o[kz])|, with sx itself within 2 of exact: within (1 + 2 + 1 + 1 + 1)
// plus a hair, 6.2 units, of m. An edge function U = Cx By - Cy Bx then
// lies within 6.2 + 6.2 + 1 (the product) and 1 (the difference), 14.5
// units, of mCx mBy + mCy mBx; kEdgeErr takes 16.
const double kHalfUlp = 1.1102230246251565e-16;
const double kEdgeErr = 16 * kHalfUlp;
// The plane. Each normal component n[c] = p - q (products of exact
// coordinate differences, each difference of two floats exact in double
// or within 1 unit) lies within 4.01 units of pn[c] = |p| + |q|; n.w with
// w = t0 - o (1 unit) and two additions within 4.01 + 1 + 2 + a hair,
// n.d within 4.01 + 2; kPlaneErr takes 16 for both.
const double kPlaneErr = 16 * kHalfUlp;
// f = num - s0 den: within the bounds of num and s0 den (the product 1
// unit more, covered by kBoundGrow) plus 3 units of |num| + |s0 den| for
// the product and the difference.
const double kSideErr = 3 * kHalfUlp;
// Every bound is itself computed in double from a few terms: growing it
// by a few per cent covers its own rounding.
const double kBoundGrow = 1.05;
// Products whose exact value falls below double's normal range (2^-1022)
// lose their relative bound; each then errs by at most 2^-1075 absolute,
// and a few hundred of them stay far below this floor.
const double kUnderflowFloor = 1e-290;
// A segment end standing for no end at all (see rayCollision).
const double kInfinity = HUGE_VAL;
// How far the double evaluation's s may lie from the exact s before the
// exact one is made instead: 2^-42 of it for the numerator and for the
// denominator, so the quotient is within 2^-40 of the exact s.
const double kSRelErr = 0x1p-42;
// How far an end must lie from the double evaluation's s (relative to s)
// for the crossing to be certainly on one side of it (see ray_crossing).
const double kSEndMargin = 0x1p-39;

// Readies the bound ray_triangle uses for triangles whose points all lie
// within [-far, far] on every axis. Each sheared coordinate on axis kx is
// at most Mx = (far + |o[kx]|) + |sx| (far + |o[kz]|) in size, and on ky
// My alike, so 2 Mx My bounds the terms of every edge function of every
// triangle within the reach: kEdgeErr 2 Mx My bounds its rounding, one
// comparison per edge, no sizes to add up per triangle.
inline void ray_reach(Ray* r, double far) {
  // |p[c] - o[c]| <= far + |o[c]|, grown a hair for the sum's rounding.
  const double g = 1 + 1e-12;
  double wx = (far + std::fabs(r->o[r->kx])) * g, wy = (far + std::fabs(r->o[r->ky])) * g;
  double wz = (far + std::fabs(r->o[r->kz])) * g;
  double mx = wx + std::fabs(r->sx) * wz;
  double my = wy + std::fabs(r->sy) * wz;
  r->mx = mx;
  r->my = my;
  r->mz = wz;
  // A product that underflows adds up to 2^-1074 to a sheared coordinate,
  // which the edge function multiplies by the other axis' size.
  r->eedge = kBoundGrow * kEdgeErr * 2 * mx * my + 1e-300 * (mx + my) + kUnderflowFloor;
}

// The exact evaluations behind ray_triangle, for the rare rays the double
// evaluation cannot settle: the sign of the edge function of b, c (times
// d[kz]^2), and the sign of n.(t0 - o) - s0 * n.d (or of n.d alone).
// Positions (o and the points) and the direction are each scaled by a
// power of two first; exact while each group's nonzero magnitudes lie
// within about 2^260 of each other and |s0| within 2^128 (a float).
int ray_edge_exact(const Ray& r, const float* b, const float* c);
int ray_plane_exact(const Ray& r, const float* t, double s0, bool den_only);
// The s where the ray's line crosses the triangle's plane (n.d not zero),
// from the exact numerator and denominator, each rounded once: within
// about 2^-50 of the exact s. For the rare rays whose double evaluation
// cannot give s that well (a ray far shorter than the triangle's
// coordinates, its origin's bits lost beside theirs).
double ray_plane_s(const Ray& r, const float* t);
// The ray lies in the triangle's plane (every edge function is exactly
// zero): where along [s0, s1] it touches the triangle, exactly decided;
// on a touch writes the s nearest 0 (rounded) and returns true.
bool ray_in_plane(const Ray& r, const float* t, double s0, double s1, double* s);

// The triangle tests below read a triangle's nine floats S apart: point v's
// coordinate c at t[S * (3 * v + c)]. S = 1 is nine floats in a row; the
// meshes keep theirs in groups of four side by side (S = 4), read where
// they lie. The exact evaluations take nine in a row: gathered for them.
template <int S>
inline const float* tri_row(const float* t, float* buf) {
  if (S == 1) return t;
  for (int k = 0; k < 9; k++) buf[k] = t[S * k];
  return buf;
}

// Sign of (s - s0) for the plane crossing s = num / den, exactly, times the
// sign of den; num and den come from the double evaluation with the error
// bounds e_num, e_den.
template <int S>
inline int ray_side_of(const Ray& r, const float* t, double num, double den, double e_num,
                       double e_den, double s0, int den_sign) {
  double f = num - s0 * den;
  double ef = kBoundGrow * (e_num + std::fabs(s0) * e_den) +
              kSideErr * (std::fabs(num) + std::fabs(s0 * den)) + kUnderflowFloor;
  int fs = (f > ef) - (f < -ef);
  if (fs == 0) {
    float buf[9];
    fs = ray_plane_exact(r, tri_row<S>(t, buf), s0, false);
  }
  return fs * den_sign;
}

// The second half of ray_triangle, for a line known to meet the triangle
// without lying in its plane (no two of the three edge functions of
// opposite signs, not all three zero): where along it, s = n.(t0 - o) / n.d, the normal
// n = (t1 - t0) x (t2 - t0) made here, in double, and whether that s lies
// in [s0, s1], exactly decided.
// Always inlined: at a mesh's leaves it is the common path, and there it
// then takes the walk's instruction set (a call cost a crossing about a
// tenth more instructions, spilling the walk's registers).
template <int S = 1>
__attribute__((always_inline)) inline bool ray_crossing(const Ray& r, const float* t, double s0,
                                                         double s1, double* s) {
  double e1[3], e2[3], n[3], pn[3];
  for (int c = 0; c < 3; c++) {
    e1[c] = (double)t[S * (3 + c)] - t[S * c];
    e2[c] = (double)t[S * (6 + c)] - t[S * c];
  }
  for (int c = 0; c < 3; c++) {
    int i = c == 2 ? 0 : c + 1, j = c == 0 ? 2 : c - 1;
    double p = e1[i] * e2[j], q = e1[j] * e2[i];
    n[c] = p - q;
    pn[c] = std::fabs(p) + std::fabs(q);
  }
  double w0 = t[0] - r.o[0], w1 = t[S] - r.o[1], w2 = t[2 * S] - r.o[2];
  double num = n[0] * w0 + n[1] * w1 + n[2] * w2;
  double den = n[0] * r.d[0] + n[1] * r.d[1] + n[2] * r.d[2];
  double e_num = kPlaneErr * (pn[0] * std::fabs(w0) + pn[1] * std::fabs(w1) + pn[2] * std::fabs(w2));
  double e_den =
      kPlaneErr * (pn[0] * std::fabs(r.d[0]) + pn[1] * std::fabs(r.d[1]) + pn[2] * std::fabs(r.d[2]));
  // The common case, num and den precise: e_num (with the floor for
  // products that underflow) bounds |num - N| for the exact numerator N,
  // with room for its own rounding, so the test below gives N = num (1 + a),
  // |a| <= 2^-42, and likewise D = den (1 + b): D is not zero and has den's
  // sign, and N / D = (num / den)(1 + a) / (1 + b) lies within 2^-40.9 of
  // num / den, relative. The division adds 2^-53 relative (2^-1075
  // absolute where it underflows), so |N / D - sv| < 2^-40 |sv| + 2^-1074,
  // less than m / 2 for m = 2^-39 |sv| + 2^-1000. Where sv - e, computed,
  // exceeds m, the exact difference exceeds m / (1 + 2^-53) > m / 2, so
  // N / D lies beyond the end e on sv's side, certainly; likewise e - sv.
  // Only an end within about m of sv takes the exact side test. (A quotient
  // beyond double's range makes m infinite, and every comparison with it
  // false.) This s is within 2^-40 |s| of N / D, as the header promises.
  const bool sure = (e_num + kUnderflowFloor <= kSRelErr * std::fabs(num)) &
                    (e_den + kUnderflowFloor <= kSRelErr * std::fabs(den));
  if (sure) {
    const double sv = num / den, m = kSEndMargin * std::fabs(sv) + 0x1p-1000;
    const int ds = den > 0 ? 1 : -1;
    if (!(sv - s0 > m)) {
      if (s0 - sv > m) return false;
      if (s0 > -kInfinity && ray_side_of<S>(r, t, num, den, e_num, e_den, s0, ds) < 0) return false;
    }
    if (!(s1 - sv > m)) {
      if (sv - s1 > m) return false;
      if (s1 < kInfinity && ray_side_of<S>(r, t, num, den, e_num, e_den, s1, ds) > 0) return false;
    }
    *s = sv < s0 ? s0 : (sv > s1 ? s1 : sv);
    return true;
  }
  int ds = (den > e_den) - (den < -e_den);
  if (ds == 0) {
    float buf[9];
    ds = ray_plane_exact(r, tri_row<S>(t, buf), 0.0, true);
  }
  if (ds == 0) return false;  // cannot happen with agreeing, not all zero edges
  // An infinite end leaves that side open: nothing to test there.
  if (s0 > -kInfinity && ray_side_of<S>(r, t, num, den, e_num, e_den, s0, ds) < 0) return false;
  if (s1 < kInfinity && ray_side_of<S>(r, t, num, den, e_num, e_den, s1, ds) > 0) return false;
  // The double values are too rough for s (the ray's origin far smaller
  // than the triangle's coordinates, its bits lost in t0 - o, or a
  // crossing at a slant so steep that n.d cancels): the exact ones.
  float buf[9];
  const double sv = ray_plane_s(r, tri_row<S>(t, buf));
  *s = sv < s0 ? s0 : (sv > s1 ? s1 : sv);
  return true;
}

// The first half of ray_triangle, the edges: 0 where the ray's line
// misses the triangle, 1 where it meets it without lying in its plane
// (ray_crossing then says where along it), 2 where it lies in the plane
// and touches the triangle within [s0, s1] (s written), 3 where it lies in
// the plane and misses. Out of line: at a mesh's leaves the float look
// settles most triangles' edges, and this is only asked about the rest.
template <int S>
__attribute__((noinline)) int ray_edges(const Ray& r, const float* t, double s0, double s1,
                                        double* s) {
  const int X = S * r.kx, Y = S * r.ky, Z = S * r.kz;
  const float *a = t, *b = t + 3 * S, *c = t + 6 * S;
  double az = a[Z] - r.o[r.kz], bz = b[Z] - r.o[r.kz], cz = c[Z] - r.o[r.kz];
  double Ax = (a[X] - r.o[r.kx]) - r.sx * az, Ay = (a[Y] - r.o[r.ky]) - r.sy * az;
  double Bx = (b[X] - r.o[r.kx]) - r.sx * bz, By = (b[Y] - r.o[r.ky]) - r.sy * bz;
  double Cx = (c[X] - r.o[r.kx]) - r.sx * cz, Cy = (c[Y] - r.o[r.ky]) - r.sy * cz;
  const double e = r.eedge;
  double U = Cx * By - Cy * Bx;
  double V = Ax * Cy - Ay * Cx;
  double W = Bx * Ay - By * Ax;
  // All three clearly of one sign: the line passes inside. Any two clearly
  // of opposite signs: outside. Otherwise the exact signs decide.
  bool pos = (U > e) & (V > e) & (W > e);
  bool neg = (U < -e) & (V < -e) & (W < -e);
  if (pos | neg) return 1;
  bool anyp = (U > e) | (V > e) | (W > e);
  bool anyn = (U < -e) | (V < -e) | (W < -e);
  if (anyp & anyn) return 0;
  float buf[9];
  const float* u = tri_row<S>(t, buf);
  int sU = (U > e) - (U < -e), sV = (V > e) - (V < -e), sW = (W > e) - (W < -e);
  if (sU == 0) sU = ray_edge_exact(r, u + 3, u + 6);
  if (sV == 0) sV = ray_edge_exact(r, u + 6, u);
  if (sW == 0) sW = ray_edge_exact(r, u, u + 3);
  if ((sU < 0 || sV < 0 || sW < 0) && (sU > 0 || sV > 0 || sW > 0)) return 0;
  if (sU == 0 && sV == 0 && sW == 0) return ray_in_plane(r, u, s0, s1, s) ? 2 : 3;
  return 1;
}

// The ray, readied by ray_reach, against one triangle (nine floats, S
// apart) within that reach, both faces, for s in [s0, s1] (ends included).
// On a hit writes s (rounded; the s nearest 0 where the ray runs in the
// triangle's plane) and returns true. The decision is exact for the given
// coordinates: where an edge function lies within the ray's bound of zero
// (the ray passes within a hair of an edge or corner), or the plane
// crossing within its bound of s0 or s1, the exact evaluation decides.
template <int S = 1>
inline bool ray_triangle(const Ray& r, const float* t, double s0, double s1, double* s) {
  int edges = ray_edges<S>(r, t, s0, s1, s);
  return edges == 1 ? ray_crossing<S>(r, t, s0, s1, s) : edges == 2;
}

}  // namespace coldet

#endif
