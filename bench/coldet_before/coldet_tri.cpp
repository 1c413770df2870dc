// Exact triangle-triangle tests (the ray test is inline in the header).
//
// The triangle pair test finds, for each triangle, the stretch of the line
// where the two planes meet that lies inside it, and compares the two
// stretches; triangles in one plane are tested in 2D. Everything runs in
// double, so the only tolerance is the one that makes touching count.
#include "coldet_tri.h"

#include <cmath>

namespace coldet {
namespace {

// Distances this small, relative to the triangles' size, count as zero: a
// vertex that close to the other plane touches it.
const double kPlaneTol = 1e-9;

inline void sub(const double* a, const double* b, double* r) {
  r[0] = a[0] - b[0]; r[1] = a[1] - b[1]; r[2] = a[2] - b[2];
}
inline void cross(const double* a, const double* b, double* r) {
  r[0] = a[1] * b[2] - a[2] * b[1];
  r[1] = a[2] * b[0] - a[0] * b[2];
  r[2] = a[0] * b[1] - a[1] * b[0];
}
inline double dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline double norm1(const double* a) {
  return std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]);
}

// Signed distances (times |n|) of the three points of t to the plane p,
// small ones snapped to zero. Returns false when all three lie strictly on
// one side, so the triangles cannot meet.
bool plane_distances(const Plane& p, const double* t, double* dist) {
  for (int i = 0; i < 3; i++) {
    dist[i] = dot(p.n, t + 3 * i) + p.d;
    if (std::fabs(dist[i]) <= p.tol) dist[i] = 0.0;
  }
  if (dist[0] > 0 && dist[1] > 0 && dist[2] > 0) return false;
  if (dist[0] < 0 && dist[1] < 0 && dist[2] < 0) return false;
  return true;
}

// The stretch [lo, hi], along one coordinate axis, of the line where the
// other plane cuts this triangle. v are the points' coordinates on that axis,
// d their plane distances (not all zero, not all of one strict sign).
void plane_interval(const double* v, const double* d, double* lo, double* hi) {
  int a;  // the vertex alone on its side of the plane
  if (d[0] * d[1] > 0) a = 2;
  else if (d[0] * d[2] > 0) a = 1;
  else if (d[1] * d[2] > 0 || d[0] != 0) a = 0;
  else if (d[1] != 0) a = 1;
  else a = 2;
  int b = (a + 1) % 3, c = (a + 2) % 3;
  double t1 = v[a] + (v[b] - v[a]) * d[a] / (d[a] - d[b]);
  double t2 = v[a] + (v[c] - v[a]) * d[a] / (d[a] - d[c]);
  *lo = t1 < t2 ? t1 : t2;
  *hi = t1 < t2 ? t2 : t1;
}

// 2D helpers for triangles in one plane.
inline double orient(const double* p, const double* q, const double* r) {
  return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
}
inline int sign(double x) { return (x > 0) - (x < 0); }

bool on_segment(const double* p, const double* q, const double* r) {
  return std::fmin(p[0], q[0]) <= r[0] && r[0] <= std::fmax(p[0], q[0]) &&
         std::fmin(p[1], q[1]) <= r[1] && r[1] <= std::fmax(p[1], q[1]);
}

bool segments_meet(const double* p, const double* q, const double* r, const double* s) {
  int o1 = sign(orient(p, q, r)), o2 = sign(orient(p, q, s));
  int o3 = sign(orient(r, s, p)), o4 = sign(orient(r, s, q));
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  if (o1 == 0 && on_segment(p, q, r)) return true;
  if (o2 == 0 && on_segment(p, q, s)) return true;
  if (o3 == 0 && on_segment(r, s, p)) return true;
  if (o4 == 0 && on_segment(r, s, q)) return true;
  return false;
}

bool point_in_triangle2(const double* p, const double t[3][2]) {
  int s0 = sign(orient(t[0], t[1], p));
  int s1 = sign(orient(t[1], t[2], p));
  int s2 = sign(orient(t[2], t[0], p));
  bool has_neg = s0 < 0 || s1 < 0 || s2 < 0;
  bool has_pos = s0 > 0 || s1 > 0 || s2 > 0;
  return !(has_neg && has_pos);
}

// Drops the coordinate along which the normal is largest.
void project2(const double* n, const double* t, double out[3][2]) {
  double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  int i0, i1;
  if (ax >= ay && ax >= az) { i0 = 1; i1 = 2; }
  else if (ay >= az) { i0 = 0; i1 = 2; }
  else { i0 = 0; i1 = 1; }
  for (int k = 0; k < 3; k++) {
    out[k][0] = t[3 * k + i0];
    out[k][1] = t[3 * k + i1];
  }
}

