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
int orient3d(const double* a, const double* b, const double* c, const double* d);
// Sign of the 2D determinant (b - a) x (c - a), exactly.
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
void triangle_box(const double* t, TriFacts* f);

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
  // Set by ray_reach: one rounding bound for every edge function of every
  // triangle within the reach, and the reach's sizes for the plane bound.
  double eedge;
  double w[3];  // bound on |p - o| per axis for any point p within the reach
};
// d must not be zero.
void ray_prepare(const double* o, const double* d, Ray* r);

// Readies the bounds ray_triangle_mesh uses for triangles whose points all
// lie within [-far, far] on every axis. Each sheared coordinate (p - o)
// minus the shear times (p - o)[kz] is at most M = (far + |o|) + |shear|
// (far + |o[kz]|) in size on its axis (6.2 eps of it its rounding), so the
// bound 16 eps Mx My of ray_triangle_plane's edge functions, taken with
// every point at its farthest, holds for all triangles at once: one
// comparison per edge, no sizes to add up per triangle. A few per cent
// more covers the rounding of the bound itself.
inline void ray_reach(Ray* r, double far) {
  for (int c = 0; c < 3; c++) r->w[c] = (far + std::fabs(r->o[c])) * (1 + 1e-12);
  double mx = r->w[r->kx] + std::fabs(r->sx) * r->w[r->kz];
  double my = r->w[r->ky] + std::fabs(r->sy) * r->w[r->kz];
  // The floor covers products that underflow (2^-1074 each, times the
  // other axis' size).
  r->eedge = 1.05 * 16 * 1.1102230246251565e-16 * 2 * mx * my + 1e-300 * (mx + my) + 1e-290;
}

// A triangle as the ray walk reads it: its points and its plane in one
// record, in the order the tree's leaves hold them.
struct RayTri {
  float v[9];
  float pad;
  double n[3], pn[3];  // as in TriFacts
};

// The ray against one triangle (nine floats), both faces, for s in
// [s0, s1] (ends included). A ray parallel to the triangle's plane (also
// one lying in it) never hits it. On a hit writes s (rounded) and returns
// true. The decision is exact for the given coordinates.
bool ray_triangle(const Ray& r, const float* tri, double s0, double s1, double* s);
// The exact evaluations behind ray_triangle_plane, for the rare rays the
// double evaluation cannot settle: the sign of the edge function of b, c
// (times d[kz]^2), and the sign of n.(t0 - o) - s0 * n.d (or of n.d alone).
int ray_edge_exact(const Ray& r, const float* b, const float* c);
int ray_plane_exact(const Ray& r, const float* t, double s0, bool den_only);

// Sign of (s - s0) for the plane crossing s = num / den, exactly; num, den
// and their error bounds come from the double evaluation.
inline int ray_side_of(const Ray& r, const float* t, double num, double den, double enum_, double eden,
            double s0, int den_sign) {
  double f = num - s0 * den;
  double ef = 1.01 * (enum_ + std::fabs(s0) * eden) +
              3 * 1.1102230246251565e-16 * (std::fabs(num) + std::fabs(s0 * den)) + 1e-290;
  int fs = (f > ef) - (f < -ef);
  if (fs == 0) fs = ray_plane_exact(r, t, s0, false);
  return fs * den_sign;
}


// ray_triangle with the triangle's plane given (triangle_facts of its
// points); inline, as the tree walk calls it for every triangle it reaches.
inline bool ray_triangle_plane(const Ray& r, const float* t, const TriFacts& f, double s0, double s1,
                        double* s) {
  const int X = r.kx, Y = r.ky, Z = r.kz;
  // The three points relative to the origin, sheared; m* bound the sizes of
  // the terms that made each coordinate.
  double ax = t[X] - r.o[X], ay = t[Y] - r.o[Y], az = t[Z] - r.o[Z];
  double bx = t[3 + X] - r.o[X], by = t[3 + Y] - r.o[Y], bz = t[3 + Z] - r.o[Z];
  double cx = t[6 + X] - r.o[X], cy = t[6 + Y] - r.o[Y], cz = t[6 + Z] - r.o[Z];
  double ax_s = r.sx * az, ay_s = r.sy * az;
  double bx_s = r.sx * bz, by_s = r.sy * bz;
  double cx_s = r.sx * cz, cy_s = r.sy * cz;
  double Ax = ax - ax_s, Ay = ay - ay_s;
  double Bx = bx - bx_s, By = by - by_s;
  double Cx = cx - cx_s, Cy = cy - cy_s;
  double U = Cx * By - Cy * Bx;
  double V = Ax * Cy - Ay * Cx;
  // With the shear within 2 eps, each sheared coordinate is within 6.2 eps
  // of its size bound m of the exact one; an edge function then within
  // 14.5 eps of m m' (16 taken).
  double mAx = std::fabs(ax) + std::fabs(ax_s), mAy = std::fabs(ay) + std::fabs(ay_s);
  double mBx = std::fabs(bx) + std::fabs(bx_s), mBy = std::fabs(by) + std::fabs(by_s);
  double mCx = std::fabs(cx) + std::fabs(cx_s), mCy = std::fabs(cy) + std::fabs(cy_s);
  const double k = 16 * 1.1102230246251565e-16;
  double eU = k * (mCx * mBy + mCy * mBx) + 1e-290;
  double eV = k * (mAx * mCy + mAy * mCx) + 1e-290;
  int sU = (U > eU) - (U < -eU);
  int sV = (V > eV) - (V < -eV);
  // Certain signs that already disagree: a miss, whatever the others are.
  if (sU * sV < 0) return false;
  double W = Bx * Ay - By * Ax;
  double eW = k * (mBx * mAy + mBy * mAx) + 1e-290;
  int sW = (W > eW) - (W < -eW);
  if ((sU < 0 || sV < 0 || sW < 0) && (sU > 0 || sV > 0 || sW > 0)) return false;
  if (sU == 0 || sV == 0 || sW == 0) {
    // The exact edge functions carry d[kz]^2 > 0 more; their signs agree.
    if (sU == 0) sU = ray_edge_exact(r, t + 3, t + 6);
    if (sV == 0) sV = ray_edge_exact(r, t + 6, t);
    if (sW == 0) sW = ray_edge_exact(r, t, t + 3);
    if ((sU < 0 || sV < 0 || sW < 0) && (sU > 0 || sV > 0 || sW > 0)) return false;
    // All zero: the ray lies in the triangle's plane.
    if (sU == 0 && sV == 0 && sW == 0) return false;
  }
  // The line meets the triangle; where along it: s = n.(v0 - o) / n.d.
  const double* n = f.n;
  const double* pn = f.pn;
  double w[3] = {t[0] - r.o[0], t[1] - r.o[1], t[2] - r.o[2]};
  double num = n[0] * w[0] + n[1] * w[1] + n[2] * w[2];
  double den = n[0] * r.d[0] + n[1] * r.d[1] + n[2] * r.d[2];
  double enu = 16 * 1.1102230246251565e-16 * (pn[0] * std::fabs(w[0]) + pn[1] * std::fabs(w[1]) + pn[2] * std::fabs(w[2]));
  double ede = 16 * 1.1102230246251565e-16 * (pn[0] * std::fabs(r.d[0]) + pn[1] * std::fabs(r.d[1]) +
                            pn[2] * std::fabs(r.d[2]));
  int ds = (den > ede) - (den < -ede);
  if (ds == 0) ds = ray_plane_exact(r, t, 0.0, true);
  if (ds == 0) return false;  // cannot happen with agreeing, not all zero edges
  if (ray_side_of(r, t, num, den, enu, ede, s0, ds) < 0) return false;
  if (ray_side_of(r, t, num, den, enu, ede, s1, ds) > 0) return false;
  double sv = num / den;
  *s = sv < s0 ? s0 : (sv > s1 ? s1 : sv);
  return true;
}

