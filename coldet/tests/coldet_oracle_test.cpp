// The whole public interface of the collision meshes against an independent
// exact reference: CGAL's exact kernel, with every placement applied in
// exact rational arithmetic. Mesh against mesh, rays with and without the
// nearest-hit flag, and the collision points, on the game's own collision
// meshes and on procedural ones built to sit on the knife's edge: nearly
// coplanar triangle pairs, exactly touching pairs, rays aimed exactly at
// shared edges and corners, rays parallel to faces, huge and tiny
// coordinates. No case is set aside as "unsure": every answer must agree.
//
// The library answers exactly for the coordinates after placement, which
// it applies in double. Where a case sits exactly on the edge, the
// placement is one that double applies without rounding (axis swaps and
// sign flips, translations of a few bits), so the reference and the library
// look at the same points. Generic rotations are used only where rounding
// cannot change the answer (gaps far above 1e-16 of the size).
//
// COLDET_ORACLE_SCALE=n multiplies the number of cases (the long run).
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>
#include <CGAL/squared_distance_3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "coldet.h"
#include "coldet_tri.h"
#include "game_meshes.h"
#include "shells.h"

namespace {

typedef CGAL::Exact_predicates_exact_constructions_kernel K;
typedef K::FT FT;
typedef K::Point_3 P3;
typedef K::Vector_3 V3;
typedef K::Triangle_3 T3;
typedef K::Segment_3 S3;
typedef CGAL::Exact_predicates_inexact_constructions_kernel Kd;

using shells::Pose;
using shells::Rng;
using shells::Tris;
typedef std::unique_ptr<CollisionModel3D> Model;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kFar = 3.4e38f;

int scale() {
  const char* s = std::getenv("COLDET_ORACLE_SCALE");
  int n = s ? std::atoi(s) : 1;
  return n < 1 ? 1 : n;
}

// ---- the reference ----------------------------------------------------------

// A mesh placed in the world, exactly.
struct World {
  std::vector<T3> tri;
  std::vector<CGAL::Bbox_3> box;
  std::vector<Kd::Triangle_3> approx;  // for distances to a reported point
};

P3 place(const float* p, const float* m) {
  FT x[3];
  for (int c = 0; c < 3; c++)
    x[c] = FT(p[0]) * FT(m[c]) + FT(p[1]) * FT(m[4 + c]) + FT(p[2]) * FT(m[8 + c]) + FT(m[12 + c]);
  return P3(x[0], x[1], x[2]);
}

World placed(const Tris& t, const float* m) {
  World w;
  for (size_t i = 0; i + 9 <= t.size(); i += 9) {
    P3 a = place(&t[i], m), b = place(&t[i + 3], m), c = place(&t[i + 6], m);
    if (CGAL::collinear(a, b, c)) continue;  // the library drops these too
    w.tri.push_back(T3(a, b, c));
    w.box.push_back(w.tri.back().bbox());
    Kd::Point_3 q[3];
    for (int k = 0; k < 3; k++) {
      P3 v = w.tri.back().vertex(k);
      q[k] = Kd::Point_3(CGAL::to_double(v.x()), CGAL::to_double(v.y()), CGAL::to_double(v.z()));
    }
    w.approx.push_back(Kd::Triangle_3(q[0], q[1], q[2]));
  }
  return w;
}

bool meshes_meet(const World& a, const World& b) {
  for (size_t i = 0; i < a.tri.size(); i++)
    for (size_t j = 0; j < b.tri.size(); j++)
      if (CGAL::do_overlap(a.box[i], b.box[j]) && CGAL::do_intersect(a.tri[i], b.tri[j]))
        return true;
  return false;
}

double distance_to(const World& w, const float* p) {
  Kd::Point_3 q(p[0], p[1], p[2]);
  double best = 1e300;
  for (const Kd::Triangle_3& t : w.approx)
    best = std::fmin(best, CGAL::squared_distance(q, t));
  return std::sqrt(best);
}

// How far a point given in float may lie from the double value it rounds:
// half a float step per coordinate, at the largest coordinate's step.
double float_rounding(const float* p) {
  float m = std::fmax(std::fabs(p[0]), std::fmax(std::fabs(p[1]), std::fabs(p[2])));
  if (m == 0) return 0;
  return 0.5 * std::sqrt(3.0) * std::ldexp(1.0, std::ilogb(m) - 23) * 1.0001;
}

// For every triangle the segment o + s*d, s in [s0, s1], meets: the s of
// the meeting point nearest the origin (|s| smallest). A segment running in
// a triangle's plane meets it along a stretch; its nearest point counts.
//
// An end at or beyond 3.4e38 (or -3.4e38), infinities included, leaves the
// segment unbounded on its side: it stands for 2^300 there, beyond the s of
// any point a float ray can reach (at most 2^128 / 2^-149 = 2^277). A NaN
// end gives no segment at all.
FT segment_end(float e) {
  if (e >= kFar) return FT(std::ldexp(1.0, 300));
  if (e <= -kFar) return FT(-std::ldexp(1.0, 300));
  return FT(e);
}

template <typename Num>
std::vector<double> ray_hits(const World& w, const Num* o, const Num* d, float segmin,
                             float segmax) {
  std::vector<double> out;
  if (std::isnan(segmin) || std::isnan(segmax)) return out;
  FT s0 = std::min(segment_end(segmin), segment_end(segmax));
  FT s1 = std::max(segment_end(segmin), segment_end(segmax));
  P3 O(o[0], o[1], o[2]);
  V3 D(d[0], d[1], d[2]);
  FT dd = D * D;
  S3 seg(O + D * s0, O + D * s1);
  CGAL::Bbox_3 sb = seg.bbox();
  for (size_t i = 0; i < w.tri.size(); i++) {
    if (!CGAL::do_overlap(sb, w.box[i])) continue;
    auto x = CGAL::intersection(seg, w.tri[i]);
    if (!x) continue;
    if (const P3* p = boost::get<P3>(&*x)) {
      out.push_back(CGAL::to_double(((*p - O) * D) / dd));
    } else if (const S3* st = boost::get<S3>(&*x)) {
      FT a = ((st->source() - O) * D) / dd, b = ((st->target() - O) * D) / dd;
      if (b < a) std::swap(a, b);
      FT nearest = (a <= 0 && b >= 0) ? FT(0) : (a > 0 ? a : b);
      out.push_back(CGAL::to_double(nearest));
    }
  }
  return out;
}

// ---- checking one query of each kind ---------------------------------------

struct Tally {
  int hits = 0, misses = 0, wrong = 0;
};

std::string show(const float* v, int n) {
  std::string s;
  char buf[40];
  for (int i = 0; i < n; i++) {
    snprintf(buf, sizeof buf, "%s%.9g", i ? ", " : "", v[i]);
    s += buf;
  }
  return s;
}

void check_pair(CollisionModel3D* a, const Tris& ta, const float* ga, CollisionModel3D* b,
                const Tris& tb, const float* gb, const std::string& what, Tally* tally) {
  World wa = placed(ta, ga), wb = placed(tb, gb);
  bool truth = meshes_meet(wa, wb);
  a->setTransform(ga);
  bool got;
  if (a == b) {
    got = a->collision(b, -1, 0, gb);
  } else {
    b->setTransform(gb);
    got = a->collision(b, -1, 0, nullptr);
  }
  if (got != truth) {
    tally->wrong++;
    ADD_FAILURE() << what << ": library " << got << ", exact " << truth << "\n  a placed "
                  << show(ga, 16) << "\n  b placed " << show(gb, 16);
    return;
  }
  float pw[3] = {7, 7, 7}, pm[3];
  if (!truth) {
    tally->misses++;
    EXPECT_FALSE(a->getCollisionPoint(pw, false)) << what;
    EXPECT_EQ(pw[0], 7.0f) << what;
    return;
  }
  tally->hits++;
  ASSERT_TRUE(a->getCollisionPoint(pw, false)) << what;
  ASSERT_TRUE(a->getCollisionPoint(pm, true)) << what;
  // The point is worked out in double and handed out in float: it lies on
  // both triangles to within half a float step per coordinate, plus the
  // double rounding of carrying b into a's space and back (far smaller).
  double size = 0;
  for (const World* w : {&wa, &wb})
    for (const T3& t : w->tri)
      for (int k = 0; k < 3; k++)
        for (int c = 0; c < 3; c++) size = std::fmax(size, std::fabs(CGAL::to_double(t[k][c])));
  double tol = float_rounding(pw) + 1e-13 * size + 1e-300;
  EXPECT_LE(distance_to(wa, pw), tol) << what << ": point " << show(pw, 3) << " off a";
  EXPECT_LE(distance_to(wb, pw), tol) << what << ": point " << show(pw, 3) << " off b";
  float back[3];
  for (int c = 0; c < 3; c++)
    back[c] = (float)((double)pm[0] * ga[c] + (double)pm[1] * ga[4 + c] +
                      (double)pm[2] * ga[8 + c] + ga[12 + c]);
  double back_tol = 2 * (float_rounding(pm) + float_rounding(pw)) + 1e-13 * size;
  for (int c = 0; c < 3; c++) EXPECT_NEAR(back[c], pw[c], back_tol) << what;
}

void check_ray(CollisionModel3D* m, const World& w, const float* o, const float* d,
               float segmin, float segmax, const std::string& what, Tally* tally) {
  std::vector<double> hits = ray_hits(w, o, d, segmin, segmax);
  for (int closest = 0; closest < 2; closest++) {
    bool got = m->rayCollision(o, d, closest != 0, segmin, segmax);
    if (got != !hits.empty()) {
      tally->wrong++;
      ADD_FAILURE() << what << (closest ? " (nearest)" : " (first)") << ": library " << got
                    << ", exact " << !hits.empty() << "\n  origin " << show(o, 3)
                    << "\n  direction " << show(d, 3) << "\n  segment " << segmin << " "
                    << segmax;
      continue;
    }
    float p[3] = {7, 7, 7};
    if (!got) {
      tally->misses++;
      EXPECT_FALSE(m->getCollisionPoint(p, false)) << what;
      continue;
    }
    tally->hits++;
    ASSERT_TRUE(m->getCollisionPoint(p, false)) << what;
    // The reported point is one of the true hits, the nearest one when asked
    // (ties within the rounding of s allowed), its s within 2^-40 of the
    // exact one, the point origin + s*direction in double, rounded to float.
    double best = 1e300;
    for (double s : hits) best = std::fmin(best, std::fabs(s));
    bool matched = false;
    for (double s : hits) {
      if (closest && std::fabs(s) > best * (1 + 0x1p-38)) continue;
      bool near = true;
      for (int c = 0; c < 3; c++) {
        double sd = std::fabs(s * d[c]), x = o[c] + s * (double)d[c];
        double tol = std::ldexp(std::fabs(x), -24) + 0x1p-39 * sd +
                     0x1p-51 * (std::fabs(o[c]) + sd) + 0x1p-149;
        near = near && std::fabs(p[c] - x) <= tol;
      }
      matched = matched || near;
    }
    EXPECT_TRUE(matched) << what << (closest ? " (nearest)" : " (first)") << ": point "
                         << show(p, 3) << " is not a true hit; origin " << show(o, 3)
                         << ", direction " << show(d, 3);
  }
}

// ---- placements and meshes --------------------------------------------------

// A placement double applies without rounding: an axis swap with sign flips
// and a translation of few bits.
void exact_placement(Rng& rng, float spread, float* g) {
  int perm[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  int k = rng.next() % 6;
  for (int i = 0; i < 16; i++) g[i] = 0;
  for (int r = 0; r < 3; r++) g[4 * r + perm[k][r]] = (rng.next() & 1) ? 1.0f : -1.0f;
  for (int c = 0; c < 3; c++) g[12 + c] = std::ldexp(std::round(rng.uniform(-64, 64)), -6) * spread;
  g[15] = 1;
}

void random_placement(Rng& rng, float spread, float* g) {
  Pose p;
  shells::random_rotation(rng, p.v);
  for (int c = 0; c < 3; c++) p.t[c] = rng.uniform(-spread, spread);
  shells::to_gl(p, g);
}

struct Mesh {
  std::string name;
  Tris tris;
  Model model;
  float radius;
};

Mesh make_mesh(const std::string& name, const Tris& t) {
  Mesh m;
  m.name = name;
  m.tris = t;
  m.model.reset(shells::make_model(t));
  m.radius = shells::bound_radius(t);
  return m;
}

std::vector<Mesh>& game() {
  static std::vector<Mesh> all;
  if (all.empty())
    for (const game_meshes::Named& n : game_meshes::kMeshes) {
      Tris t = game_meshes::load(PARALLAX_DATA_DIR, n.file);
      if (!t.empty()) all.push_back(make_mesh(n.name, t));
    }
  return all;
}

// A closed box with corners at multiples of `unit` (a power of two), each
// face cut into 4 x 4 squares: its edges and corners have exact midpoints.
Tris integer_box(float unit) {
  Tris t = shells::box(4, 8.0f, 8.0f, 8.0f);
  for (float& x : t) x *= unit;
  return t;
}

// ---- mesh against mesh ----------------------------------------------------

TEST(ColdetOracle, GameMeshPairsUnderAnyPlacement) {
  std::vector<Mesh>& g = game();
  ASSERT_EQ(g.size(), sizeof game_meshes::kMeshes / sizeof game_meshes::kMeshes[0])
      << "the game's model files were not found under " << PARALLAX_DATA_DIR;
  Rng rng(41);
  const int per_pair = 6 * scale();
  Tally tally;
  for (size_t i = 0; i < g.size(); i++)
    for (size_t j = i; j < g.size(); j++)
      for (int n = 0; n < per_pair; n++) {
        float ga[16], gb[16];
        float reach = g[i].radius + g[j].radius;
        if (n % 2) {
          // Exact placements; every other one puts a point of b exactly
          // onto a point of a (or a float step beside it).
          exact_placement(rng, 0.0f, ga);
          for (int k = 0; k < 12; k++) ga[k] = kIdentity[k];
          exact_placement(rng, reach, gb);
          if (n % 4 == 1) {
            const float* va = &g[i].tris[3 * (rng.next() % (g[i].tris.size() / 3))];
            const float* vb = &g[j].tris[3 * (rng.next() % (g[j].tris.size() / 3))];
            for (int c = 0; c < 3; c++) {
              float moved = vb[0] * gb[c] + vb[1] * gb[4 + c] + vb[2] * gb[8 + c];
              gb[12 + c] = va[c] - moved;
            }
          }
        } else {
          random_placement(rng, 100.0f, ga);
          random_placement(rng, 0.0f, gb);
          float dir[3] = {rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1)};
          float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]) + 1e-6f;
          float dist = rng.uniform(0.2f, 1.1f) * reach;
          for (int c = 0; c < 3; c++) gb[12 + c] = ga[12 + c] + dir[c] / len * dist;
        }
        check_pair(g[i].model.get(), g[i].tris, ga, g[j].model.get(), g[j].tris, gb,
                   g[i].name + " vs " + g[j].name + " #" + std::to_string(n), &tally);
      }
  EXPECT_EQ(tally.wrong, 0);
  EXPECT_GT(tally.hits, per_pair);
  EXPECT_GT(tally.misses, per_pair);
}

