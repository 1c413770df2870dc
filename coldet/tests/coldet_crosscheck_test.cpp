// The box trees against brute force over every triangle, on closed shells
// like the game's collision models, under thousands of random placements;
// and the exact triangle test against an independent one on random pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "coldet.h"
#include "coldet_tri.h"
#include "shells.h"

using shells::Pose;
using shells::Rng;
using shells::Tris;

namespace {

// ---- independent references ---------------------------------------------

void sub3(const double* a, const double* b, double* r) {
  for (int k = 0; k < 3; k++) r[k] = a[k] - b[k];
}
// r must not be the same array as a or b: r[0] is written before a[0] and b[0] are read for the
// other two components.
void cross3(const double* a, const double* b, double* r) {
  r[0] = a[1] * b[2] - a[2] * b[1];
  r[1] = a[2] * b[0] - a[0] * b[2];
  r[2] = a[0] * b[1] - a[1] * b[0];
}
double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double len3(const double* a) { return std::sqrt(dot3(a, a)); }

// Where the line o + s*d meets the plane of tri, and the smallest of the
// three barycentric weights there (negative: outside). False when parallel.
bool line_plane(const double* o, const double* d, const double* tri, double* s, double* wmin) {
  double e1[3], e2[3], n[3];
  sub3(tri + 3, tri, e1);
  sub3(tri + 6, tri, e2);
  cross3(e1, e2, n);
  double den = dot3(n, d);
  // The bound is scaled by both lengths, so it limits the angle between line and plane, whatever
  // the size of the triangle or the length of d.
  if (std::fabs(den) < 1e-9 * len3(n) * len3(d)) return false;
  double w[3];
  // With w running from the origin to a corner, s is the share of d needed to reach the plane. For
  // a triangle in z = 0, o = (0, 0, 2) and d = (0, 0, -4), the dot products are in the ratio -2 to
  // -4, so s = 0.5.
  sub3(tri, o, w);
  *s = dot3(n, w) / den;
  double p[3] = {o[0] + *s * d[0], o[1] + *s * d[1], o[2] + *s * d[2]};
  double nn = dot3(n, n);
  double m = 1e300;
  // The weight of corner k is the signed area of the triangle that p makes with the other two
  // corners, over the whole area. Measuring against the triangle's own normal makes the sign
  // independent of its winding; at the centroid each weight is 1/3.
  for (int k = 0; k < 3; k++) {
    double a[3], b[3], c[3];
    sub3(tri + 3 * ((k + 1) % 3), p, a);
    sub3(tri + 3 * ((k + 2) % 3), p, b);
    cross3(a, b, c);
    m = std::fmin(m, dot3(c, n) / nn);
  }
  *wmin = m;
  return true;
}

// Non-coplanar triangles meet exactly when an edge of one passes through
// the other. `unsure` is set when some edge comes within eps of deciding
// otherwise.
bool edges_cross(const double* a, const double* b, double eps, bool* unsure) {
  bool hit = false;
  // Both passes are needed: a small triangle can poke through the middle of a large one, and then
  // no edge of the large one meets the small one.
  for (int pass = 0; pass < 2; pass++) {
    const double* t = pass ? a : b;
    const double* u = pass ? b : a;
    for (int i = 0; i < 3; i++) {
      const double* p = u + 3 * i;
      const double* q = u + 3 * ((i + 1) % 3);
      double d[3], s, w;
      sub3(q, p, d);
      // An edge parallel to the other plane has no single crossing point, so it gives no verdict
      // of its own and leaves the pair undecided.
      if (!line_plane(p, d, t, &s, &w)) {
        *unsure = true;
        continue;
      }
      // The margin is the smallest slack of all conditions: inside the triangle, past the edge's
      // start, before its end. With w = 0.2 and s = 0.95 it is 0.05, a hit; with s = 1.1 it is
      // -0.1, a miss. It is a fraction, not a length.
      double margin = std::fmin(w, std::fmin(s, 1 - s));
      // The flag is only ever set here, not cleared, so the caller must start it at false. It
      // stays set even if another edge hits clearly.
      if (std::fabs(margin) < eps) *unsure = true;
      if (margin >= 0) hit = true;
    }
  }
  return hit;
}

// Twice the triangle's area, the length of the cross product of two sides. Zero means the corners
// lie on one line.
double area2(const double* t) {
  double e1[3], e2[3], n[3];
  sub3(t + 3, t, e1);
  sub3(t + 6, t, e2);
  cross3(e1, e2, n);
  return len3(n);
}

// Coplanar triangles: disjoint exactly when one of the six edge normals
// separates them (in the plane).
bool coplanar_sat(const double* a, const double* b, double eps, bool* unsure) {
  // The normal comes from a alone, so b must already lie in the same plane for the answer to mean
  // anything.
  double e1[3], e2[3], n[3];
  sub3(a + 3, a, e1);
  sub3(a + 6, a, e2);
  cross3(e1, e2, n);
  for (int pass = 0; pass < 2; pass++) {
    const double* t = pass ? b : a;
    for (int i = 0; i < 3; i++) {
      double e[3], axis[3];
      sub3(t + 3 * ((i + 1) % 3), t + 3 * i, e);
      // Crossing the edge with the plane's normal gives a direction within the plane, at right
      // angles to the edge. Its length is not 1, which the gap below has to allow for.
      cross3(e, n, axis);
      double amin = 1e300, amax = -1e300, bmin = 1e300, bmax = -1e300;
      for (int k = 0; k < 3; k++) {
        amin = std::fmin(amin, dot3(axis, a + 3 * k));
        amax = std::fmax(amax, dot3(axis, a + 3 * k));
        bmin = std::fmin(bmin, dot3(axis, b + 3 * k));
        bmax = std::fmax(bmax, dot3(axis, b + 3 * k));
      }
      // Positive when the two projected intervals are apart, and then a true distance thanks to
      // the division. Intervals [0, 2] and [3, 5] on a unit axis give max(1, -5) = 1; [0, 4] and
      // [3, 5] give max(-1, -5) = -1.
      double gap = std::fmax(bmin - amax, amin - bmax) / len3(axis);
      // This must come before the return, or a pair separated by less than eps would be reported
      // as certain.
      if (std::fabs(gap) < eps) *unsure = true;
      if (gap > 0) return false;
    }
  }
  return true;
}

// The world-space triangles of a placed shell.
std::vector<double> placed(const Tris& t, const Pose& p) {
  // The order of corners is kept, so every nine doubles in the result are one triangle, which the
  // loops that step by 9 rely on.
  std::vector<double> w(t.size());
  for (size_t i = 0; i < t.size(); i += 3) shells::to_world(p, &t[i], &w[i]);
  return w;
}

// This calls the library's own triangle test, so comparing it with the tree checks which pairs the
// tree visits, not the triangle test itself. That one is checked against edges_cross and
// coplanar_sat further down.
bool brute_overlap(const std::vector<double>& a, const std::vector<double>& b) {
  for (size_t i = 0; i < a.size(); i += 9)
    for (size_t j = 0; j < b.size(); j += 9)
      if (coldet::triangles_overlap(&a[i], &b[j])) return true;
  return false;
}

double point_segment_distance(const double* p, const double* a, const double* b) {
  double ab[3], ap[3];
  sub3(b, a, ab);
  sub3(p, a, ap);
  double t = dot3(ap, ab) / dot3(ab, ab);
  // Clamping moves a foot point beyond the segment back to its nearer end. For the segment (0,0,0)
  // to (2,0,0) and p = (3,1,0), t = 1.5 becomes 1 and the distance is the square root of 2.
  t = std::fmax(0.0, std::fmin(1.0, t));
  double q[3] = {a[0] + t * ab[0] - p[0], a[1] + t * ab[1] - p[1], a[2] + t * ab[2] - p[2]};
  return len3(q);
}

double point_triangle_distance(const double* p, const double* tri) {
  double e1[3], e2[3], n[3], w[3];
  sub3(tri + 3, tri, e1);
  sub3(tri + 6, tri, e2);
  cross3(e1, e2, n);
  double nl = len3(n);
  sub3(p, tri, w);
  // The signed height of p above the plane; subtracting it along the unit normal gives the foot
  // point q.
  double h = dot3(w, n) / nl;
  double q[3] = {p[0] - h * n[0] / nl, p[1] - h * n[1] / nl, p[2] - h * n[2] / nl};
  double dq[3] = {1, 0, 0}, s, wmin;
  // The foot point inside the triangle: the plane distance is the answer.
  double o[3] = {q[0] - n[0], q[1] - n[1], q[2] - n[2]};
  // line_plane is reused just for its weights: a line along the normal, started one normal below
  // q, meets the plane at q itself, so wmin tells whether q is inside.
  for (int k = 0; k < 3; k++) dq[k] = n[k];
  if (line_plane(o, dq, tri, &s, &wmin) && wmin >= 0) return std::fabs(h);
  double best = 1e300;
  // With the foot point outside, the nearest point of the triangle lies on its rim, so the three
  // edges are enough.
  for (int k = 0; k < 3; k++)
    best = std::fmin(best, point_segment_distance(p, tri + 3 * k, tri + 3 * ((k + 1) % 3)));
  return best;
}

// Distance to the surface, not to the solid: a point deep inside a closed shell is still far from
// the mesh. This is why it can prove that a reported point lies on a triangle.
double distance_to_mesh(const double* p, const std::vector<double>& w) {
  double best = 1e300;
  for (size_t i = 0; i < w.size(); i += 9) best = std::fmin(best, point_triangle_distance(p, &w[i]));
  return best;
}

// ---- the shells -----------------------------------------------------------

struct Shell {
  std::string name;
  Tris tris;
  // Sets the scale for the random offsets and the tolerances, so that shells of different size are
  // tested alike.
  float radius;
  // Owned by the shell and reused for all its cases, so a case has to set the transform before it
  // queries.
  std::unique_ptr<CollisionModel3D> model;
};

std::vector<Shell> make_shells() {
  // The entries are filled in by index, so a new shell needs this count raised as well.
  std::vector<Shell> s(4);
  s[0].name = "asteroid";
  s[0].tris = shells::icosphere(1, 10.0f, 0.25f);
  s[1].name = "box";
  s[1].tris = shells::box(2, 8.0f, 5.0f, 12.0f);
  s[2].name = "ring";
  s[2].tris = shells::ring(12, 6, 20.0f, 4.0f);
  s[3].name = "fighter";
  s[3].tris = shells::fighter(14.0f);
  for (Shell& x : s) {
    x.radius = shells::bound_radius(x.tris);
    x.model.reset(shells::make_model(x.tris));
  }
  return s;
}

// Mostly rotations; every fifth placement also stretches the axes.
Pose random_pose(Rng& rng, float spread) {
  Pose p;
  shells::random_rotation(rng, p.v);
  if (rng.next() % 5 == 0)
    for (int r = 0; r < 3; r++) {
      // One factor for a whole row keeps the rows at right angles while changing their lengths. A
      // stretched shell can reach up to 1.6 times its radius.
      float k = rng.uniform(0.6f, 1.6f);
      for (int c = 0; c < 3; c++) p.v[r][c] *= k;
    }
  for (int c = 0; c < 3; c++) p.t[c] = rng.uniform(-spread, spread);
  return p;
}

// ---- mesh against mesh ----------------------------------------------------

TEST(ColdetCrossCheck, MeshPairsAgreeWithAllTrianglePairs) {
  std::vector<Shell> s = make_shells();
  Rng rng(7);
  const int kPerPair = 400;
  for (size_t i = 0; i < s.size(); i++) {
    for (size_t j = 0; j < s.size(); j++) {
      int hits = 0, misses = 0, unsure = 0;
      for (int n = 0; n < kPerPair; n++) {
        Pose pa = random_pose(rng, 0.3f * s[i].radius);
        // Centre distances from deep overlap to just apart.
        Pose pb = random_pose(rng, 0.0f);
        float dir[3] = {rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1)};
        // The small addend keeps the division below defined should all three components come out
        // as zero.
        float dl = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]) + 1e-6f;
        // For two shells of radius 10 the centres end up 0 to 22 apart, so the range runs past the
        // point where unstretched shells can touch.
        float dist = rng.uniform(0.0f, 1.1f) * (s[i].radius + s[j].radius);
        for (int c = 0; c < 3; c++) pb.t[c] = pa.t[c] + dir[c] / dl * dist;
        float ga[16], gb[16];
        shells::to_gl(pa, ga);
        shells::to_gl(pb, gb);

        bool tree;
        s[i].model->setTransform(ga);
        // A model holds one transform, so when a shell meets itself the second placement is passed
        // to the call instead of being set on the model.
        if (i == j) {
          tree = s[i].model->collision(s[i].model.get(), -1, 0, gb);
        } else {
          s[j].model->setTransform(gb);
          tree = s[i].model->collision(s[j].model.get());
        }
        std::vector<double> wa = placed(s[i].tris, pa);
        std::vector<double> wb = placed(s[j].tris, pb);
        bool brute = brute_overlap(wa, wb);
        if (tree != brute) {
          // Only a touching placement may differ: then a tiny shift of one
          // mesh changes the brute-force answer.
          bool touching = false;
          // Scaled to the mesh, so "touching" means the same for each shell: one ten-thousandth of
          // its radius, tried both ways along the three axes.
          float step = 1e-4f * s[j].radius;
          for (int axis = 0; axis < 3 && !touching; axis++)
            for (int sgn = -1; sgn <= 1 && !touching; sgn += 2) {
              Pose q = pb;
              q.t[axis] += sgn * step;
              touching = brute_overlap(wa, placed(s[j].tris, q)) != brute;
            }
          ASSERT_TRUE(touching) << s[i].name << " vs " << s[j].name << " case " << n
                                << ": tree " << tree << ", all pairs " << brute;
          // Counted apart from hits and misses, so that the limit after the loop can catch a tree
          // that disagrees too often, even if just at touching placements.
          unsure++;
          continue;
        }
        if (!tree) {
          float dummy[3] = {7, 7, 7};
          // After a miss no point may be handed out, not even one left over from an earlier hit on
          // the same model.
          EXPECT_FALSE(s[i].model->getCollisionPoint(dummy, false));
          misses++;
          continue;
        }
        hits++;
        // The reported point lies on both placed meshes.
        float pw[3], pm[3];
        ASSERT_TRUE(s[i].model->getCollisionPoint(pw, false));
        ASSERT_TRUE(s[i].model->getCollisionPoint(pm, true));
        double p[3] = {pw[0], pw[1], pw[2]}, back[3];
        // pm is in the first model's own space; carried through that model's placement it must
        // land on the world point pw.
        shells::to_world(pa, pm, back);
        float tol = 1e-3f * (s[i].radius + s[j].radius);
        for (int c = 0; c < 3; c++) EXPECT_NEAR(back[c], p[c], tol);
        EXPECT_LT(distance_to_mesh(p, wa), tol) << s[i].name << " vs " << s[j].name;
        EXPECT_LT(distance_to_mesh(p, wb), tol) << s[i].name << " vs " << s[j].name;
      }
      // The placements must really test both answers, not drift to one side.
      EXPECT_GT(hits, kPerPair / 10) << s[i].name << " vs " << s[j].name;
      EXPECT_GT(misses, kPerPair / 10) << s[i].name << " vs " << s[j].name;
      EXPECT_LE(unsure, 2) << s[i].name << " vs " << s[j].name;
    }
  }
}