// ray_triangle_plane for a ray readied by ray_reach and a triangle within
// that reach: the same exact answer, with the edge functions' rounding
// bounded once per ray. Only where an edge function lies within that
// bound of zero (the ray passes within a hair of an edge or corner) does
// the exact evaluation decide.
inline bool ray_triangle_mesh(const Ray& r, const RayTri& rt, double s0, double s1, double* s) {
  const int X = r.kx, Y = r.ky, Z = r.kz;
  const float* t = rt.v;
  double az = t[Z] - r.o[Z], bz = t[3 + Z] - r.o[Z], cz = t[6 + Z] - r.o[Z];
  double Ax = (t[X] - r.o[X]) - r.sx * az, Ay = (t[Y] - r.o[Y]) - r.sy * az;
  double Bx = (t[3 + X] - r.o[X]) - r.sx * bz, By = (t[3 + Y] - r.o[Y]) - r.sy * bz;
  double Cx = (t[6 + X] - r.o[X]) - r.sx * cz, Cy = (t[6 + Y] - r.o[Y]) - r.sy * cz;
  const double e = r.eedge;
  double U = Cx * By - Cy * Bx;
  double V = Ax * Cy - Ay * Cx;
  double W = Bx * Ay - By * Ax;
  // All three clearly of one sign: the line passes inside. Any two clearly
  // of opposite signs: outside. Otherwise the exact signs decide.
  bool pos = (U > e) & (V > e) & (W > e);
  bool neg = (U < -e) & (V < -e) & (W < -e);
  if (!(pos | neg)) {
    bool anyp = (U > e) | (V > e) | (W > e);
    bool anyn = (U < -e) | (V < -e) | (W < -e);
    if (anyp & anyn) return false;
    int sU = (U > e) - (U < -e), sV = (V > e) - (V < -e), sW = (W > e) - (W < -e);
    if (sU == 0) sU = ray_edge_exact(r, t + 3, t + 6);
    if (sV == 0) sV = ray_edge_exact(r, t + 6, t);
    if (sW == 0) sW = ray_edge_exact(r, t, t + 3);
    if ((sU < 0 || sV < 0 || sW < 0) && (sU > 0 || sV > 0 || sW > 0)) return false;
    if (sU == 0 && sV == 0 && sW == 0) return false;  // the ray lies in the plane
  }
  const double* n = rt.n;
  const double* pn = rt.pn;
  double w0 = t[0] - r.o[0], w1 = t[1] - r.o[1], w2 = t[2] - r.o[2];
  double num = n[0] * w0 + n[1] * w1 + n[2] * w2;
  double den = n[0] * r.d[0] + n[1] * r.d[1] + n[2] * r.d[2];
  const double k = 16 * 1.1102230246251565e-16;
  double enu = k * (pn[0] * std::fabs(w0) + pn[1] * std::fabs(w1) + pn[2] * std::fabs(w2));
  double ede = k * (pn[0] * std::fabs(r.d[0]) + pn[1] * std::fabs(r.d[1]) + pn[2] * std::fabs(r.d[2]));
  int ds = (den > ede) - (den < -ede);
  if (ds == 0) ds = ray_plane_exact(r, t, 0.0, true);
  if (ds == 0) return false;  // cannot happen with agreeing, not all zero edges
  if (ray_side_of(r, t, num, den, enu, ede, s0, ds) < 0) return false;
  if (ray_side_of(r, t, num, den, enu, ede, s1, ds) > 0) return false;
  double sv = num / den;
  *s = sv < s0 ? s0 : (sv > s1 ? s1 : sv);
  return true;
}

}  // namespace coldet

#endif
