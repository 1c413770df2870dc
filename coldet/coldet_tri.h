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
  double sx, sy;  // shear: d[kx] / d[kz], d[ky] / d[kz]
};
// d must not be zero.
void ray_prepare(const double* o, const double* d, Ray* r);

// The ray against one triangle (nine floats), both faces, for s in
// [s0, s1] (ends included). A ray parallel to the triangle's plane (also
// one lying in it) never hits it. On a hit writes s (rounded) and returns
// true. The decision is exact for the given coordinates.
bool ray_triangle(const Ray& r, const float* tri, double s0, double s1, double* s);
// The same with the triangle's plane given (triangle_facts of its points).
bool ray_triangle_plane(const Ray& r, const float* tri, const TriFacts& f, double s0, double s1,
                        double* s);

}  // namespace coldet

#endif