// ---- rays ---------------------------------------------------------------------

struct RayBrute {
  bool hit = false;
  bool unsure = false;
  // The smallest |s| of any hit, since a segment may run to both sides of the origin. It means
  // something only when hit is true.
  double best_abs = 1e300;
};

// Needs s0 <= s1. The values of s count in lengths of d, which need not be 1.
RayBrute brute_ray(const std::vector<double>& w, const double* o, const double* d, double s0,
                   double s1) {
  RayBrute r;
  double dl = len3(d);
  for (size_t i = 0; i < w.size(); i += 9) {
    double s, wmin;
    if (!line_plane(o, d, &w[i], &s, &wmin)) continue;
    // Unsure: the ray passes within a hair of an edge, or the hit sits on
    // an end of the segment.
    double send = 1e-5 * (1.0 + std::fabs(s)) + 1e-4 / dl;
    bool in_seg = s >= s0 && s <= s1;
    // The slack grows with |s| and includes a length of 1e-4 converted to units of s: for a
    // direction 0.01 long that part alone is 0.01.
    bool near_end = std::fabs(s - s0) < send || std::fabs(s - s1) < send;
    // A line this close to an edge may pass on either side after rounding, but that matters only
    // if the crossing is on the segment or near its ends.
    if (std::fabs(wmin) < 1e-4 && s > s0 - send && s < s1 + send) r.unsure = true;
    if (wmin > -1e-4 && near_end) r.unsure = true;
    if (wmin >= 0 && in_seg) {
      r.hit = true;
      r.best_abs = std::fmin(r.best_abs, std::fabs(s));
    }
  }
  return r;
}

