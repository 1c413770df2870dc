// Exact single-triangle tests used at the leaves of the mesh trees; the tests
// call them directly to check the trees against brute force.
#ifndef COLDET_TRI_H
#define COLDET_TRI_H

namespace coldet {

// True when the two triangles (nine doubles each: three points) share at least
// one point. Touching counts: a vertex or edge lying in the other triangle (to
// within about 1e-9 of the triangles' size) is an overlap. Coplanar triangles
// are tested in their common plane. Both triangles must have an area
// (finalize drops the others).
bool triangles_overlap(const double* a, const double* b);

// A triangle's plane n.x + d = 0 (n not normalised) and the distance (times
// |n|) below which a point counts as lying in it. Meshes keep one per
// triangle so the tree walk need not build them again.
struct Plane {
  double n[3];
  double d;
  double tol;
};
void triangle_plane(const double* t, Plane* p);

// triangles_overlap with a's plane given.
bool triangles_overlap_plane(const double* a, const Plane& pa, const double* b);

// Writes into out[3] one point common to both triangles; meant to be called
// after triangles_overlap answered true.
void triangles_common_point(const double* a, const double* b, double* out);

// Ray o + s*d against the triangle v0, v0 + e1, v0 + e2, both faces. On a
// hit writes the parameter s and returns true; a ray parallel to the
// triangle's plane never hits. Points on the edges (to within 1e-6 in
// barycentric terms) hit, so a ray through a shared edge cannot slip
// between two triangles by rounding.
inline bool ray_triangle_edges(const float* o, const float* d, const float* v0,
                               const float* e1, const float* e2, float* s) {
  const float kBaryTol = 1e-6f;
  float p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                d[0] * e2[1] - d[1] * e2[0]};
  float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
  if (det == 0.0f) return false;
  float inv = 1.0f / det;
  float tv[3] = {o[0] - v0[0], o[1] - v0[1], o[2] - v0[2]};
  float u = (tv[0] * p[0] + tv[1] * p[1] + tv[2] * p[2]) * inv;
  if (u < -kBaryTol || u > 1.0f + kBaryTol) return false;
  float q[3] = {tv[1] * e1[2] - tv[2] * e1[1], tv[2] * e1[0] - tv[0] * e1[2],
                tv[0] * e1[1] - tv[1] * e1[0]};
  float v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
  if (v < -kBaryTol || u + v > 1.0f + kBaryTol) return false;
  *s = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
  return true;
}

// The same for a triangle given as three points (nine floats).
inline bool ray_triangle(const float* o, const float* d, const float* tri, float* s) {
  float e1[3] = {tri[3] - tri[0], tri[4] - tri[1], tri[5] - tri[2]};
  float e2[3] = {tri[6] - tri[0], tri[7] - tri[1], tri[8] - tri[2]};
  return ray_triangle_edges(o, d, tri, e1, e2, s);
}

}  // namespace coldet

#endif
