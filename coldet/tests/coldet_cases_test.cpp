// Small exact cases of the collision meshes: edges, segment ends, nearest
// hits, points in model and world space, a mesh against itself, and the
// inputs that must not upset a query.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <memory>
#include <vector>

#include "coldet.h"
#include "coldet_tri.h"
#include "shells.h"

using shells::Pose;
using shells::Tris;

// Every allocation of this program is counted, so a test can show that the
// queries themselves allocate nothing.
static long g_allocations = 0;
void* operator new(std::size_t n) {
  g_allocations++;
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
// GCC 12 takes the malloc/free pair here for a mismatch once it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

typedef std::unique_ptr<CollisionModel3D> Model;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kFar = 3.4e38f;

// The unit square 0..1 x 0..1 in the plane z = 0, split along its diagonal.
Tris unit_square(float z) {
  Tris t;
  float a[3] = {0, 0, z}, b[3] = {1, 0, z}, c[3] = {1, 1, z}, d[3] = {0, 1, z};
  shells::add_tri(t, a, b, c);
  shells::add_tri(t, a, c, d);
  return t;
}

// ---- rays against the square ------------------------------------------------

struct RayCase {
  const char* what;
  float origin[3];
  float dir[3];
  float segmin, segmax;
  bool hit;
  float point[3];  // expected world point on a hit
};

const RayCase kRayCases[] = {
    {"straight down through the middle", {0.25f, 0.5f, 1}, {0, 0, -1}, 0, kFar, true, {0.25f, 0.5f, 0}},
    {"along the shared diagonal edge", {0.5f, 0.5f, 1}, {0, 0, -1}, 0, kFar, true, {0.5f, 0.5f, 0}},
    {"grazing the outer edge x = 1", {1, 0.5f, 1}, {0, 0, -1}, 0, kFar, true, {1, 0.5f, 0}},
    {"on the corner", {1, 1, 1}, {0, 0, -1}, 0, kFar, true, {1, 1, 0}},
    {"just beside the outer edge", {1.001f, 0.5f, 1}, {0, 0, -1}, 0, kFar, false, {0, 0, 0}},
    {"from below, the back face", {0.25f, 0.5f, -3}, {0, 0, 1}, 0, kFar, true, {0.25f, 0.5f, 0}},
    {"pointing away", {0.25f, 0.5f, 1}, {0, 0, 1}, 0, kFar, false, {0, 0, 0}},
    {"segment ends just short", {0.25f, 0.5f, 1}, {0, 0, -1}, 0, 0.999f, false, {0, 0, 0}},
    {"segment ends exactly on it", {0.25f, 0.5f, 1}, {0, 0, -1}, 0, 1.0f, true, {0.25f, 0.5f, 0}},
    {"segment starts past it", {0.25f, 0.5f, 1}, {0, 0, -1}, 1.001f, 5, false, {0, 0, 0}},
    {"negative end reaches back", {0.25f, 0.5f, 1}, {0, 0, 1}, 0, -2, true, {0.25f, 0.5f, 0}},
    {"negative end stops short", {0.25f, 0.5f, 1}, {0, 0, 1}, 0, -0.5f, false, {0, 0, 0}},
    {"negative end never looks forward", {0.25f, 0.5f, 1}, {0, 0, -1}, 0, -5, false, {0, 0, 0}},
    {"long direction, short segment", {0.25f, 0.5f, 1}, {0, 0, -4}, 0, 0.25f, true, {0.25f, 0.5f, 0}},
    {"long direction, too short", {0.25f, 0.5f, 1}, {0, 0, -4}, 0, 0.24f, false, {0, 0, 0}},
    {"slanted", {-1, 0.5f, 2}, {1, 0, -1}, 0, kFar, true, {1, 0.5f, 0}},
    // In the plane, running beside the diagonal, so one triangle is met.
    {"in the plane, from outside", {-1, -0.5f, 0}, {1, 1, 0}, 0, kFar, true, {0, 0.5f, 0}},
    {"in the plane, from inside", {0.25f, 0.5f, 0}, {1, 1, 0}, 0, kFar, true, {0.25f, 0.5f, 0}},
    {"in the plane, looking back", {3, 2.5f, 0}, {1, 1, 0}, 0, -10, true, {1, 0.5f, 0}},
    {"in the plane, pointing away", {-1, -0.5f, 0}, {-1, -1, 0}, 0, kFar, false, {0, 0, 0}},
    {"in the plane, stops short", {-1, -0.5f, 0}, {1, 1, 0}, 0, 0.99f, false, {0, 0, 0}},
    {"in the plane, beside it", {-1, 1.5f, 0}, {1, 0, 0}, 0, kFar, false, {0, 0, 0}},
    {"parallel above", {-1, 0.5f, 0.5f}, {1, 0, 0}, 0, kFar, false, {0, 0, 0}},
    {"zero direction at the surface", {0.25f, 0.5f, 0}, {0, 0, 0}, 0, kFar, false, {0, 0, 0}},
};

TEST(ColdetRay, SquareCases) {
  Model m(shells::make_model(unit_square(0)));
  m->setTransform(kIdentity);
  for (const RayCase& c : kRayCases) {
    for (int closest = 0; closest < 2; closest++) {
      SCOPED_TRACE(c.what);
      float p[3] = {-9, -9, -9};
      ASSERT_EQ(m->rayCollision(c.origin, c.dir, closest != 0, c.segmin, c.segmax), c.hit);
      ASSERT_EQ(m->getCollisionPoint(p, false), c.hit);
      if (!c.hit) {
        EXPECT_EQ(p[0], -9.0f);  // untouched after a miss
        continue;
      }
      for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], c.point[k], 1e-6f);
    }
  }
}