TEST(ColdetCrossCheck, RaysAgreeWithAllTriangles) {
  std::vector<Shell> s = make_shells();
  Rng rng(11);
  const int kPerShell = 3000;
  for (Shell& sh : s) {
    int hits = 0, misses = 0, unsure = 0;
    for (int n = 0; n < kPerShell; n++) {
      Pose pose = random_pose(rng, 50.0f);
      float g[16];
      shells::to_gl(pose, g);
      sh.model->setTransform(g);
      std::vector<double> w = placed(sh.tris, pose);
      float R = sh.radius;
      float origin[3], target[3], dir[3];
      // Aim near a point of the surface, so rays hit about half the time.
      size_t corner = 3 * (rng.next() % (w.size() / 3));
      for (int c = 0; c < 3; c++) {
        origin[c] = pose.t[c] + rng.uniform(-2 * R, 2 * R);
        target[c] = (float)w[corner + c] + rng.uniform(-0.3f * R, 0.3f * R);
      }
      // The direction is deliberately not of unit length. The aimed point lies at s = 1/scale, or
      // at -1/scale once the direction is flipped, so code that takes s for a distance would fail.
      float scale = rng.uniform(0.02f, 3.0f) / R;
      for (int c = 0; c < 3; c++) dir[c] = (target[c] - origin[c]) * scale;
      if (rng.next() % 4 == 0)
        for (int c = 0; c < 3; c++) dir[c] = -dir[c];
      // Segment kinds the game uses and a few others.
      float segmin = 0.0f, segmax = 3.4e38f;
      switch (rng.next() % 4) {
        case 0: break;
        // A negative end makes the segment run backwards from the origin, so hits have s <= 0.
        case 1: segmax = -rng.uniform(0.0f, 2.0f) / scale / R; break;
        case 2: segmax = rng.uniform(0.0f, 2.0f) / scale / R; break;
        default:
          segmin = rng.uniform(-2.0f, 2.0f) / scale / R;
          segmax = rng.uniform(-2.0f, 2.0f) / scale / R;
      }
      bool closest = rng.next() % 3 != 0;
      double o[3] = {origin[0], origin[1], origin[2]}, d[3] = {dir[0], dir[1], dir[2]};
      // The reference gets the ends sorted while the library gets them as drawn, so the comparison
      // also requires that their order makes no difference.
      RayBrute b = brute_ray(w, o, d, std::fmin(segmin, segmax), std::fmax(segmin, segmax));
      bool tree = sh.model->rayCollision(origin, dir, closest, segmin, segmax);
      if (b.unsure) {
        unsure++;
        continue;
      }
      ASSERT_EQ(tree, b.hit) << sh.name << " ray " << n;
      if (!tree) {
        misses++;
        continue;
      }
      hits++;
      float pw[3], pm[3];
      ASSERT_TRUE(sh.model->getCollisionPoint(pw, false));
      ASSERT_TRUE(sh.model->getCollisionPoint(pm, true));
      double p[3] = {pw[0], pw[1], pw[2]}, back[3];
      shells::to_world(pose, pm, back);
      // The tolerance grows with the distance of the origin and the hit from the world's centre,
      // because float steps are coarser there.
      double tol = 1e-4 * (R + len3(o) + len3(p));
      for (int c = 0; c < 3; c++) EXPECT_NEAR(back[c], p[c], tol);
      // The point is on the ray, within the segment, and on the mesh.
      double op[3];
      sub3(p, o, op);
      // Projecting onto d recovers s from the reported point: with o at zero, d = (0, 0, 2) and p
      // = (0, 0, 6) it is 12 / 4 = 3. What is left over, off, is the distance from the line.
      double sp = dot3(op, d) / dot3(d, d);
      double off[3] = {op[0] - sp * d[0], op[1] - sp * d[1], op[2] - sp * d[2]};
      EXPECT_LT(len3(off), tol);
      double sl = 1e-4 * (1 + std::fabs(sp));
      EXPECT_GE(sp, std::fmin(segmin, segmax) - sl);
      EXPECT_LE(sp, std::fmax(segmin, segmax) + sl);
      EXPECT_LT(distance_to_mesh(p, w), tol);
      if (closest) {
        // Compared by |s|, so either point passes when one hit ahead and one behind are equally
        // near.
        EXPECT_NEAR(std::fabs(sp), b.best_abs, 1e-4 * (1 + b.best_abs)) << sh.name;
      }
    }
    EXPECT_GT(hits, kPerShell / 10) << sh.name;
    EXPECT_GT(misses, kPerShell / 10) << sh.name;
    // Skipped rays are capped at under 60 of 3000, so the margins in brute_ray cannot quietly hide
    // disagreements.
    EXPECT_LT(unsure, kPerShell / 50) << sh.name;
  }
}