// Coplanar triangles: an edge crossing, or one containing the other. When
// out is given, writes a shared point.
bool coplanar_overlap(const double* n, const double* a, const double* b, double* out) {
  double pa[3][2], pb[3][2];
  project2(n, a, pa);
  project2(n, b, pb);
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      if (!segments_meet(pa[i], pa[(i + 1) % 3], pb[j], pb[(j + 1) % 3])) continue;
      if (out) {
        // A point of a's edge i on b's edge j: where the two lines cross, or
        // an end point when they run along each other.
        const double* p = pa[i];
        const double* q = pa[(i + 1) % 3];
        const double* r = pb[j];
        const double* s = pb[(j + 1) % 3];
        double den = (q[0] - p[0]) * (s[1] - r[1]) - (q[1] - p[1]) * (s[0] - r[0]);
        double t = 0.0;
        if (den != 0.0) {
          t = ((r[0] - p[0]) * (s[1] - r[1]) - (r[1] - p[1]) * (s[0] - r[0])) / den;
          t = t < 0 ? 0 : (t > 1 ? 1 : t);
        } else if (on_segment(r, s, p)) {
          t = 0.0;
        } else if (on_segment(r, s, q)) {
          t = 1.0;
        } else {
          // b's edge lies inside a's edge: take b's end point.
          int k = on_segment(p, q, r) ? j : (j + 1) % 3;
          for (int c = 0; c < 3; c++) out[c] = b[3 * k + c];
          return true;
        }
        const double* a0 = a + 3 * i;
        const double* a1 = a + 3 * ((i + 1) % 3);
        for (int c = 0; c < 3; c++) out[c] = a0[c] + t * (a1[c] - a0[c]);
      }
      return true;
    }
  }
  if (point_in_triangle2(pa[0], pb)) {
    if (out) for (int c = 0; c < 3; c++) out[c] = a[c];
    return true;
  }
  if (point_in_triangle2(pb[0], pa)) {
    if (out) for (int c = 0; c < 3; c++) out[c] = b[c];
    return true;
  }
  return false;
}

// Segment p0-p1 against triangle t, both faces, in double; on a hit writes
// the point.
bool segment_triangle(const double* p0, const double* p1, const double* t, double* out) {
  double d[3], e1[3], e2[3], p[3], q[3], tv[3];
  sub(p1, p0, d);
  sub(t + 3, t, e1);
  sub(t + 6, t, e2);
  cross(d, e2, p);
  double det = dot(e1, p);
  if (det == 0.0) return false;
  double inv = 1.0 / det;
  sub(p0, t, tv);
  double u = dot(tv, p) * inv;
  if (u < -1e-9 || u > 1 + 1e-9) return false;
  cross(tv, e1, q);
  double v = dot(d, q) * inv;
  if (v < -1e-9 || u + v > 1 + 1e-9) return false;
  double s = dot(e2, q) * inv;
  if (s < -1e-9 || s > 1 + 1e-9) return false;
  for (int c = 0; c < 3; c++) out[c] = p0[c] + s * d[c];
  return true;
}

}  // namespace

void triangle_plane(const double* t, Plane* p) {
  double e1[3], e2[3];
  sub(t + 3, t, e1);
  sub(t + 6, t, e2);
  cross(e1, e2, p->n);
  p->d = -dot(p->n, t);
  p->tol = kPlaneTol * norm1(p->n) * (norm1(e1) + norm1(e2));
}

bool triangles_overlap(const double* a, const double* b) {
  Plane pa;
  triangle_plane(a, &pa);
  return triangles_overlap_plane(a, pa, b);
}

bool triangles_overlap_plane(const double* a, const Plane& pa, const double* b) {
  double da[3], db[3];
  if (!plane_distances(pa, b, db)) return false;
  Plane pb;
  triangle_plane(b, &pb);
  if (!plane_distances(pb, a, da)) return false;
  const double* n1 = pa.n;
  const double* n2 = pb.n;
  bool a_flat = da[0] == 0 && da[1] == 0 && da[2] == 0;
  bool b_flat = db[0] == 0 && db[1] == 0 && db[2] == 0;
  if (a_flat || b_flat) return coplanar_overlap(a_flat ? n2 : n1, a, b, nullptr);
  // Both triangles cross the line where their planes meet; compare the two
  // stretches along the coordinate axis closest to that line.
  double line[3];
  cross(n1, n2, line);
  double lx = std::fabs(line[0]), ly = std::fabs(line[1]), lz = std::fabs(line[2]);
  int axis = (lx >= ly && lx >= lz) ? 0 : (ly >= lz ? 1 : 2);
  double va[3] = {a[axis], a[3 + axis], a[6 + axis]};
  double vb[3] = {b[axis], b[3 + axis], b[6 + axis]};
  double alo, ahi, blo, bhi;
  plane_interval(va, da, &alo, &ahi);
  plane_interval(vb, db, &blo, &bhi);
  return alo <= bhi && blo <= ahi;
}

void triangles_common_point(const double* a, const double* b, double* out) {
  for (int i = 0; i < 3; i++) {
    if (segment_triangle(a + 3 * i, a + 3 * ((i + 1) % 3), b, out)) return;
    if (segment_triangle(b + 3 * i, b + 3 * ((i + 1) % 3), a, out)) return;
  }
  double e1[3], e2[3], n[3];
  sub(a + 3, a, e1);
  sub(a + 6, a, e2);
  cross(e1, e2, n);
  if (coplanar_overlap(n, a, b, out)) return;
  // Only a touch within the tolerance is left: a's first point is next to b.
  for (int c = 0; c < 3; c++) out[c] = a[c];
}

}  // namespace coldet