// The same cases with the square placed somewhere else: origins and
// directions carried along with it must give the same answers.
TEST(ColdetRay, SquareCasesPlaced) {
  Model m(shells::make_model(unit_square(0)));
  Pose pose;
  shells::Rng rng(21);
  shells::random_rotation(rng, pose.v);
  pose.t[0] = 150; pose.t[1] = -40; pose.t[2] = 75;
  float g[16];
  shells::to_gl(pose, g);
  m->setTransform(g);
  for (const RayCase& c : kRayCases) {
    SCOPED_TRACE(c.what);
    // Edge and end cases sit right on the boundary; after the rotation's
    // rounding they may fall either way, so only the clear ones are checked.
    bool on_edge = c.origin[0] == 1 || c.origin[0] == 0.5f || c.segmax == 1.0f ||
                   c.origin[0] == 1.001f || c.dir[0] == 1;
    if (on_edge) continue;
    double o[3], d[3];
    shells::to_world(pose, c.origin, o);
    float zero[3] = {0, 0, 0};
    double z[3];
    shells::to_world(pose, zero, z);
    shells::to_world(pose, c.dir, d);
    float wo[3], wd[3];
    for (int k = 0; k < 3; k++) {
      wo[k] = (float)o[k];
      wd[k] = (float)(d[k] - z[k]);
    }
    ASSERT_EQ(m->rayCollision(wo, wd, true, c.segmin, c.segmax), c.hit);
    if (!c.hit) continue;
    float pm[3], pw[3];
    ASSERT_TRUE(m->getCollisionPoint(pm, true));
    ASSERT_TRUE(m->getCollisionPoint(pw, false));
    double expect_world[3];
    shells::to_world(pose, c.point, expect_world);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(pm[k], c.point[k], 1e-4f);
      EXPECT_NEAR(pw[k], expect_world[k], 1e-3f);
    }
  }
}

// ---- nearest of several hits ------------------------------------------------

struct NearestCase {
  const char* what;
  float origin_z;
  float dir_z;
  float segmax;
  float expect_z;  // the plane of the nearest hit
};

// Squares at z = 5, 0 and -2, the far one added first.
const NearestCase kNearestCases[] = {
    {"down from above", 8, -1, kFar, 5},
    {"down from between", 1, -1, kFar, 0},
    {"back against the direction", -1, 1, -10, -2},
    {"back from above, all behind", 9, 1, -100, 5},
    {"up from below", -7, 1, kFar, -2},
    {"long direction", 3, -0.25f, kFar, 0},
};

TEST(ColdetRay, ClosestPicksNearestHit) {
  Tris t = unit_square(-2);
  for (float z : {5.0f, 0.0f}) {
    Tris more = unit_square(z);
    t.insert(t.end(), more.begin(), more.end());
  }
  Model m(shells::make_model(t));
  m->setTransform(kIdentity);
  for (const NearestCase& c : kNearestCases) {
    SCOPED_TRACE(c.what);
    float o[3] = {0.3f, 0.6f, c.origin_z}, d[3] = {0, 0, c.dir_z};
    float p[3];
    ASSERT_TRUE(m->rayCollision(o, d, true, 0, c.segmax));
    ASSERT_TRUE(m->getCollisionPoint(p, false));
    EXPECT_FLOAT_EQ(p[2], c.expect_z);
    // Without the nearest-hit flag any of the planes on the segment will do.
    ASSERT_TRUE(m->rayCollision(o, d, false, 0, c.segmax));
    ASSERT_TRUE(m->getCollisionPoint(p, false));
    EXPECT_TRUE(p[2] == 5 || p[2] == 0 || p[2] == -2) << p[2];
    float s = (p[2] - c.origin_z) / c.dir_z;
    EXPECT_GE(s, std::fmin(0.0f, c.segmax));
    EXPECT_LE(s, std::fmax(0.0f, c.segmax));
  }
}

// A straight row of many small squares: the nearest of hundreds of hits,
// in both directions along the ray.
TEST(ColdetRay, ClosestAmongManyAlongTheRay) {
  Tris t;
  for (int i = 0; i < 300; i++) {
    Tris sq = unit_square((float)(i * 7 % 300));  // added out of order
    t.insert(t.end(), sq.begin(), sq.end());
  }
  Model m(shells::make_model(t));
  m->setTransform(kIdentity);
  float p[3];
  float o[3] = {0.5f, 0.25f, 120.5f};
  float up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  ASSERT_TRUE(m->rayCollision(o, up, true));
  ASSERT_TRUE(m->getCollisionPoint(p, false));
  EXPECT_FLOAT_EQ(p[2], 121.0f);
  ASSERT_TRUE(m->rayCollision(o, down, true));
  ASSERT_TRUE(m->getCollisionPoint(p, false));
  EXPECT_FLOAT_EQ(p[2], 120.0f);
  ASSERT_TRUE(m->rayCollision(o, up, true, 0, -1000));
  ASSERT_TRUE(m->getCollisionPoint(p, false));
  EXPECT_FLOAT_EQ(p[2], 120.0f);
}