// One triangle against one triangle through the public interface, on the
// cases where a tolerance or a projection would fail.
enum PairKind { kNearlyFlat, kNearlyFlatTurned, kTouching, kCoplanar, kCoplanarOffGrid, kHuge, kTiny };

void make_pair(Rng& rng, PairKind kind, Tris* a, Tris* b, float* gb) {
  a->clear();
  b->clear();
  for (int k = 0; k < 16; k++) gb[k] = kIdentity[k];
  if (kind == kNearlyFlat || kind == kNearlyFlatTurned) {
    // a in the plane z = 0, b tilted by 1e-9 .. 1e-3 and lifted by a gap of
    // either sign, about 2 units across; the gap is often zero.
    float tilt = std::pow(10.0f, rng.uniform(-9, -3));
    float dir = rng.uniform(0, 6.2831853f);
    float gap = (rng.next() % 3 == 0) ? 0.0f
                                      : std::pow(10.0f, rng.uniform(-8, -0.5f)) *
                                            ((rng.next() & 1) ? 1.0f : -1.0f);
    if (kind == kNearlyFlatTurned) gap = gap == 0 ? 1e-6f : gap;  // rounding of the turn
    for (int k = 0; k < 3; k++) {
      float p[3] = {rng.uniform(-1, 1), rng.uniform(-1, 1), 0.0f};
      a->insert(a->end(), p, p + 3);
      float q[3] = {rng.uniform(-1, 1), rng.uniform(-1, 1), 0.0f};
      q[2] = gap + tilt * (q[0] * std::cos(dir) + q[1] * std::sin(dir));
      b->insert(b->end(), q, q + 3);
    }
    return;
  }
  if (kind == kCoplanarOffGrid) {
    // Both in one tilted plane p + u e1 + v e2 with small whole e1, e2 and
    // u, v on a grid of 2^-16: every point is exactly a float in the plane,
    // but the plane's determinants no longer come out exact in double.
    float base[3], e1[3], e2[3];
    for (int c = 0; c < 3; c++) {
      base[c] = std::round(rng.uniform(-8, 8));
      e1[c] = std::round(rng.uniform(-4, 4));
      e2[c] = std::round(rng.uniform(-4, 4));
    }
    if (e1[1] * e2[2] == e1[2] * e2[1] && e1[2] * e2[0] == e1[0] * e2[2] &&
        e1[0] * e2[1] == e1[1] * e2[0])
      e2[(int)(rng.next() % 3)] += 1;  // e1, e2 on one line: no plane yet
    for (int k = 0; k < 6; k++) {
      float u = std::ldexp(std::round(rng.uniform(-65536, 65536)), -16);
      float v = std::ldexp(std::round(rng.uniform(-65536, 65536)), -16);
      if (k >= 3) u += 0.5f;  // b a little aside, so about half the pairs meet
      float q[3];
      for (int c = 0; c < 3; c++) q[c] = base[c] + u * e1[c] + v * e2[c];
      (k < 3 ? a : b)->insert((k < 3 ? a : b)->end(), q, q + 3);
    }
    return;
  }
  // Points on a grid of eighths, so a point of b can sit exactly on an
  // edge or in the face of a.
  float unit = kind == kHuge ? std::ldexp(1.0f, 100) : (kind == kTiny ? std::ldexp(1.0f, -100) : 1.0f);
  auto grid = [&](float* p) {
    for (int c = 0; c < 3; c++) p[c] = std::round(rng.uniform(-16, 16)) * unit;
  };
  float p[9];
  for (int k = 0; k < 3; k++) grid(p + 3 * k);
  a->insert(a->end(), p, p + 9);
  float q[9];
  for (int k = 0; k < 3; k++) grid(q + 3 * k);
  // b's first point on a: a corner, an edge point or a face point with
  // weights in eighths (exact on the grid), or (one time in four) just off.
  int w0 = rng.next() % 9, w1 = rng.next() % (9 - w0), w2 = 8 - w0 - w1;
  for (int c = 0; c < 3; c++) q[c] = (w0 * p[c] + w1 * p[3 + c] + w2 * p[6 + c]) / 8.0f;
  if (rng.next() % 4 == 0) q[rng.next() % 3] += unit / 64 * ((rng.next() & 1) ? 1 : -1);
  if (kind == kCoplanar) {
    // All of b in a's plane: its other points are grid combinations of a's.
    for (int k = 1; k < 3; k++) {
      int u = (int)(rng.next() % 33) - 16, v = (int)(rng.next() % 33) - 16;
      for (int c = 0; c < 3; c++)
        q[3 * k + c] = p[c] + (u * (p[3 + c] - p[c]) + v * (p[6 + c] - p[c])) / 8.0f;
    }
  }
  b->insert(b->end(), q, q + 9);
}

