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

// Writes into out[3] one point common to both triangles; meant to be called
// after triangles_overlap answered true.
void triangles_common_point(const double* a, const double* b, double* out);

// Ray o + s*d against one triangle (nine floats), both faces. On a hit writes
// the parameter s and returns true; a ray parallel to the triangle's plane
// never hits. Points on the edges (to within 1e-6 in barycentric terms) hit.
bool ray_triangle(const float* o, const float* d, const float* tri, float* s);

}  // namespace coldet

#endif