// Endless segments through trees whose nodes have empty slots: a ray
// running forward on every axis, with nothing to stop it, must still
// pass the empty slots by. Rows of a few squares make nodes of two or
// three children; every way along the axes is tried, from beside the
// row (a miss) and from below one square (a hit).
TEST(ColdetRay, EndlessSegmentsPassEmptySlots) {
  const float inf = std::numeric_limits<float>::infinity();
  for (int n : {2, 3, 5, 6, 9}) {
    Tris t;
    for (int i = 0; i < n; i++) {
      Tris sq = unit_square(0);
      for (size_t k = 0; k < sq.size(); k += 3) sq[k] += 3.0f * i;  // along x
      t.insert(t.end(), sq.begin(), sq.end());
    }
    Model m(shells::make_model(t));
    m->setTransform(kIdentity);
    for (int signs = 0; signs < 8; signs++) {
      SCOPED_TRACE(testing::Message() << n << " squares, signs " << signs);
      float d[3];
      for (int c = 0; c < 3; c++) d[c] = (signs >> c & 1 ? -1.0f : 1.0f) * (0.5f + 0.25f * c);
      float away[3];
      for (int c = 0; c < 3; c++) away[c] = 50.0f * (d[c] > 0 ? 1 : -1);
      EXPECT_FALSE(m->rayCollision(away, d, true, 0, inf));
      EXPECT_FALSE(m->rayCollision(away, d, false, 0, inf));
      // Below (or above) the middle of the last square, running towards
      // its plane z = 0 almost straight.
      float o[3] = {3.0f * (n - 1) + 0.5f, 0.5f, d[2] > 0 ? -1.0f : 1.0f};
      float s[3] = {d[0] * 0.01f, d[1] * 0.01f, d[2]};
      float p[3];
      ASSERT_TRUE(m->rayCollision(o, s, true, 0, inf));
      ASSERT_TRUE(m->getCollisionPoint(p, true));
      EXPECT_NEAR(p[2], 0.0f, 1e-6f);
      EXPECT_TRUE(m->rayCollision(o, s, true, -inf, inf));
    }
  }
}

// Rays that move along one axis only, through a stack of four walls
// (x = 0.5, 0.625, 0.75, 0.875, each the unit square in y and z), with
// the origin just inside the walls' edge on the axes the ray does not
// move along. The boxes' tests must cover every s at which such a ray
// can reach a wall, however small its direction (the hit lies at s =
// 0.5 / 1e-28) or however far away it starts. The whole scene is tried
// again a thousand times smaller, where the mesh's reach stays below 1.
struct AxisRayCase {
  const char* what;
  float origin[3];
  float dir[3];
  float segmax;
  bool hit;
  float wall;  // the x of the wall hit
};

const AxisRayCase kAxisRayCases[] = {
    {"unit direction", {0, 0.999f, 0.5f}, {1, 0, 0}, kFar, true, 0.5f},
    {"direction 1e-20", {0, 0.999f, 0.5f}, {1e-20f, 0, 0}, kFar, true, 0.5f},
    {"direction 1e-28", {0, 0.999f, 0.5f}, {1e-28f, 0, 0}, kFar, true, 0.5f},
    {"direction 1e-30", {0, 0.999f, 0.5f}, {1e-30f, 0, 0}, kFar, true, 0.5f},
    {"direction 1e-33", {0, 0.999f, 0.5f}, {1e-33f, 0, 0}, kFar, true, 0.5f},
    {"direction 1e-28, near the corner", {0, 0.999f, 0.001f}, {1e-28f, 0, 0}, kFar, true, 0.5f},
    {"direction 1e-28, looking back", {0, 0.999f, 0.5f}, {-1e-28f, 0, 0}, -kFar, true, 0.5f},
    {"direction 1e-28 from beyond the walls", {2, 0.999f, 0.999f}, {-1e-28f, 0, 0}, kFar, true, 0.875f},
    {"direction 1e-28, just beside the walls", {0, 1.001f, 0.5f}, {1e-28f, 0, 0}, kFar, false, 0},
    {"from 1e29 away", {-1e29f, 0.999f, 0.5f}, {1, 0, 0}, kFar, true, 0.5f},
    {"from 1e25 away on the other side", {1e25f, 0.999f, 0.5f}, {-1, 0, 0}, kFar, true, 0.875f},
    {"from 1e29 away, just beside the walls", {-1e29f, 1.001f, 0.5f}, {1, 0, 0}, kFar, false, 0},
};