TEST(ColdetOracle, TrianglePairsOnTheEdge) {
  struct Family {
    PairKind kind;
    const char* name;
  };
  const Family kFamilies[] = {{kNearlyFlat, "nearly flat"},   {kNearlyFlatTurned, "nearly flat, turned"},
                              {kTouching, "touching"},       {kCoplanar, "coplanar"},
                              {kCoplanarOffGrid, "coplanar, off the grid"},
                              {kHuge, "huge coordinates"},   {kTiny, "tiny coordinates"}};
  Rng rng(43);
  const int per_family = 400 * scale();
  for (const Family& f : kFamilies) {
    Tally tally;
    for (int n = 0; n < per_family; n++) {
      Tris a, b;
      float gb[16], ga[16];
      make_pair(rng, f.kind, &a, &b, gb);
      for (int k = 0; k < 16; k++) ga[k] = kIdentity[k];
      if (f.kind == kNearlyFlatTurned) {
        // Both turned alike: the pair keeps its shape up to rounding far
        // below its gap.
        random_placement(rng, 50.0f, ga);
        for (int k = 0; k < 16; k++) gb[k] = ga[k];
      }
      Model ma(shells::make_model(a)), mb(shells::make_model(b));
      std::string what = std::string(f.name) + " #" + std::to_string(n) + " a " + show(a.data(), 9) +
                         " b " + show(b.data(), 9);
      check_pair(ma.get(), a, ga, mb.get(), b, gb, what, &tally);
      // And the other way round.
      check_pair(mb.get(), b, gb, ma.get(), a, ga, what + " (swapped)", &tally);
    }
    EXPECT_EQ(tally.wrong, 0) << f.name;
    EXPECT_GT(tally.hits, per_family / 20) << f.name;
    EXPECT_GT(tally.misses, per_family / 20) << f.name;
  }
}

// ---- rays -------------------------------------------------------------------

// A corner of t (or a point of one of its edges, at a random place along
// it), rounded to float: where a ray is aimed.
void aim_at_edge(Rng& rng, const T3& t, bool corner, float* target) {
  int k = rng.next() % 3;
  float along = corner ? 0.0f : rng.uniform(0, 1);
  for (int c = 0; c < 3; c++) {
    double p = CGAL::to_double(t[k][c]), q = CGAL::to_double(t[(k + 1) % 3][c]);
    target[c] = (float)(p + along * (q - p));
  }
}