// ---- the triangle test itself ---------------------------------------------

TEST(ColdetCrossCheck, TriangleTestAgreesWithEdgeCrossings) {
  Rng rng(3);
  int hits = 0, misses = 0;
  for (int n = 0; n < 200000; n++) {
    double a[9], b[9];
    for (int k = 0; k < 9; k++) a[k] = rng.uniform(-1, 1);
    // Shifting b by 0.5 along x moves the two clouds partly apart, which helps to give both
    // answers often.
    for (int k = 0; k < 9; k++) b[k] = rng.uniform(-1, 1) + (k % 3 == 0 ? 0.5 : 0.0);
    bool unsure = false;
    bool ref = edges_cross(a, b, 1e-6, &unsure);
    if (unsure) continue;
    ASSERT_EQ(coldet::triangles_overlap(a, b), ref) << "pair " << n;
    // Swapping the arguments must not change the answer, although the code may treat its two
    // triangles differently.
    ASSERT_EQ(coldet::triangles_overlap(b, a), ref) << "pair " << n;
    if (ref) {
      double p[3];
      // A common point is asked for only once the pair is known to overlap, and it must lie on
      // both triangles.
      coldet::triangles_common_point(a, b, p);
      EXPECT_LT(point_triangle_distance(p, a), 1e-6);
      EXPECT_LT(point_triangle_distance(p, b), 1e-6);
    }
    (ref ? hits : misses)++;
  }
  EXPECT_GT(hits, 20000);
  EXPECT_GT(misses, 20000);
}