TEST(ColdetRay, AlongOneAxisFromNearAndFar) {
  for (float scale : {1.0f, 1e-3f}) {
    Tris t;
    for (float x : {0.5f, 0.625f, 0.75f, 0.875f}) {
      float a[3] = {x, 0, 0}, b[3] = {x, 1, 0}, c[3] = {x, 1, 1}, d[3] = {x, 0, 1};
      shells::add_tri(t, a, b, c);
      shells::add_tri(t, a, c, d);
    }
    for (float& v : t) v *= scale;
    Model m(shells::make_model(t));
    m->setTransform(kIdentity);
    for (const AxisRayCase& c : kAxisRayCases) {
      float o[3] = {c.origin[0] * scale, c.origin[1] * scale, c.origin[2] * scale};
      for (int closest = 0; closest < 2; closest++) {
        SCOPED_TRACE(testing::Message() << c.what << ", scale " << scale);
        bool hit = m->rayCollision(o, c.dir, closest != 0, 0, c.segmax);
        EXPECT_EQ(hit, c.hit);
        if (!hit || !c.hit) continue;
        float p[3];
        ASSERT_TRUE(m->getCollisionPoint(p, true));
        // From 1e29 away the point's x is lost to rounding; y and z are not.
        if (std::fabs(c.origin[0]) < 1e6f && closest) {
          if (scale == 1.0f) {
            EXPECT_EQ(p[0], c.wall);
          } else {
            EXPECT_FLOAT_EQ(p[0], c.wall * scale);
          }
        }
        EXPECT_EQ(p[1], o[1]);
        EXPECT_EQ(p[2], o[2]);
      }
    }
  }
}

// ---- single triangle pairs --------------------------------------------------

struct PairCase {
  const char* what;
  float a[9];
  float b[9];
  bool overlap;
};

// a is the triangle (0,0,0) (4,0,0) (0,4,0) in z = 0 in most cases.
const PairCase kPairCases[] = {
    {"b pierces a", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {1, 1, -1, 1, 1, 1, 2, 1, 1}, true},
    {"b's vertex touches a's face", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {1, 1, 0, 1, 1, 2, 2, 1, 2}, true},
    {"b's vertex just above a", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {1, 1, 0.001f, 1, 1, 2, 2, 1, 2}, false},
    {"b's edge lies on a's face", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {1, 1, 0, 2, 1, 0, 1, 1, 3}, true},
    {"b's edge crosses a's edge", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {2, -1, 0, 2, 1, 0, 2, 0, 3}, true},
    {"b's edge stops just short of a's edge", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {2, -1, 0, 2, -0.001f, 0, 2, -0.5f, 3}, false},
    {"b's vertex on a's hypotenuse", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {2, 2, 0, 3, 3, 1, 3, 3, -1}, true},
    {"b's vertex just beyond a's hypotenuse", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {2.001f, 2.001f, 0, 3, 3, 1, 3, 3, -1}, false},
    {"b crosses a's hypotenuse", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {0, 0, -1, 3, 3, 1, 3, 3, -1}, true},
    {"b stands beside a, across its plane", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {3, 3, -1, 5, 5, 1, 5, 5, -1}, false},
    {"parallel planes", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {0, 0, 1, 4, 0, 1, 0, 4, 1}, false},
    {"coplanar, overlapping", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {1, 1, 0, 5, 1, 0, 1, 5, 0}, true},
    {"coplanar, b inside a", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {0.5f, 0.5f, 0, 1, 0.5f, 0, 0.5f, 1, 0}, true},
    {"coplanar, a inside b", {0.5f, 0.5f, 0, 1, 0.5f, 0, 0.5f, 1, 0}, {0, 0, 0, 4, 0, 0, 0, 4, 0}, true},
    {"coplanar, sharing an edge", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {4, 0, 0, 0, 4, 0, 4, 4, 0}, true},
    {"coplanar, sharing a corner", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {4, 0, 0, 6, 0, 0, 6, 2, 0}, true},
    {"coplanar, just apart", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {2.01f, 2.01f, 0, 4, 2, 0, 2, 4, 0}, false},
    {"coplanar, far apart", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {10, 10, 0, 14, 10, 0, 10, 14, 0}, false},
    {"tilted planes meet outside both", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {-3, -3, -1, -1, -3, 1, -3, -1, 1}, false},
};