// Rays at the game's meshes: aimed at corners and at points of edges (the
// float direction puts them on the corner or a rounding step beside it),
// from near and far, with unbounded, short and backward segments, some
// ending right at the aimed point.
TEST(ColdetOracle, RaysAtGameMeshes) {
  std::vector<Mesh>& g = game();
  ASSERT_FALSE(g.empty());
  Rng rng(47);
  const int per_mesh = 100 * scale();
  for (Mesh& m : g) {
    Tally tally;
    for (int n = 0; n < per_mesh; n++) {
      float gm[16];
      if (n % 3 == 2) exact_placement(rng, 200.0f, gm);
      else for (int k = 0; k < 16; k++) gm[k] = kIdentity[k];
      World w = placed(m.tris, gm);
      m.model->setTransform(gm);
      const T3& t = w.tri[rng.next() % w.tri.size()];
      float target[3], o[3], d[3];
      aim_at_edge(rng, t, n % 2 != 0, target);
      float R = m.radius * std::pow(10.0f, rng.uniform(-1, 1.3f));
      for (int c = 0; c < 3; c++) {
        o[c] = target[c] + rng.uniform(-R, R);
        d[c] = target[c] - o[c];
      }
      float segmin = 0, segmax = kFar;
      switch (rng.next() % 4) {
        case 0: break;
        case 1: segmax = 1.0f; break;  // ends at the aimed point
        case 2: segmax = rng.uniform(0.5f, 1.5f); break;
        case 3:  // looking back along the segment
          for (int c = 0; c < 3; c++) d[c] = -d[c];
          segmax = -rng.uniform(0.9f, 1.1f);
          break;
      }
      check_ray(m.model.get(), w, o, d, segmin, segmax, m.name + " #" + std::to_string(n), &tally);
    }
    EXPECT_EQ(tally.wrong, 0) << m.name;
    EXPECT_GT(tally.hits, per_mesh / 4) << m.name;
    EXPECT_GT(tally.misses, per_mesh / 20) << m.name;
  }
}

// Ends beside the crossing: a ray aimed into a triangle of a game mesh
// (placed by the identity or an axis swap, which double applies without
// rounding), its segment ending or starting at
// the float nearest the exact s of its nearest hit and at the floats one
// and two steps to either side, so the end lies within a few parts in 2^24
// of the crossing, or on it; and rays whose crossing lies at s = 1 exactly
// (a face at z = 0, the origin at height h, the direction's z = -h),
// ending at 1 and one step to either side. The library decides such ends
// by the double s where it is certain by a margin of 2^-39 of it, else by
// the exact side test: both are checked here.
TEST(ColdetOracle, SegmentEndsBesideTheCrossing) {
  std::vector<Mesh>& g = game();
  ASSERT_FALSE(g.empty());
  Rng rng(71);
  const int per_mesh = 20 * scale();
  Tally tally;
  for (Mesh& m : g) {
    for (int n = 0; n < per_mesh; n++) {
      float gm[16];
      if (n % 2) exact_placement(rng, 200.0f, gm);
      else for (int k = 0; k < 16; k++) gm[k] = kIdentity[k];
      World w = placed(m.tris, gm);
      m.model->setTransform(gm);
      const T3& t = w.tri[rng.next() % w.tri.size()];
      float a = rng.uniform(0.05f, 0.9f), b = rng.uniform(0.05f, 0.9f);
      if (a + b > 0.95f) {
        a = 0.95f - a;
        b = 0.95f - b;
      }
      float o[3], d[3];
      float R = m.radius * rng.uniform(1.5f, 3.0f);
      for (int c = 0; c < 3; c++) {
        double p0 = CGAL::to_double(t[0][c]), p1 = CGAL::to_double(t[1][c]);
        double p2 = CGAL::to_double(t[2][c]);
        float target = (float)(p0 + a * (p1 - p0) + b * (p2 - p0));
        o[c] = target + rng.uniform(-R, R);
        d[c] = (target - o[c]) * rng.uniform(0.25f, 4.0f);
      }
      std::vector<double> hits = ray_hits(w, o, d, 0.0f, kFar);
      if (hits.empty()) continue;
      double best = 1e300;
      for (double h : hits) best = std::fmin(best, std::fabs(h));
      float e = (float)best;
      for (int step = -2; step <= 2; step++) {
        float end = e;
        for (int k = 0; k < std::abs(step); k++) end = std::nextafter(end, step < 0 ? 0.0f : kFar);
        std::string what = m.name + " #" + std::to_string(n) + " end step " + std::to_string(step);
        check_ray(m.model.get(), w, o, d, 0.0f, end, what + " (segmax)", &tally);
        check_ray(m.model.get(), w, o, d, end, kFar, what + " (segmin)", &tally);
      }
    }
  }
  // The crossing at s = 1 exactly: a face at z = 0, the direction at a
  // slant in x and y.
  const float kHeights[] = {1.0f, 0.375f, 96.0f, 0x1p-20f, 0x1p+40f};
  for (float h : kHeights) {
    Tris face = {-4 * h, -4 * h, 0, 4 * h, -4 * h, 0, 0, 4 * h, 0};
    Model model(shells::make_model(face));
    World w = placed(face, kIdentity);
    for (int n = 0; n < 8; n++) {
      float o[3] = {rng.uniform(-h, h), rng.uniform(-h, h), h};
      float d[3] = {rng.uniform(-h, h) * 0.5f, rng.uniform(-h, h) * 0.5f, -h};
      const float ends[] = {std::nextafter(1.0f, 0.0f), 1.0f, std::nextafter(1.0f, 2.0f)};
      for (float end : ends) {
        std::string what = "s = 1, h " + show(&h, 1) + " #" + std::to_string(n) + " end " +
                           show(&end, 1);
        check_ray(model.get(), w, o, d, 0.0f, end, what + " (segmax)", &tally);
        check_ray(model.get(), w, o, d, end, kFar, what + " (segmin)", &tally);
      }
    }
  }
  EXPECT_EQ(tally.wrong, 0);
  EXPECT_GT(tally.hits, 0);
  EXPECT_GT(tally.misses, 0);
}

// Rays exactly through the shared edges and corners of a closed box, and
// rays running along its faces, at three scales. Through an edge or corner
// from outside, a ray must always hit.
TEST(ColdetOracle, RaysThroughSharedEdgesAndAlongFaces) {
  const float kUnits[] = {1.0f, std::ldexp(1.0f, 60), std::ldexp(1.0f, -60)};
  Rng rng(53);
  const int per_unit = 200 * scale();
  for (float unit : kUnits) {
    Tris box = integer_box(unit);
    Model model(shells::make_model(box));
    Tally tally;
    int through = 0;
    for (int n = 0; n < per_unit; n++) {
      float gm[16];
      exact_placement(rng, 0.0f, gm);
      for (int c = 0; c < 3; c++) gm[12 + c] = std::round(rng.uniform(-8, 8)) * unit;
      World w = placed(box, gm);
      model->setTransform(gm);
      // A point of the box's surface grid (every 2 units): a corner, an
      // edge midpoint, or a point where four triangles meet.
      float target[3], o[3], d[3];
      int face = rng.next() % 3;
      for (int c = 0; c < 3; c++)
        target[c] = (c == face ? ((rng.next() & 1) ? 8.0f : -8.0f)
                               : 2.0f * (float)((int)(rng.next() % 9) - 4)) * unit;
      float moved[3];
      for (int c = 0; c < 3; c++)
        moved[c] = target[0] * gm[c] + target[1] * gm[4 + c] + target[2] * gm[8 + c] + gm[12 + c];
      bool along = n % 4 == 3;
      // Every eighth starts thousands of sizes away, where the origin, not
      // the box, sets the rounding bounds of the ray's edge tests.
      float reach = n % 8 == 5 ? 4096.0f : 1.0f;
      for (int c = 0; c < 3; c++)
        o[c] = moved[c] + std::round(rng.uniform(-40, 40)) * reach * unit;
      if (along) {
        // Start in the face's plane (in world terms) and run along it.
        int wf = 0;
        for (int c = 0; c < 3; c++)
          if (gm[4 * face + c] != 0) wf = c;
        o[wf] = moved[wf];
        // Every other one runs beside the face, just outside the box.
        if (rng.next() & 1) o[wf] += (moved[wf] > gm[12 + wf] ? 2.0f : -2.0f) * unit;
        for (int c = 0; c < 3; c++) d[c] = c == wf ? 0.0f : moved[c] - o[c];
        if (d[0] == 0 && d[1] == 0 && d[2] == 0) d[(wf + 1) % 3] = unit;
      } else {
        for (int c = 0; c < 3; c++) d[c] = moved[c] - o[c];
        if (d[0] == 0 && d[1] == 0 && d[2] == 0) continue;
      }
      float segmax = (rng.next() % 3 == 0) ? 1.0f : kFar;
      std::string what = "unit " + show(&unit, 1) + " #" + std::to_string(n);
      int before = tally.hits;
      check_ray(model.get(), w, o, d, 0.0f, segmax, what, &tally);
      // From outside towards a surface point, the segment reaching it: a hit.
      bool outside = std::fabs((o[0] - gm[12]) / unit) > 8 || std::fabs((o[1] - gm[13]) / unit) > 8 ||
                     std::fabs((o[2] - gm[14]) / unit) > 8;
      if (!along && outside) {
        through++;
        EXPECT_EQ(tally.hits, before + 2) << what << " slipped through";
      }
    }
    EXPECT_EQ(tally.wrong, 0) << unit;
    EXPECT_GT(through, per_unit / 4) << unit;
    EXPECT_GT(tally.misses, per_unit / 40) << unit;
  }
}