TEST(ColdetCrossCheck, CoplanarTrianglesAgreeWithSeparatingAxes) {
  Rng rng(5);
  int hits = 0, misses = 0;
  for (int n = 0; n < 100000; n++) {
    // Random triangles in one tilted plane, on a 1/256 grid so that every
    // point lies exactly in the plane; the axes are shuffled so each one
    // gets to be the plane's main direction.
    int perm = (int)(rng.next() % 3);
    double a[9], b[9];
    for (int k = 0; k < 3; k++) {
      double pa[3], pb[3];
      pa[0] = std::round(rng.uniform(-256, 256)) / 256.0;
      pa[1] = std::round(rng.uniform(-256, 256)) / 256.0;
      pb[0] = std::round(rng.uniform(-256, 256)) / 256.0 + 0.75;
      pb[1] = std::round(rng.uniform(-256, 256)) / 256.0;
      // With inputs in steps of 1/256 the result is a multiple of 1/1024, which double holds
      // exactly. For instance (0.5, -1) gives 0.25 - 0.25 + 0.125 = 0.125.
      pa[2] = 0.5 * pa[0] + 0.25 * pa[1] + 0.125;
      pb[2] = 0.5 * pb[0] + 0.25 * pb[1] + 0.125;
      for (int c = 0; c < 3; c++) {
        // Both triangles get the same shuffle, so they stay in one plane; with perm = 1 the order
        // becomes second, third, first.
        a[3 * k + c] = pa[(c + perm) % 3];
        b[3 * k + c] = pb[(c + perm) % 3];
      }
    }
    // Three points on one line make no triangle; finalize drops those.
    if (area2(a) < 1e-6 || area2(b) < 1e-6) continue;
    bool unsure = false;
    bool ref = coplanar_sat(a, b, 1e-5, &unsure);
    // A gap of exactly zero is within eps too, so coplanar pairs that merely touch are left out of
    // this comparison.
    if (unsure) continue;
    ASSERT_EQ(coldet::triangles_overlap(a, b), ref) << "pair " << n;
    ASSERT_EQ(coldet::triangles_overlap(b, a), ref) << "pair " << n;
    (ref ? hits : misses)++;
  }
  // Degenerate and unsure pairs are skipped without being counted, so these floors also make sure
  // that enough real comparisons remain.
  EXPECT_GT(hits, 10000);
  EXPECT_GT(misses, 10000);
}

}  // namespace