TEST(ColdetTriangles, PairCases) {
  for (const PairCase& c : kPairCases) {
    SCOPED_TRACE(c.what);
    double a[9], b[9];
    for (int k = 0; k < 9; k++) {
      a[k] = c.a[k];
      b[k] = c.b[k];
    }
    EXPECT_EQ(coldet::triangles_overlap(a, b), c.overlap);
    EXPECT_EQ(coldet::triangles_overlap(b, a), c.overlap);
    // And through the meshes: each triangle a mesh of its own, placed
    // together somewhere far from the origin with a rotation that keeps
    // the coordinates exact (a quarter turn about z).
    Model ma(newCollisionModel3D(false)), mb(newCollisionModel3D(false));
    ma->addTriangle(c.a, c.a + 3, c.a + 6);
    ma->finalize();
    mb->addTriangle(c.b, c.b + 3, c.b + 6);
    mb->finalize();
    const float place[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 100, -50, 25, 1};
    ma->setTransform(place);
    mb->setTransform(place);
    ASSERT_EQ(ma->collision(mb.get()), c.overlap);
    ASSERT_EQ(mb->collision(ma.get()), c.overlap);
    if (!c.overlap) continue;
    // The point reported is on both triangles.
    float p[3], w[3];
    ASSERT_TRUE(ma->getCollisionPoint(p, true));
    ASSERT_TRUE(ma->getCollisionPoint(w, false));
    for (const float* t : {c.a, c.b}) {
      // Inside t's plane and its three edges (within rounding).
      double e1[3], e2[3], n[3], q[3];
      for (int k = 0; k < 3; k++) {
        e1[k] = t[3 + k] - t[k];
        e2[k] = t[6 + k] - t[k];
        q[k] = p[k] - t[k];
      }
      n[0] = e1[1] * e2[2] - e1[2] * e2[1];
      n[1] = e1[2] * e2[0] - e1[0] * e2[2];
      n[2] = e1[0] * e2[1] - e1[1] * e2[0];
      double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      EXPECT_NEAR((q[0] * n[0] + q[1] * n[1] + q[2] * n[2]) / nl, 0.0, 1e-5);
    }
    // World point = the quarter turn (x, y) -> (-y, x) plus (100, -50, 25).
    EXPECT_NEAR(w[0], -p[1] + 100, 1e-4);
    EXPECT_NEAR(w[1], p[0] - 50, 1e-4);
    EXPECT_NEAR(w[2], p[2] + 25, 1e-4);
  }
}

// ---- placements and points --------------------------------------------------

TEST(ColdetPlacement, PointInWorldAndModelSpace) {
  // A box 2 x 2 x 2 turned a quarter about y and moved to (10, 20, 30): its
  // model face x = +1 then faces world -z, at z = 29.
  Model m(shells::make_model(shells::box(1, 1, 1, 1)));
  const float place[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 20, 30, 1};
  m->setTransform(place);
  float o[3] = {10.25f, 20.5f, 0}, d[3] = {0, 0, 1};
  ASSERT_TRUE(m->rayCollision(o, d, true));
  float pw[3], pm[3];
  ASSERT_TRUE(m->getCollisionPoint(pw, false));
  ASSERT_TRUE(m->getCollisionPoint(pm, true));
  EXPECT_NEAR(pw[0], 10.25f, 1e-5f);
  EXPECT_NEAR(pw[1], 20.5f, 1e-5f);
  EXPECT_NEAR(pw[2], 29.0f, 1e-5f);
  EXPECT_NEAR(pm[0], 1.0f, 1e-5f);
  EXPECT_NEAR(pm[1], 0.5f, 1e-5f);
  EXPECT_NEAR(pm[2], 0.25f, 1e-5f);
  // The default argument asks for model space.
  float pd[3];
  ASSERT_TRUE(m->getCollisionPoint(pd));
  EXPECT_EQ(pd[0], pm[0]);
  // A query that misses forgets the point.
  float away[3] = {0, 1, 0};
  ASSERT_FALSE(m->rayCollision(o, away, true));
  EXPECT_FALSE(m->getCollisionPoint(pw, false));
}