// Rays that start on a face of a closed box and run in the face's plane,
// and segments lying on a face: they touch the mesh from their start, so
// they hit there (s = 0), whatever they meet further on. Off-grid starts
// and directions, at three scales, the box placed by exact placements.
TEST(ColdetOracle, RaysStartingOnAFaceRunInItsPlane) {
  const float kUnits[] = {1.0f, std::ldexp(1.0f, 60), std::ldexp(1.0f, -60)};
  Rng rng(59);
  const int per_unit = 100 * scale();
  for (float unit : kUnits) {
    Tris box = integer_box(unit);
    Model model(shells::make_model(box));
    Tally tally;
    for (int n = 0; n < per_unit; n++) {
      float gm[16];
      exact_placement(rng, 0.0f, gm);
      for (int c = 0; c < 3; c++) gm[12 + c] = std::round(rng.uniform(-8, 8)) * unit;
      World w = placed(box, gm);
      model->setTransform(gm);
      int face = rng.next() % 3;
      float start[3], dir[3];
      for (int c = 0; c < 3; c++) {
        start[c] = (c == face ? ((rng.next() & 1) ? 8.0f : -8.0f)
                              : std::ldexp(std::round(rng.uniform(-7.9f, 7.9f) * 4096), -12)) * unit;
        dir[c] = c == face ? 0.0f : rng.uniform(-1, 1) * unit;
      }
      float o[3], d[3];
      for (int c = 0; c < 3; c++) {
        o[c] = start[0] * gm[c] + start[1] * gm[4 + c] + start[2] * gm[8 + c] + gm[12 + c];
        d[c] = dir[0] * gm[c] + dir[1] * gm[4 + c] + dir[2] * gm[8 + c];
      }
      float segmax;
      switch (rng.next() % 3) {
        case 0: segmax = kFar; break;
        case 1: segmax = rng.uniform(0.01f, 1.0f); break;  // lies on the face
        default: segmax = -rng.uniform(0.01f, 20.0f); break;
      }
      std::string what = "on a face, unit " + show(&unit, 1) + " #" + std::to_string(n);
      int before = tally.hits;
      check_ray(model.get(), w, o, d, 0.0f, segmax, what, &tally);
      EXPECT_EQ(tally.hits, before + 2) << what << ": starts on the mesh, must hit";
      float p[3];
      if (model->rayCollision(o, d, true, 0.0f, segmax) && model->getCollisionPoint(p, false)) {
        for (int c = 0; c < 3; c++) EXPECT_EQ(p[c], o[c]) << what << ": the hit is the start";
      }
    }
    EXPECT_EQ(tally.wrong, 0) << unit;
  }
}

// A mesh out at the end of float's range (its coordinates from 1.7e38 to
// 3.3e38), rays from beside it: the boxes around it must not overflow.
TEST(ColdetOracle, RaysAtTheEndOfFloatRange) {
  const float kCentres[] = {1.0e38f, 2.0e38f, 3.0e38f, -3.0e38f};
  Rng rng(61);
  const int per_centre = 50 * scale();
  for (float centre : kCentres) {
    Tris t = shells::icosphere(1, 1.0f, 0.25f);
    for (size_t i = 0; i < t.size(); i++) t[i] = t[i] * std::ldexp(1.0f, 122) + (i % 3 == 0 ? centre : 0.0f);
    Model model(shells::make_model(t));
    World w = placed(t, kIdentity);
    model->setTransform(kIdentity);
    Tally tally;
    for (int n = 0; n < per_centre; n++) {
      const T3& tri = w.tri[rng.next() % w.tri.size()];
      float target[3], o[3], d[3];
      for (int c = 0; c < 3; c++) {
        double a = CGAL::to_double(tri[0][c]), b = CGAL::to_double(tri[1][c]);
        target[c] = (float)(a + rng.uniform(0, 1) * (b - a));
        o[c] = target[c] + rng.uniform(-2, 2) * std::ldexp(1.0f, 122);
        if (!std::isfinite(o[c])) o[c] = target[c];
        d[c] = target[c] - o[c];
      }
      if (d[0] == 0 && d[1] == 0 && d[2] == 0) continue;
      float segmax = (n % 2) ? kFar : 1.0f;
      check_ray(model.get(), w, o, d, 0.0f, segmax, "centre " + show(&centre, 1) + " #" +
                std::to_string(n), &tally);
    }
    EXPECT_EQ(tally.wrong, 0) << centre;
    EXPECT_GT(tally.hits, per_centre / 4) << centre;
  }
}

// One triangle, one ray: the cases that once went wrong, each checked
// against the reference like every other ray.
struct RayRow {
  const char* what;
  float tri[9];
  float o[3], d[3];
  float segmin, segmax;
};

const float kInf = INFINITY;

