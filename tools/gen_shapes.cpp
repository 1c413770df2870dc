// Solid building blocks for the models.
#include "gen_shapes.h"

#include <math.h>

// Builds solids as vertex lists plus polygons that index them, then moves and colours them. The
// loft winds its faces by a fixed corner order that relies on the direction of its rings, while
// the prism and the revolved ring pass each face to add_facing_out, which compares it with a point
// inside the solid. New faces carry entry 8 until shade or paint replaces it. Shading reads the
// vertices as they stand, so turning or mirroring belongs before it. The centroid divides by the
// vertex count and needs a non-empty list.
static Vec3 centroid(const std::vector<Vec3>& v) {
  Vec3 c = {0, 0, 0};
  for (const Vec3& p : v) c = v_add(c, p);
  return v_scale(c, 1.0 / (double)v.size());
}

// Adds a polygon, flipping it if it faces the inner point `inside`.
static void add_facing_out(GenPart* p, std::vector<int> idx, Vec3 inside) {
  Vec3 a = p->verts[idx[0]], b = p->verts[idx[1]], c = p->verts[idx[2]];
  // The first three corners alone give the normal, so they must not lie on one line. Reversing the
  // list turns this normal round.
  Vec3 n = v_cross(v_sub(b, a), v_sub(c, a));
  std::vector<Vec3> corners;
  for (int i : idx) corners.push_back(p->verts[i]);
  if (v_dot(n, v_sub(centroid(corners), inside)) < 0) {
    std::vector<int> r(idx.rbegin(), idx.rend());
    idx = r;
  }
  p->polys.push_back({entry_color(8), idx});
}

// Adds quad a b c d as it is wound, or as two triangles if it is bent.
static void add_quad(GenPart* p, int a, int b, int c, int d, bool tris) {
  const Vec3 &A = p->verts[a], &B = p->verts[b], &C = p->verts[c], &D = p->verts[d];
  Vec3 n = v_norm(v_cross(v_sub(B, A), v_sub(C, A)));
  // The flatness limit grows with the diagonal from A to C: a diagonal of 100 lets D lie 1e-7 off
  // the plane of A, B and C. The small addend keeps the limit above zero.
  double scale = v_len(v_sub(C, A)) + 1e-12;
  if (!tris && fabs(v_dot(v_sub(D, A), n)) < 1e-9 * scale) {
    p->polys.push_back({entry_color(8), {a, b, c, d}});
    return;
  }
  // Both triangles keep the quad's winding and use the diagonal once in each direction, so the
  // split leaves a shell closed.
  p->polys.push_back({entry_color(8), {a, b, c}});
  p->polys.push_back({entry_color(8), {a, c, d}});
}

static void add_fan(GenPart* p, const std::vector<int>& idx, bool tris) {
  if (!tris) {
    p->polys.push_back({entry_color(8), idx});
    return;
  }
  // Five corners give 0-1-2, 0-2-3 and 0-3-4. This covers the outline only if it is convex.
  for (size_t k = 1; k + 1 < idx.size(); k++)
    p->polys.push_back({entry_color(8), {idx[0], idx[k], idx[k + 1]}});
}

LoftRing ring_ellipse(int n, double w, double h, double z, double yoff, double phase) {
  LoftRing r;
  for (int k = 0; k < n; k++) {
    // With n = 4 and phase 0 the corners run right, top, left, bottom, the counter-clockwise order
    // that loft relies on.
    double a = phase + 2.0 * M_PI * k / n;
    r.pts.push_back({w * cos(a), yoff + h * sin(a), z});
  }
  return r;
}

GenPart loft(const std::vector<LoftRing>& rings, const Vec3* front_tip,
             const Vec3* back_tip, bool tris) {
  GenPart p;
  p.parent = 0;
  p.pos = {0, 0, 0};
  // Corner j of ring i is vertex i * n + j, so a ring of another size would shift the indices of
  // those after it. At least one ring is required.
  int n = (int)rings[0].pts.size();
  for (const LoftRing& r : rings) p.verts.insert(p.verts.end(), r.pts.begin(), r.pts.end());
  for (size_t i = 0; i + 1 < rings.size(); i++) {
    int a0 = (int)i * n, b0 = (int)(i + 1) * n;
    for (int j = 0; j < n; j++) {
      int j1 = (j + 1) % n;
      // Going round the ring first and then towards +z points the normal outwards when the rings
      // are counter-clockwise and ordered by rising z.
      add_quad(&p, a0 + j, a0 + j1, b0 + j1, b0 + j, tris);
    }
  }
  int last = (int)(rings.size() - 1) * n;
  if (front_tip) {
    int t = (int)p.verts.size();
    p.verts.push_back(*front_tip);
    for (int j = 0; j < n; j++) p.polys.push_back({entry_color(8), {t, (j + 1) % n, j}});
  } else {
    std::vector<int> cap;
    // The front cap runs backwards to face -z; the back cap keeps the ring order and faces +z.
    for (int j = n - 1; j >= 0; j--) cap.push_back(j);
    add_fan(&p, cap, tris);
  }
  if (back_tip) {
    int t = (int)p.verts.size();
    p.verts.push_back(*back_tip);
    for (int j = 0; j < n; j++)
      p.polys.push_back({entry_color(8), {t, last + j, last + (j + 1) % n}});
  } else {
    std::vector<int> cap;
    for (int j = 0; j < n; j++) cap.push_back(last + j);
    add_fan(&p, cap, tris);
  }
  return p;
}