TEST(ColdetPlacement, TwoMeshesUseTheirOwnPlacements) {
  Model a(shells::make_model(shells::box(2, 1, 1, 1)));
  Model b(shells::make_model(shells::box(2, 1, 1, 1)));
  float pa[16], pb[16];
  std::copy(kIdentity, kIdentity + 16, pa);
  std::copy(kIdentity, kIdentity + 16, pb);
  pb[12] = 1.5f;
  a->setTransform(pa);
  b->setTransform(pb);
  EXPECT_TRUE(a->collision(b.get()));
  EXPECT_TRUE(b->collision(a.get()));
  pb[12] = 2.5f;
  b->setTransform(pb);
  EXPECT_FALSE(a->collision(b.get()));
  EXPECT_FALSE(b->collision(a.get()));
  // Turned 45 degrees about z at x = 2.3, b's corner reaches 2.3 - sqrt(2) < 1.
  const float c = 0.70710678f;
  const float turned[16] = {c, c, 0, 0, -c, c, 0, 0, 0, 0, 1, 0, 2.3f, 0, 0, 1};
  b->setTransform(turned);
  EXPECT_TRUE(a->collision(b.get()));
  // Stretched three times along x (a scale in the placement), a reaches it too.
  const float stretched[16] = {3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  b->setTransform(pb);
  a->setTransform(stretched);
  EXPECT_TRUE(a->collision(b.get()));
  EXPECT_TRUE(b->collision(a.get()));
}

// Two long thin triangles meeting only at one corner of the first, the
// corner that its placement carries farthest from the rest of it: a
// query that bounds the placed meshes (by balls, boxes or anything else)
// too tightly under a placement that stretches or shears loses the touch.
struct FarCornerCase {
  const char* what;
  float a[16];      // the first triangle's placement
  float b_x;        // the second one sits at (b_x, 0, 0), not turned
  bool overlap;
};

const FarCornerCase kFarCornerCases[] = {
    // x three times as long: the corner (10, 0, 0) lands at (30, 0, 0).
    {"stretched, touching", {3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 30.0f, true},
    {"stretched, just apart", {3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 30.001f, false},
    // x gains eight times y: the corner (0, 1, 0) lands at (8, 1, 0) and the
    // corner at the origin, where the second triangle's (10, 0, 0) meets it,
    // lies farther from the middle than any corner did before.
    {"sheared, touching", {1, 0, 0, 0, 8, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, -10.0f, true},
    {"sheared, just apart", {1, 0, 0, 0, 8, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, -10.001f, false},
    // Half the size everywhere: (10, 0, 0) lands at (5, 0, 0).
    {"shrunk, touching", {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}, 5.0f, true},
    {"shrunk, just apart", {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}, 5.001f, false},
};

TEST(ColdetPlacement, TouchingAtTheFarthestCornerUnderStretchAndShear) {
  const float p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0}, p2[3] = {0, 1, 0};
  Model a(newCollisionModel3D(false)), b(newCollisionModel3D(false));
  a->addTriangle(p0, p1, p2);
  a->finalize();
  b->addTriangle(p0, p1, p2);
  b->finalize();
  for (const FarCornerCase& c : kFarCornerCases) {
    SCOPED_TRACE(c.what);
    float pb[16];
    std::copy(kIdentity, kIdentity + 16, pb);
    pb[12] = c.b_x;
    a->setTransform(c.a);
    b->setTransform(pb);
    EXPECT_EQ(a->collision(b.get()), c.overlap);
    EXPECT_EQ(b->collision(a.get()), c.overlap);
    // The same through the second placement given to the query.
    EXPECT_EQ(a->collision(b.get(), -1, 0, pb), c.overlap);
  }
}

// A flat panel at a slant to the axes (the plane z = x), whose box is
// much fatter than the panel, and a small triangle whose corner touches
// the panel's face at (4, 2, 4) from the side x > z, or misses it by a
// hair. Only the panel's own plane parts the "just apart" pair, so a
// query that bounds a leaf by its plane must keep the touching one, from
// either mesh's side and under placements that keep the touch exact.
struct PanelCase {
  const char* what;
  float place[16];  // both meshes' placement
  float gap;        // how far the small triangle is moved along x
  bool overlap;
};

const PanelCase kPanelCases[] = {
    {"touching", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0.0f, true},
    {"just apart", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0.001f, false},
    {"moved far out, touching", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1000, -500, 250, 1}, 0.0f, true},
    {"moved far out, just apart", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1000, -500, 250, 1}, 0.001f, false},
    {"turned and grown, touching", {0, 4, 0, 0, -4, 0, 0, 0, 0, 0, 4, 0, 3, 5, 7, 1}, 0.0f, true},
    {"turned and grown, just apart", {0, 4, 0, 0, -4, 0, 0, 0, 0, 0, 4, 0, 3, 5, 7, 1}, 0.001f, false},
};

TEST(ColdetPlacement, TouchingASlantedPanelOnItsFace) {
  const float p[4][3] = {{0, 0, 0}, {8, 0, 8}, {8, 8, 8}, {0, 8, 0}};
  Model panel(newCollisionModel3D(false));
  panel->addTriangle(p[0], p[1], p[2]);
  panel->addTriangle(p[0], p[2], p[3]);
  panel->finalize();
  for (const PanelCase& c : kPanelCases) {
    SCOPED_TRACE(c.what);
    const float t0[3] = {4 + c.gap, 2, 4}, t1[3] = {6 + c.gap, 2, 3}, t2[3] = {6 + c.gap, 3, 3};
    Model small(newCollisionModel3D(false));
    small->addTriangle(t0, t1, t2);
    small->finalize();
    panel->setTransform(c.place);
    small->setTransform(c.place);
    EXPECT_EQ(panel->collision(small.get()), c.overlap);
    EXPECT_EQ(small->collision(panel.get()), c.overlap);
    EXPECT_EQ(panel->collision(small.get(), -1, 0, c.place), c.overlap);
  }
}

struct SelfCase {
  const char* what;
  float offset;  // along x, the sphere's radius is 10
  float scale;   // of the second copy
  bool overlap;
};

const SelfCase kSelfCases[] = {
    {"far apart", 100, 1, false},
    {"just apart", 20.5f, 1, false},
    {"half overlapping", 10, 1, true},
    {"barely shifted", 0.01f, 1, true},
    {"a small copy wholly inside", 0, 0.5f, false},
    {"a small copy poking out", 7, 0.5f, true},
};

TEST(ColdetSelf, OneMeshUnderTwoPlacements) {
  Model m(shells::make_model(shells::icosphere(2, 10, 0)));
  float first[16];
  std::copy(kIdentity, kIdentity + 16, first);
  first[12] = 40;
  first[13] = -5;
  m->setTransform(first);
  float o[3] = {40, -5, -50}, d[3] = {0, 0, 1}, before[3];
  ASSERT_TRUE(m->rayCollision(o, d, true));
  ASSERT_TRUE(m->getCollisionPoint(before, false));
  EXPECT_NEAR(before[2], -10.0f, 0.3f);
  for (const SelfCase& c : kSelfCases) {
    SCOPED_TRACE(c.what);
    float second[16];
    std::copy(first, first + 16, second);
    second[0] = second[5] = second[10] = c.scale;
    second[12] += c.offset;
    EXPECT_EQ(m->collision(m.get(), -1, 0, second), c.overlap);
    // The mesh's own placement stays as it was.
    float p[3];
    ASSERT_TRUE(m->rayCollision(o, d, true));
    ASSERT_TRUE(m->getCollisionPoint(p, false));
    EXPECT_EQ(p[2], before[2]);
  }
  // With no second placement a mesh meets itself.
  EXPECT_TRUE(m->collision(m.get()));
}

// ---- inputs that must not upset a query -------------------------------------

TEST(ColdetRobustness, EmptyAndUnbuiltMeshesNeverHit) {
  Model empty(newCollisionModel3D(false));
  empty->finalize();
  Model unbuilt(newCollisionModel3D(false));
  float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  unbuilt->addTriangle(a, b, c);
  Model full(shells::make_model(shells::box(1, 1, 1, 1)));
  float o[3] = {0.2f, 0.2f, 5}, d[3] = {0, 0, -1}, p[3];
  EXPECT_FALSE(empty->rayCollision(o, d, true));
  EXPECT_FALSE(unbuilt->rayCollision(o, d, true));
  EXPECT_FALSE(empty->collision(full.get()));
  EXPECT_FALSE(full->collision(empty.get()));
  EXPECT_FALSE(full->collision(unbuilt.get()));
  EXPECT_FALSE(empty->getCollisionPoint(p, false));
  // Once built the same mesh answers; more triangles wait for the next build.
  unbuilt->finalize();
  EXPECT_TRUE(unbuilt->rayCollision(o, d, true));
  float far_a[3] = {0, 0, -10}, far_b[3] = {1, 0, -10}, far_c[3] = {0, 1, -10};
  unbuilt->addTriangle(far_a, far_b, far_c);
  float below[3] = {0.2f, 0.2f, -5};
  EXPECT_FALSE(unbuilt->rayCollision(below, d, true));
  unbuilt->finalize();
  EXPECT_TRUE(unbuilt->rayCollision(below, d, true));
  // The rebuild keeps the triangles of the first build.
  EXPECT_TRUE(unbuilt->rayCollision(o, d, true));
}

// A mesh of more triangles than the build keeps in one block while they
// are added (16,384), with triangles without area among them: every
// triangle, whichever block it waited in, is found where it was added.
// Triangle i lies in the plane z = i / 1024 over x in [i, i + 0.5]; the
// rays come down at x = i + 0.1 and between the triangles at i + 0.75.
TEST(ColdetRobustness, MeshesOfManyBlocksKeepEveryTriangle) {
  const int kTris = 2 * 16384 + 100;
  Model m(newCollisionModel3D(false));
  for (int i = 0; i < kTris; i++) {
    float x = (float)i, z = (float)i / 1024;
    float a[3] = {x, 0, z}, b[3] = {x + 0.5f, 0, z}, c[3] = {x, 0.5f, z};
    m->addTriangle(a, b, c);
    if (i % 1000 == 0) m->addTriangle(a, a, b);  // dropped by the build
  }
  m->finalize();
  const float d[3] = {0, 0, -1};
  for (int i : {0, 1, 16383, 16384, 16385, 20000, 32767, 32768, kTris - 1}) {
    SCOPED_TRACE(i);
    float o[3] = {(float)i + 0.1f, 0.1f, 100}, p[3];
    ASSERT_TRUE(m->rayCollision(o, d, true));
    ASSERT_TRUE(m->getCollisionPoint(p, true));
    EXPECT_FLOAT_EQ(p[2], (float)i / 1024);
    float between[3] = {(float)i + 0.75f, 0.1f, 100};
    EXPECT_FALSE(m->rayCollision(between, d, true));
  }
}

TEST(ColdetRobustness, TrianglesWithoutAreaAreDropped) {
  Model m(newCollisionModel3D(false));
  float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {2, 0, 0};
  float nan = std::numeric_limits<float>::quiet_NaN();
  float bad[3] = {nan, 0, 0};
  m->addTriangle(a, b, c);  // on one line
  m->addTriangle(a, a, b);  // a repeated point
  m->addTriangle(a, bad, b);
  m->finalize();
  float o[3] = {0.5f, 0, 1}, d[3] = {0, 0, -1};
  EXPECT_FALSE(m->rayCollision(o, d, true));
  EXPECT_FALSE(m->collision(m.get()));
}

TEST(ColdetRobustness, BadPlacementsAndRaysAnswerFalse) {
  Model m(shells::make_model(shells::box(1, 1, 1, 1)));
  Model n(shells::make_model(shells::box(1, 1, 1, 1)));
  float nan = std::numeric_limits<float>::quiet_NaN();
  float inf = std::numeric_limits<float>::infinity();
  float o[3] = {0.5f, 0.5f, 5}, d[3] = {0, 0, -1};
  n->setTransform(kIdentity);

  float flat[16];
  std::copy(kIdentity, kIdentity + 16, flat);
  flat[10] = 0;  // squashes z: no way back to model space
  m->setTransform(flat);
  EXPECT_FALSE(m->rayCollision(o, d, true));
  EXPECT_FALSE(m->collision(n.get()));
  EXPECT_FALSE(n->collision(m.get()));
  EXPECT_FALSE(n->collision(n.get(), -1, 0, flat));

  float broken[16];
  std::copy(kIdentity, kIdentity + 16, broken);
  broken[13] = nan;
  m->setTransform(broken);
  EXPECT_FALSE(m->rayCollision(o, d, true));
  EXPECT_FALSE(n->collision(m.get()));

  // A sound placement brings the mesh back.
  m->setTransform(kIdentity);
  EXPECT_TRUE(m->rayCollision(o, d, true));
  EXPECT_TRUE(m->collision(n.get()));

  float nan_o[3] = {nan, 0, 0}, inf_d[3] = {0, inf, 0}, zero[3] = {0, 0, 0};
  EXPECT_FALSE(m->rayCollision(nan_o, d, true));
  EXPECT_FALSE(m->rayCollision(o, inf_d, true));
  EXPECT_FALSE(m->rayCollision(o, zero, true));
  EXPECT_FALSE(m->rayCollision(o, d, true, 0, nan));
  // An axis-parallel ray starting exactly on a box plane of the tree.
  float on_plane[3] = {1, 0.5f, 5};
  EXPECT_TRUE(m->rayCollision(on_plane, d, true));
}

// A NaN or an infinity anywhere in a ray's origin or direction: no hit and
// no point, whichever component holds it, under the identity and under a
// turned placement, first hit or nearest.
TEST(ColdetRobustness, NonFiniteRaysAnswerFalse) {
  const float kBad[] = {std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()};
  Model m(shells::make_model(shells::box(1, 1, 1, 1)));
  float turned[16];
  shells::Pose pose;
  shells::Rng rng(5);
  shells::random_rotation(rng, pose.v);
  for (int c = 0; c < 3; c++) pose.t[c] = 0;
  shells::to_gl(pose, turned);
  for (const float* g : {kIdentity, (const float*)turned}) {
    m->setTransform(g);
    for (int slot = 0; slot < 6; slot++)
      for (float bad : kBad)
        for (bool closest : {false, true}) {
          // A ray from beside the box through its middle: it hits unless spoilt.
          float o[3] = {0.25f, 0.5f, 5}, d[3] = {0, 0, -1};
          ASSERT_TRUE(m->rayCollision(o, d, closest));
          (slot < 3 ? o : d)[slot % 3] = bad;
          EXPECT_FALSE(m->rayCollision(o, d, closest)) << slot << " " << bad;
          float p[3] = {7, 7, 7};
          EXPECT_FALSE(m->getCollisionPoint(p, false)) << slot << " " << bad;
          EXPECT_EQ(p[0], 7.0f);
        }
  }
}

// Queries allocate nothing, also where the exact evaluation has to step in
// (exactly touching meshes, rays exactly through shared edges and corners).
TEST(ColdetQueries, AllocateNothing) {
  Model box(shells::make_model(shells::box(4, 8, 8, 8)));
  Model ball(shells::make_model(shells::icosphere(2, 10.0f, 0.25f)));
  Model twin(shells::make_model(shells::box(4, 8, 8, 8)));
  float touching[16], apart[16], turned[16];
  std::copy(kIdentity, kIdentity + 16, touching);
  touching[12] = 16;  // face against face
  std::copy(kIdentity, kIdentity + 16, apart);
  apart[12] = 40;
  Pose p;
  shells::Rng rng(5);
  shells::random_rotation(rng, p.v);
  p.t[0] = 3; p.t[1] = -2; p.t[2] = 1;
  shells::to_gl(p, turned);
  const float rays[][6] = {{0, 0, 30, 0, 0, -1},   {2, 2, 30, 0, 0, -1},  {4, 4, 30, 0, 0, -1},
                           {8, 8, 30, 0, 0, -1},   {30, 4, 8, -1, 0, 0}, {-30, 1, 1, 1, 0.1f, 0.2f}};
  float point[3];
  long before = g_allocations;
  int hits = 0;
  for (int round = 0; round < 3; round++) {
    box->setTransform(kIdentity);
    twin->setTransform(touching);
    hits += box->collision(twin.get());
    hits += box->collision(box.get(), -1, 0, touching);
    twin->setTransform(apart);
    hits += !box->collision(twin.get());
    ball->setTransform(turned);
    hits += box->collision(ball.get());
    hits += ball->collision(box.get());
    for (const float* r : rays) {
      for (int closest = 0; closest < 2; closest++) {
        hits += box->rayCollision(r, r + 3, closest != 0);
        hits += box->rayCollision(r, r + 3, closest != 0, 0.0f, -50.0f) ? 0 : 1;
      }
      box->getCollisionPoint(point, false);
      hits += ball->rayCollision(r, r + 3, true);
    }
  }
  EXPECT_EQ(g_allocations, before);
  // The queries really ran and answered: every touching pair, every ray.
  EXPECT_GE(hits, 3 * (5 + 6 * 4));
}

}  // namespace