const RayRow kRayRows[] = {
    // An origin 2^117 away, a sideways component of one subnormal step: the
    // crossing lies 1 % of the triangle's size inside an edge.
    {"far origin, subnormal sideways step, a hit",
     {0x1.8eb2d2p-33f, -0x1.60b752p-32f, -0x1.2c4518p-35f, 0x1.23d414p-41f, 0x1.8a54ccp-33f,
      -0x1.b839d4p-36f, -0x1.8e48cep-35f, 0x1.a9c7fep-33f, 0x1.f42ce2p-36f},
     {0x1.531beap-35f, 0x1.670a34p-32f, -0x1p+117f},
     {0x0p+0f, -0x1p-149f, 0x1.d1a458p-1f},
     0.0f,
     3.4e38f},
    {"far origin, subnormal sideways step, a hit, the segment just reaching",
     {0x1.8eb2d2p-33f, -0x1.60b752p-32f, -0x1.2c4518p-35f, 0x1.23d414p-41f, 0x1.8a54ccp-33f,
      -0x1.b839d4p-36f, -0x1.8e48cep-35f, 0x1.a9c7fep-33f, 0x1.f42ce2p-36f},
     {0x1.531beap-35f, 0x1.670a34p-32f, -0x1p+117f},
     {0x0p+0f, -0x1p-149f, 0x1.d1a458p-1f},
     0.0f,
     0x1.197c96p+117f},
    // An origin 2^101 away, a sideways component of 2^-138: the crossing
    // lies outside an edge by a quarter of the triangle.
    {"far origin, tiny sideways step, a miss",
     {-0x1.8a69e6p-58f, -0x1.d63394p-51f, -0x1.38660cp-51f, -0x1.c8baep-54f, 0x1.aeacf6p-51f,
      0x1.520f16p-51f, -0x1.d6263p-51f, -0x1.86d3a6p-51f, -0x1.0ea5f8p-51f},
     {0x1.933598p-38f, 0x1p+101f, -0x1.74eb1ap-52f},
     {-0x1.70ep-138f, -0x1.d44d8ep+0f, -0x0p+0f},
     0.0f,
     3.4e38f},
    // The hit at s = 2^140, beyond float's range: 3.4e38 as an end reaches it.
    {"hit beyond float's range, end 3.4e38",
     {-1, -1, 0, 3, -1, 0, -1, 3, 0}, {0, 0, 1}, {0, 0, -0x1p-140f}, 0.0f, 3.4e38f},
    {"hit beyond float's range, end FLT_MAX",
     {-1, -1, 0, 3, -1, 0, -1, 3, 0}, {0, 0, 1}, {0, 0, -0x1p-140f}, 0.0f, FLT_MAX},
    {"hit beyond float's range, end infinity",
     {-1, -1, 0, 3, -1, 0, -1, 3, 0}, {0, 0, 1}, {0, 0, -0x1p-140f}, 0.0f, kInf},
    {"hit beyond float's range, backwards, end -3.4e38",
     {-1, -1, 0, 3, -1, 0, -1, 3, 0}, {0, 0, 1}, {0, 0, 0x1p-140f}, -3.4e38f, 0.0f},
    {"hit beyond float's range, end 1e38 falls short",
     {-1, -1, 0, 3, -1, 0, -1, 3, 0}, {0, 0, 1}, {0, 0, -0x1p-140f}, 0.0f, 1e38f},
    {"origin 2^100 up, direction 2^-28 down",
     {-1, -1, 0, 3, -1, 0, -1, 3, 0}, {0, 0, 0x1p100f}, {0, 0, -0x1p-28f}, 0.0f, 3.4e38f},
    {"a NaN end",
     {-1, -1, 0, 3, -1, 0, -1, 3, 0}, {0, 0, 1}, {0, 0, -1}, 0.0f, NAN},
    // A ray 2^-93 long next to coordinates near 16: the hit is at s = 1,
    // the point (0, 0, 0), not the origin.
    {"a tiny ray next to the triangle",
     {-0x1.26p+4f, -0x1.bcp+3f, -0x1.48p+2f, 0x1.14p+3f, 0x1.848p+6f, -0x1.24p+3f, 0x1.5ap+4f,
      -0x1.bcp+3f, 0x1.3cp+3f},
     {0x1p-93f, 0x1p-93f, 0},
     {-0x1p-93f, -0x1p-93f, 0},
     0.0f,
     3.4e38f},
    {"a subnormal ray next to the triangle",
     {-0x1.26p+4f, -0x1.bcp+3f, -0x1.48p+2f, 0x1.14p+3f, 0x1.848p+6f, -0x1.24p+3f, 0x1.5ap+4f,
      -0x1.bcp+3f, 0x1.3cp+3f},
     {0x1p-140f, 0x1p-140f, 0},
     {-0x1p-142f, -0x1p-142f, 0},
     0.0f,
     3.4e38f},
};

TEST(ColdetOracle, RayRowsThatOnceWentWrong) {
  for (const RayRow& r : kRayRows) {
    Tris t(r.tri, r.tri + 9);
    Model model(shells::make_model(t));
    World w = placed(t, kIdentity);
    Tally tally;
    check_ray(model.get(), w, r.o, r.d, r.segmin, r.segmax, r.what, &tally);
    EXPECT_EQ(tally.wrong, 0) << r.what;
  }
}

// The same ends spelled every way: 3.4e38 and beyond, infinity, their
// negatives and NaN, as segmin or segmax, on a hit far beyond float's range.
TEST(ColdetOracle, SegmentEndsAtAndBeyondFloatRange) {
  const float kEnds[] = {3.4e38f, FLT_MAX, kInf, 3e38f, 1e38f, 0.0f, -3.4e38f, -FLT_MAX, -kInf, NAN};
  const float kZ[] = {1.0f, 0x1p20f, 0x1p100f};
  const int kSteps[] = {-28, -100, -126, -140, -149};
  Tris t = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
  Model model(shells::make_model(t));
  Tally tally;
  for (float z : kZ)
    for (int step : kSteps)
      for (float sign : {-1.0f, 1.0f}) {
        float gm[16];
        for (int k = 0; k < 16; k++) gm[k] = kIdentity[k];
        // The triangle up or down the z axis (an exact placement): the
        // origin looks at it along +z or -z.
        gm[10] = sign;
        World w = placed(t, gm);
        model->setTransform(gm);
        float o[3] = {0.25f, 0.5f, z * sign * -1}, d[3] = {0, 0, std::ldexp(sign, step)};
        for (float a : kEnds)
          for (float b : kEnds) {
            std::string what = "z " + show(&z, 1) + ", step 2^" + std::to_string(step) + ", sign " +
                               show(&sign, 1) + ", ends " + show(&a, 1) + " " + show(&b, 1);
            check_ray(model.get(), w, o, d, a, b, what, &tally);
          }
      }
  EXPECT_EQ(tally.wrong, 0);
  EXPECT_GT(tally.hits, 100);
  EXPECT_GT(tally.misses, 100);
}

// Origins 2^95 to 2^120 away along an axis, directions whose sideways
// components are a few subnormal or tiny steps (or zero), at triangles
// small enough that those steps carry the ray across them: about half hit.
TEST(ColdetOracle, FarOriginsWithTinySidewaysSteps) {
  Rng rng(71);
  const int cases = 3000 * scale();
  Tally tally;
  for (int n = 0; n < cases; n++) {
    int far = 95 + (int)(rng.next() % 26);
    int sideways = -149 + (int)(rng.next() % 20);  // the sideways step
    // The step times the distance: where the ray is sideways at the
    // triangle, so the triangle's size.
    int size = far + sideways;
    Tris t(9);
    for (float& x : t) x = std::ldexp(rng.uniform(-1, 1), size);
    // Aimed at a point of the triangle's plane with weights from -0.05 to
    // 1.05: inside, on the rim or just beside it.
    double w1 = rng.uniform(-0.05f, 1.0f), w2 = rng.uniform(-0.05f, 1.0f - (float)w1);
    double w0 = 1 - w1 - w2, target[3];
    for (int c = 0; c < 3; c++) target[c] = w0 * t[c] + w1 * t[3 + c] + w2 * t[6 + c];
    float o[3], d[3];
    o[2] = -std::ldexp(1.0f, far) * rng.uniform(0.5f, 1.0f);
    d[2] = rng.uniform(0.5f, 2.0f);
    double s_at = (target[2] - o[2]) / d[2];
    for (int c = 0; c < 2; c++) {
      int k = (int)(rng.next() % 7) - 3;  // a few steps either way, or none
      d[c] = std::ldexp((float)k, sideways);
      o[c] = (float)(target[c] - s_at * d[c]);
    }
    float gm[16];
    exact_placement(rng, 0.0f, gm);
    // Carry the ray along with the placement (its translation is zero).
    float ow[3], dw[3];
    for (int c = 0; c < 3; c++) {
      ow[c] = o[0] * gm[c] + o[1] * gm[4 + c] + o[2] * gm[8 + c];
      dw[c] = d[0] * gm[c] + d[1] * gm[4 + c] + d[2] * gm[8 + c];
    }
    // Every other one looks back along the segment, the direction turned.
    float segmax = 3.4e38f;
    if (rng.next() % 2) {
      for (float& x : dw) x = -x;
      segmax = -3.4e38f;
    }
    Model model(shells::make_model(t));
    World w = placed(t, gm);
    model->setTransform(gm);
    check_ray(model.get(), w, ow, dw, 0.0f, segmax, "far " + std::to_string(far) + " #" +
              std::to_string(n), &tally);
  }
  EXPECT_EQ(tally.wrong, 0);
  EXPECT_GT(tally.hits, cases / 5);
  EXPECT_GT(tally.misses, cases / 5);
}