static Vec3 from_axes(int axis, double u, double v, double w) {
  if (axis == 0) return {w, u, v};
  // Swapping the last two axes mirrors the outline. The prism can accept that because it orients
  // each face itself.
  if (axis == 1) return {u, w, v};
  return {u, v, w};
}

GenPart prism(const std::vector<Vec3>& outline_uv, int axis, double lo, double hi) {
  GenPart p;
  p.parent = 0;
  p.pos = {0, 0, 0};
  int n = (int)outline_uv.size();
  for (const Vec3& q : outline_uv) p.verts.push_back(from_axes(axis, q.x, q.y, lo));
  for (const Vec3& q : outline_uv) p.verts.push_back(from_axes(axis, q.x, q.y, hi));
  Vec3 inside = centroid(p.verts);
  std::vector<int> bottom, top;
  for (int k = 0; k < n; k++) {
    bottom.push_back(k);
    top.push_back(n + k);
  }
  add_facing_out(&p, bottom, inside);
  add_facing_out(&p, top, inside);
  for (int k = 0; k < n; k++) {
    int k1 = (k + 1) % n;
    // The last side wraps round: with n = 3, k = 2 gives corners 2, 0, 3, 5.
    add_facing_out(&p, {k, k1, n + k1, n + k}, inside);
  }
  return p;
}

GenPart box(Vec3 lo, Vec3 hi) {
  return prism({{lo.x, lo.y, 0}, {hi.x, lo.y, 0}, {hi.x, hi.y, 0}, {lo.x, hi.y, 0}}, 2,
               lo.z, hi.z);
}

GenPart revolve_ring(const std::vector<Vec3>& section_rz, int segments, bool tris) {
  GenPart p;
  p.parent = 0;
  p.pos = {0, 0, 0};
  int s = (int)section_rz.size();
  for (int j = 0; j < segments; j++) {
    double a = 2.0 * M_PI * j / segments;
    for (const Vec3& q : section_rz) p.verts.push_back({q.x * cos(a), q.x * sin(a), q.y});
  }
  double rmid = 0, zmid = 0;
  for (const Vec3& q : section_rz) {
    rmid += q.x / s;
    zmid += q.y / s;
  }
  for (int j = 0; j < segments; j++) {
    int j1 = (j + 1) % segments;
    double am = 2.0 * M_PI * (j + 0.5) / segments;
    // Each segment needs its own inner point, because the centre of the whole ring lies in the
    // hole and would turn the inner wall the wrong way.
    Vec3 inside = {rmid * cos(am), rmid * sin(am), zmid};
    for (int k = 0; k < s; k++) {
      int k1 = (k + 1) % s;
      int a = j * s + k, b = j * s + k1, c = j1 * s + k1, d = j1 * s + k;
      size_t first = p.polys.size();
      add_facing_out(&p, {a, b, c, d}, inside);
      if (tris) {
        // The quad is split only after it has been oriented, so both triangles inherit the outward
        // winding.
        std::vector<int> q = p.polys[first].idx;
        p.polys.pop_back();
        p.polys.push_back({entry_color(8), {q[0], q[1], q[2]}});
        p.polys.push_back({entry_color(8), {q[0], q[2], q[3]}});
      }
    }
  }
  return p;
}

void rotate_z(GenPart* p, double angle) {
  double c = cos(angle), s = sin(angle);
  // The braces build the new vertex in full before it is assigned, so the y term still reads the
  // old x.
  for (Vec3& v : p->verts) v = {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

void translate(GenPart* p, Vec3 d) {
  for (Vec3& v : p->verts) v = v_add(v, d);
}

void mirror_x(GenPart* p) {
  for (Vec3& v : p->verts) v.x = -v.x;
  // Mirroring turns the shell inside out; reversing the corners makes the faces point outwards
  // again.
  for (GenPoly& q : p->polys) {
    std::vector<int> r(q.idx.rbegin(), q.idx.rend());
    q.idx = r;
  }
}

void shade(GenPart* p, int lo_entry, int hi_entry) {
  const Vec3 light = v_norm({-0.35, 0.85, -0.4});
  for (GenPoly& q : p->polys) {
    Vec3 a = p->verts[q.idx[0]], b = p->verts[q.idx[1]], c = p->verts[q.idx[2]];
    Vec3 n = v_norm(v_cross(v_sub(b, a), v_sub(c, a)));
    // Maps the cosine from -1..1 to 0..1. With entries 2 to 14, a face towards the light gets 14,
    // one edge-on 8 and one turned away 2.
    double f = 0.5 + 0.5 * v_dot(n, light);
    int e = lo_entry + (int)lround((hi_entry - lo_entry) * f);
    q.color = entry_color(e);
  }
}

void paint(GenPart* p, int entry) {
  for (GenPoly& q : p->polys) q.color = entry_color(entry);
}