// Rays far shorter than the triangle's coordinates, through a point of it
// at the origin of the coordinates (so the ray's own tiny numbers are
// floats): the hit point must be the crossing, not the ray's start.
TEST(ColdetOracle, RaysTinyNextToTheTriangle) {
  Rng rng(73);
  const int cases = 1000 * scale();
  Tally tally;
  for (int n = 0; n < cases; n++) {
    // A triangle on a grid of eighths, shifted so a point of it with
    // weights in eighths (or a point just beside it) sits at 0.
    float v[9];
    for (float& x : v) x = std::round(rng.uniform(-32, 32));
    int w0 = 1 + (int)(rng.next() % 6), w1 = 1 + (int)(rng.next() % (7 - w0)), w2 = 8 - w0 - w1;
    float at[3];
    for (int c = 0; c < 3; c++) at[c] = (w0 * v[c] + w1 * v[3 + c] + w2 * v[6 + c]) / 8.0f;
    if (n % 5 == 0) at[rng.next() % 3] += 0.125f;  // the plane passes beside 0
    Tris t(9);
    for (int k = 0; k < 9; k++) t[k] = v[k] - at[k % 3];
    int tiny = -140 + (int)(rng.next() % 80);
    float o[3], d[3];
    int scale_d = (int)(rng.next() % 5) - 2;
    for (int c = 0; c < 3; c++) {
      o[c] = std::ldexp(std::round(rng.uniform(-8, 8)), tiny);
      d[c] = -std::ldexp(o[c], scale_d);
    }
    if (d[0] == 0 && d[1] == 0 && d[2] == 0) continue;
    float gm[16];
    exact_placement(rng, 0.0f, gm);
    float ow[3], dw[3];
    for (int c = 0; c < 3; c++) {
      ow[c] = o[0] * gm[c] + o[1] * gm[4 + c] + o[2] * gm[8 + c];
      dw[c] = d[0] * gm[c] + d[1] * gm[4 + c] + d[2] * gm[8 + c];
    }
    Model model(shells::make_model(t));
    World w = placed(t, gm);
    model->setTransform(gm);
    float segmax = (n % 3 == 0) ? 1.0f : 3.4e38f;
    check_ray(model.get(), w, ow, dw, 0.0f, segmax, "tiny 2^" + std::to_string(tiny) + " #" +
              std::to_string(n), &tally);
  }
  EXPECT_EQ(tally.wrong, 0);
  EXPECT_GT(tally.hits, cases / 4);
}

// ---- general rotations, carried over as the header says ---------------------

// The placement's way back and the carrying over, written out from the
// header's rule: each operation in double, left to right (the test is
// built without fused products on x86-64).
struct Back {
  double I[3][3], t[3], L[3][3];
};

Back way_back(const float* m) {
  Back b;
  double(*L)[3] = b.L;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) L[c][r] = m[4 * r + c];
  for (int c = 0; c < 3; c++) b.t[c] = m[12 + c];
  double det = L[0][0] * (L[1][1] * L[2][2] - L[1][2] * L[2][1]) -
               L[0][1] * (L[1][0] * L[2][2] - L[1][2] * L[2][0]) +
               L[0][2] * (L[1][0] * L[2][1] - L[1][1] * L[2][0]);
  double k = 1.0 / det;
  double(*I)[3] = b.I;
  I[0][0] = (L[1][1] * L[2][2] - L[1][2] * L[2][1]) * k;
  I[0][1] = (L[0][2] * L[2][1] - L[0][1] * L[2][2]) * k;
  I[0][2] = (L[0][1] * L[1][2] - L[0][2] * L[1][1]) * k;
  I[1][0] = (L[1][2] * L[2][0] - L[1][0] * L[2][2]) * k;
  I[1][1] = (L[0][0] * L[2][2] - L[0][2] * L[2][0]) * k;
  I[1][2] = (L[0][2] * L[1][0] - L[0][0] * L[1][2]) * k;
  I[2][0] = (L[1][0] * L[2][1] - L[1][1] * L[2][0]) * k;
  I[2][1] = (L[0][1] * L[2][0] - L[0][0] * L[2][1]) * k;
  I[2][2] = (L[0][0] * L[1][1] - L[0][1] * L[1][0]) * k;
  return b;
}

// The model-space triangles as exact points (a mesh under the identity).
World model_world(const Tris& t) { return placed(t, kIdentity); }

// Mesh b's triangles carried into a's model space as the header says.
World carried(const Tris& tb, const Back& a, const Back& b) {
  double R[3][3], T[3];
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++)
      R[i][j] = a.I[i][0] * b.L[0][j] + a.I[i][1] * b.L[1][j] + a.I[i][2] * b.L[2][j];
    T[i] = a.I[i][0] * (b.t[0] - a.t[0]) + a.I[i][1] * (b.t[1] - a.t[1]) +
           a.I[i][2] * (b.t[2] - a.t[2]);
  }
  World w;
  for (size_t i = 0; i + 9 <= tb.size(); i += 9) {
    P3 p[3];
    for (int k = 0; k < 3; k++) {
      const float* q = &tb[i + 3 * k];
      double x[3];
      for (int r = 0; r < 3; r++) x[r] = R[r][0] * q[0] + R[r][1] * q[1] + R[r][2] * q[2] + T[r];
      p[k] = P3(x[0], x[1], x[2]);
    }
    if (CGAL::collinear(p[0], p[1], p[2])) continue;
    w.tri.push_back(T3(p[0], p[1], p[2]));
    w.box.push_back(w.tri.back().bbox());
  }
  return w;
}

// The game's meshes under general rotations, pairs placed to touch or
// nearly (a point of b moved onto a point of a, in float), and rays at
// corners and edges: the answers must be the exact ones for the numbers
// the header's rule makes.
TEST(ColdetOracle, GeneralRotationsCarriedOverByTheRule) {
  std::vector<Mesh>& g = game();
  ASSERT_FALSE(g.empty());
  Rng rng(79);
  const int per_mesh = 30 * scale();
  Tally pairs, rays;
  for (size_t i = 0; i < g.size(); i++)
    for (int n = 0; n < per_mesh; n++) {
      Mesh& a = g[i];
      Mesh& b = g[(i + 1 + n) % g.size()];
      float ga[16], gb[16];
      random_placement(rng, 100.0f, ga);
      random_placement(rng, 0.0f, gb);
      // A point of b onto a point of a (both rounded in float).
      const float* va = &a.tris[3 * (rng.next() % (a.tris.size() / 3))];
      const float* vb = &b.tris[3 * (rng.next() % (b.tris.size() / 3))];
      for (int c = 0; c < 3; c++) {
        float wa = va[0] * ga[c] + va[1] * ga[4 + c] + va[2] * ga[8 + c] + ga[12 + c];
        float wb = vb[0] * gb[c] + vb[1] * gb[4 + c] + vb[2] * gb[8 + c];
        gb[12 + c] = wa - wb;
      }
      Back ba = way_back(ga), bb = way_back(gb);
      World wa = model_world(a.tris), wb = carried(b.tris, ba, bb);
      bool truth = meshes_meet(wa, wb);
      b.model->setTransform(gb);
      a.model->setTransform(ga);  // after b's: a and b may be one model
      bool got = a.model.get() == b.model.get() ? a.model->collision(b.model.get(), -1, 0, gb)
                                                 : a.model->collision(b.model.get());
      if (got != truth) {
        pairs.wrong++;
        ADD_FAILURE() << a.name << " vs " << b.name << " #" << n << ": library " << got
                      << ", exact " << truth;
      } else {
        (truth ? pairs.hits : pairs.misses)++;
      }
      // A ray from the world at a corner or edge point of a, carried over.
      a.model->setTransform(ga);
      const T3& t = wa.tri[rng.next() % wa.tri.size()];
      float target[3], o[3], d[3];
      aim_at_edge(rng, t, n % 2 != 0, target);
      float tw[3];
      for (int c = 0; c < 3; c++)
        tw[c] = target[0] * ga[c] + target[1] * ga[4 + c] + target[2] * ga[8 + c] + ga[12 + c];
      float R = a.radius * std::pow(10.0f, rng.uniform(-1, 1.3f));
      for (int c = 0; c < 3; c++) {
        o[c] = tw[c] + rng.uniform(-R, R);
        d[c] = tw[c] - o[c];
      }
      float segmax = (n % 3 == 0) ? 1.0f : kFar;
      double om[3], dm[3], w[3];
      for (int c = 0; c < 3; c++) w[c] = o[c] - ba.t[c];
      for (int r = 0; r < 3; r++) {
        om[r] = ba.I[r][0] * w[0] + ba.I[r][1] * w[1] + ba.I[r][2] * w[2];
        dm[r] = ba.I[r][0] * d[0] + ba.I[r][1] * d[1] + ba.I[r][2] * d[2];
      }
      std::vector<double> hits = ray_hits(wa, om, dm, 0.0f, segmax);
      for (bool closest : {false, true}) {
        bool hit = a.model->rayCollision(o, d, closest, 0.0f, segmax);
        if (hit != !hits.empty()) {
          rays.wrong++;
          ADD_FAILURE() << a.name << " ray #" << n << (closest ? " (nearest)" : " (first)")
                        << ": library " << hit << ", exact " << !hits.empty();
          continue;
        }
        (hit ? rays.hits : rays.misses)++;
        if (!hit || !closest) continue;
        // The model-space point: o + s*d in double, s within 2^-40 of the
        // nearest hit's.
        double best = 1e300;
        for (double s : hits) best = std::fmin(best, std::fabs(s));
        float p[3];
        ASSERT_TRUE(a.model->getCollisionPoint(p, true));
        for (int c = 0; c < 3; c++) {
          double x = om[c] + best * dm[c], sd = std::fabs(best * dm[c]);
          EXPECT_NEAR(p[c], x, std::ldexp(std::fabs(x), -24) + 0x1p-37 * sd +
                                   0x1p-51 * (std::fabs(om[c]) + sd) + 0x1p-149)
              << a.name << " ray #" << n;
        }
      }
    }
  EXPECT_EQ(pairs.wrong, 0);
  EXPECT_EQ(rays.wrong, 0);
  EXPECT_GT(pairs.hits, per_mesh);
  EXPECT_GT(rays.hits, per_mesh);
  EXPECT_GT(rays.misses, per_mesh / 4);
}

// A contact at a subnormal coordinate: the point handed out lies within
// the header's bound of it (2^-37 of the largest coordinate), here a
// vertex of b at z = 2^-148 touching a's face from one side.
TEST(ColdetOracle, PairPointAtASubnormalOffset) {
  Tris a = {-5, -9, -1, -5, -5, -1, -5, -7, 2};
  Tris b = {-5, -7, 0, -6, -7, 0, -6, -6, 1};
  Model ma(shells::make_model(a)), mb(shells::make_model(b));
  float gb[16];
  for (int k = 0; k < 16; k++) gb[k] = kIdentity[k];
  gb[14] = 0x1p-148f;
  Tally tally;
  check_pair(ma.get(), a, kIdentity, mb.get(), b, gb, "subnormal offset", &tally);
  check_pair(mb.get(), b, gb, ma.get(), a, kIdentity, "subnormal offset, swapped", &tally);
  EXPECT_EQ(tally.hits, 2);
  float p[3];
  ASSERT_TRUE(ma->collision(mb.get()));
  ASSERT_TRUE(ma->getCollisionPoint(p, false));
  const double want[3] = {-5, -7, 0x1p-148};
  for (int c = 0; c < 3; c++) EXPECT_NEAR(p[c], want[c], 0x1p-37 * 9) << c;
}

// ---- the orientation signs outside double's normal range --------------------

// det(a - d, b - d, c - d) and (b - a) x (c - a) in exact arithmetic.
int exact_orient3d(const double* a, const double* b, const double* c, const double* d) {
  FT m[3][3];
  const double* p[3] = {a, b, c};
  for (int r = 0; r < 3; r++)
    for (int k = 0; k < 3; k++) m[r][k] = FT(p[r][k]) - FT(d[k]);
  FT det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  return CGAL::sign(det);
}

int exact_orient2d(const double* a, const double* b, const double* c) {
  FT det = (FT(b[0]) - FT(a[0])) * (FT(c[1]) - FT(a[1])) - (FT(b[1]) - FT(a[1])) * (FT(c[0]) - FT(a[0]));
  return CGAL::sign(det);
}

// Four points on one plane (small whole numbers, d a whole combination of
// a, b, c), scaled by 2^e, then d nudged by a step or two far below the
// grid (or not at all): the signs are decided by the last bits, where the
// products of the scaled numbers leave double's normal range.
TEST(ColdetOracle, OrientationSignsAtExtremeScales) {
  const int kExponents[] = {-1060, -1000, -700, -340, 0, 340, 700, 1000};
  Rng rng(67);
  const int per_scale = 300 * scale();
  for (int e : kExponents) {
    int wrong = 0, nonzero = 0;
    for (int n = 0; n < per_scale; n++) {
      double a[3], b[3], c[3], d[3];
      int u = (int)(rng.next() % 9) - 4, v = (int)(rng.next() % 9) - 4;
      for (int k = 0; k < 3; k++) {
        a[k] = std::round(rng.uniform(-16, 16));
        b[k] = std::round(rng.uniform(-16, 16));
        c[k] = std::round(rng.uniform(-16, 16));
        d[k] = a[k] + u * (b[k] - a[k]) + v * (c[k] - a[k]);
      }
      for (double* p : {a, b, c, d})
        for (int k = 0; k < 3; k++) p[k] = std::ldexp(p[k], e);
      // The nudge, 2^-30 of the grid step, keeps every number within the
      // range the header promises (a zero nudged by one subnormal step
      // would not be).
      int nudge = rng.next() % 3, steps = (int)(rng.next() % 5) - 2;
      d[nudge] += steps * std::ldexp(1.0, std::max(e - 30, -1074));
      int truth = exact_orient3d(a, b, c, d);
      nonzero += truth != 0;
      int got = coldet::orient3d(a, b, c, d);
      if (got != truth) {
        if (++wrong <= 5)
          ADD_FAILURE() << "orient3d at 2^" << e << " #" << n << ": library " << got << ", exact "
                        << truth;
      }
      int truth2 = exact_orient2d(a, b, d);
      int got2 = coldet::orient2d(a, b, d);
      if (got2 != truth2 && ++wrong <= 5)
        ADD_FAILURE() << "orient2d at 2^" << e << " #" << n << ": library " << got2 << ", exact "
                      << truth2;
    }
    EXPECT_EQ(wrong, 0) << "2^" << e;
    EXPECT_GT(nonzero, per_scale / 4) << "2^" << e;
  }
}

}  // namespace
