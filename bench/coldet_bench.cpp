// Our collision meshes side by side with other libraries, on the game's own
// collision meshes (read from the model files our tools write) and, as a
// scaling row, on bigger procedural shells:
//
// - mesh against mesh: ours and the Flexible Collision Library
//   (BVHModel<OBBRSS>, fcl::collide with the default request: one contact,
//   a yes or no, the same question our collision() answers);
// - rays with the nearest hit: ours, Bullet and Embree, on two kinds of
//   ray set (see make_rays and make_outside_rays).
//
// Each peer is used the way its documentation recommends, trees and scenes
// built outside the timed loop, the same queries for all:
// - Bullet: the mesh shape's own performRaycast in the mesh's local space
//   with a btTriangleRaycastCallback that keeps the nearest hit (the
//   fastest form; rayTestSingle would add a world-to-local inversion per
//   ray). The world-to-local transform is inverted once per batch, as our
//   setTransform does, and applied per ray.
// - Embree: a static triangle scene of the mesh in its local space,
//   committed once; per ray rtcIntersect1 (nearest hit along [tnear, tfar]),
//   the ray carried into local space the same way as for Bullet. Embree's
//   default scene flags (not its slower robust mode) are used.
// - Embree with 8-ray packets: the same rays, eight at a time, through
//   rtcIntersect8 (its packet interface; a whole packet is traced at once).
// Segments that reach back against the direction (the game's moving units)
// are handed to Bullet and Embree as the same stretch with the direction
// turned around. Each benchmark iteration runs the whole fixed set of
// queries; the "hits" counter shows whether the libraries gave the same
// answers.
//
// Besides: how many placements of each pair set FCL answers faster than we
// do (each placement timed alone, medians of interleaved repetitions), and
// the memory and build time of a 1,000,000-triangle mesh in ours, Embree
// (one thread, high quality, as for the queries) and Bullet (its quantized
// tree), each library's own allocations counted through its own hook.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <embree3/rtcore.h>
#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "coldet.h"
#include "game_meshes.h"
#include "shells.h"

namespace {

using shells::Pose;
using shells::Tris;

typedef fcl::BVHModel<fcl::OBBRSSd> FclMesh;

RTCDevice embree_device() {
  static RTCDevice dev = rtcNewDevice(nullptr);
  return dev;
}

struct Shape {
  std::string name;
  Tris tris;
  float radius;
  CollisionModel3D* ours;
  std::shared_ptr<FclMesh> fcl;
  btTriangleMesh* bt_tris;
  btBvhTriangleMeshShape* bt;
  RTCScene embree;
};

CollisionModel3D* build(CollisionModel3D* m, const Tris& t) {
  for (size_t i = 0; i + 9 <= t.size(); i += 9) m->addTriangle(&t[i], &t[i + 3], &t[i + 6]);
  m->finalize();
  return m;
}

Shape make_shape(const std::string& name, const Tris& t) {
  Shape s;
  s.name = name;
  s.tris = t;
  s.radius = shells::bound_radius(t);
  s.ours = build(newCollisionModel3D(false), t);
  s.fcl = std::make_shared<FclMesh>();
  std::vector<fcl::Vector3d> pts;
  std::vector<fcl::Triangle> tri;
  s.bt_tris = new btTriangleMesh();
  size_t n = t.size() / 9;
  RTCGeometry geom = rtcNewGeometry(embree_device(), RTC_GEOMETRY_TYPE_TRIANGLE);
  float* vb = (float*)rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0,
                                              RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * n);
  unsigned* ib = (unsigned*)rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0,
                                                    RTC_FORMAT_UINT3, 3 * sizeof(unsigned), n);
  for (size_t i = 0; i < n; i++) {
    const float* v = &t[9 * i];
    for (int k = 0; k < 3; k++) pts.emplace_back(v[3 * k], v[3 * k + 1], v[3 * k + 2]);
    tri.emplace_back(3 * i, 3 * i + 1, 3 * i + 2);
    s.bt_tris->addTriangle(btVector3(v[0], v[1], v[2]), btVector3(v[3], v[4], v[5]),
                           btVector3(v[6], v[7], v[8]));
    for (int k = 0; k < 9; k++) vb[9 * i + k] = v[k];
    for (int k = 0; k < 3; k++) ib[3 * i + k] = (unsigned)(3 * i + k);
  }
  s.fcl->beginModel();
  s.fcl->addSubModel(pts, tri);
  s.fcl->endModel();
  s.bt = new btBvhTriangleMeshShape(s.bt_tris, true);
  rtcCommitGeometry(geom);
  s.embree = rtcNewScene(embree_device());
  rtcSetSceneBuildQuality(s.embree, RTC_BUILD_QUALITY_HIGH);
  rtcAttachGeometry(s.embree, geom);
  rtcReleaseGeometry(geom);
  rtcCommitScene(s.embree);
  return s;
}

// The game's meshes first (in game_meshes::kMeshes order), then the shells.
enum { kAst01, kAst02, kAst03, kStation, kMissile, kFighter, kShellAst, kShellRing };

std::vector<Shape>& shapes() {
  static std::vector<Shape> all;
  if (all.empty()) {
    for (const game_meshes::Named& m : game_meshes::kMeshes) {
      Tris t = game_meshes::load(PARALLAX_DATA_DIR, m.file);
      if (t.empty()) {
        fprintf(stderr, "cannot read %s/%s\n", PARALLAX_DATA_DIR, m.file);
        std::exit(1);
      }
      all.push_back(make_shape(m.name, t));
    }
    all.push_back(make_shape("shell320", shells::icosphere(2, 20.0f, 0.25f)));
    all.push_back(make_shape("ring500", shells::ring(25, 10, 60.0f, 8.0f)));
  }
  return all;
}

// One placement in every library's form.
struct Placed {
  float gl[16];
  fcl::Transform3d fcl;
  btTransform bt;
};

Placed make_placed(const Pose& p) {
  Placed x;
  shells::to_gl(p, x.gl);
  x.fcl.setIdentity();
  btMatrix3x3 basis;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) {
      x.fcl.linear()(c, r) = p.v[r][c];  // world = v^T * p + t
      basis[c][r] = p.v[r][c];
    }
  x.fcl.translation() = fcl::Vector3d(p.t[0], p.t[1], p.t[2]);
  x.bt.setBasis(basis);
  x.bt.setOrigin(btVector3(p.t[0], p.t[1], p.t[2]));
  return x;
}

// ---- mesh against mesh ------------------------------------------------------

// 64 placements per pair at centre distances from deep overlap to well
// apart, as the game meets them once the box test let a pair through:
// about half touch, a good share are near misses.
struct PairSet {
  int a, b;
  std::vector<Placed> pa, pb;
};

PairSet make_pairs(int a, int b) {
  PairSet s;
  s.a = a;
  s.b = b;
  shells::Rng rng(100 + 7 * a + b);
  const float factors[] = {0.2f, 0.5f, 0.8f, 0.95f, 1.0f, 1.05f, 1.2f, 2.0f};
  float ra = shapes()[a].radius, rb = shapes()[b].radius;
  for (int i = 0; i < 64; i++) {
    Pose p, q;
    shells::random_rotation(rng, p.v);
    shells::random_rotation(rng, q.v);
    for (int c = 0; c < 3; c++) p.t[c] = rng.uniform(-500, 500);
    float dir[3] = {rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1)};
    float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]) + 1e-6f;
    float dist = factors[i % 8] * (ra + rb) * rng.uniform(0.9f, 1.1f);
    for (int c = 0; c < 3; c++) q.t[c] = p.t[c] + dir[c] / len * dist;
    s.pa.push_back(make_placed(p));
    s.pb.push_back(make_placed(q));
  }
  return s;
}

// The pairs the game tests mesh against mesh (objects meet objects: the
// asteroids and the station), the missile's mesh against them (the game
// tests missiles by rays, below; these rows show the small mesh), and the
// shells as a scaling row.
const int kPairs[][2] = {{kAst01, kAst01}, {kAst02, kAst01}, {kAst03, kAst01},
                         {kAst03, kAst02}, {kAst03, kAst03}, {kStation, kAst01},
                         {kStation, kAst02}, {kStation, kAst03}, {kMissile, kAst01},
                         {kMissile, kStation}, {kShellRing, kShellAst}};
const int kPairCount = sizeof kPairs / sizeof kPairs[0];

PairSet& pair_set(int k) {
  static std::vector<PairSet> all;
  if (all.empty())
    for (int i = 0; i < kPairCount; i++) all.push_back(make_pairs(kPairs[i][0], kPairs[i][1]));
  return all[k];
}

void label_pair(benchmark::State& state, int k) {
  state.SetLabel(shapes()[kPairs[k][0]].name + " vs " + shapes()[kPairs[k][1]].name);
}

void BM_MeshOurs(benchmark::State& state) {
  int k = (int)state.range(0);
  PairSet& s = pair_set(k);
  CollisionModel3D* a = shapes()[s.a].ours;
  CollisionModel3D* b = shapes()[s.b].ours;
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (size_t i = 0; i < s.pa.size(); i++) {
      a->setTransform(s.pa[i].gl);
      if (a == b) {
        hits += a->collision(b, -1, 0, s.pb[i].gl);
      } else {
        b->setTransform(s.pb[i].gl);
        hits += a->collision(b);
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * (int64_t)s.pa.size());
  label_pair(state, k);
}


void BM_MeshFcl(benchmark::State& state) {
  int k = (int)state.range(0);
  PairSet& s = pair_set(k);
  const FclMesh* a = shapes()[s.a].fcl.get();
  const FclMesh* b = shapes()[s.b].fcl.get();
  fcl::CollisionRequestd request;  // one contact is enough: a yes or no
  fcl::CollisionResultd result;
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (size_t i = 0; i < s.pa.size(); i++) {
      result.clear();
      fcl::collide(a, s.pa[i].fcl, b, s.pb[i].fcl, request, result);
      hits += result.isCollision();
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * (int64_t)s.pa.size());
  label_pair(state, k);
}

// ---- rays -------------------------------------------------------------------

// 256 rays at a placed mesh, as the game casts them: from near the mesh,
// nearest hit; even ones are shots (unbounded segment), odd ones moving
// units (a negative end reaching back against the direction). They are
// aimed near points of the surface, so about half of them hit.
struct RaySet {
  int shape;
  Placed place;
  std::vector<float> origin, dir, end;
};

RaySet make_rays(int shape) {
  RaySet s;
  s.shape = shape;
  shells::Rng rng(300 + shape);
  Pose p;
  shells::random_rotation(rng, p.v);
  p.t[0] = 200; p.t[1] = -120; p.t[2] = 640;
  s.place = make_placed(p);
  float R = shapes()[shape].radius;
  const Tris& t = shapes()[shape].tris;
  for (int i = 0; i < 256; i++) {
    size_t corner = 3 * (rng.next() % (t.size() / 3));
    double target[3];
    shells::to_world(p, &t[corner], target);
    float o[3], d[3];
    for (int c = 0; c < 3; c++) {
      o[c] = p.t[c] + rng.uniform(-2.5f * R, 2.5f * R);
      d[c] = (float)target[c] + rng.uniform(-0.4f * R, 0.4f * R) - o[c];
    }
    float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float end = 3.4e38f;
    for (int c = 0; c < 3; c++) d[c] /= len;
    if (i % 2) {  // point the other way and reach back
      for (int c = 0; c < 3; c++) d[c] = -d[c];
      end = -4.0f * R;
    }
    s.origin.insert(s.origin.end(), o, o + 3);
    s.dir.insert(s.dir.end(), d, d + 3);
    s.end.push_back(end);
  }
  return s;
}

// 256 rays at a mesh placed by a random rotation and translation, all from
// outside: origins 1.5 to 3 radii from the mesh's centre, even rays aimed
// at a random point of a random triangle, odd ones at a random point
// within 1.3 radii of the centre; unit directions and the default ends,
// or an end of 1e5 (the same rays: its rows show what the unbounded end
// costs). The nearest hit, its world point read back.
RaySet make_outside_rays(int shape, float end) {
  RaySet s;
  s.shape = shape;
  shells::Rng rng(500 + shape);
  Pose p;
  shells::random_rotation(rng, p.v);
  for (int c = 0; c < 3; c++) p.t[c] = rng.uniform(-1000, 1000);
  s.place = make_placed(p);
  float R = shapes()[shape].radius;
  const Tris& t = shapes()[shape].tris;
  auto unit = [&](float* u) {
    float len;
    do {
      for (int c = 0; c < 3; c++) u[c] = rng.uniform(-1, 1);
      len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    } while (len > 1 || len < 1e-3f);
    for (int c = 0; c < 3; c++) u[c] /= len;
  };
  for (int i = 0; i < 256; i++) {
    float u[3], local[3];
    if (i % 2 == 0) {
      const float* v = &t[9 * (rng.next() % (t.size() / 9))];
      float a = rng.uniform(0, 1), b = rng.uniform(0, 1);
      if (a + b > 1) {
        a = 1 - a;
        b = 1 - b;
      }
      for (int c = 0; c < 3; c++) local[c] = v[c] + a * (v[3 + c] - v[c]) + b * (v[6 + c] - v[c]);
    } else {
      unit(u);
      float r = 1.3f * R * std::cbrt(rng.uniform(0, 1));
      for (int c = 0; c < 3; c++) local[c] = r * u[c];
    }
    double target[3];
    shells::to_world(p, local, target);
    unit(u);
    float dist = R * rng.uniform(1.5f, 3.0f);
    float o[3], d[3];
    for (int c = 0; c < 3; c++) o[c] = p.t[c] + dist * u[c];
    for (int c = 0; c < 3; c++) d[c] = (float)target[c] - o[c];
    float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int c = 0; c < 3; c++) d[c] /= len;
    s.origin.insert(s.origin.end(), o, o + 3);
    s.dir.insert(s.dir.end(), d, d + 3);
    s.end.push_back(end);
  }
  return s;
}

const int kRayShapes[] = {kAst01, kAst02, kAst03, kStation, kMissile, kShellRing};
const int kRayShapeCount = sizeof kRayShapes / sizeof kRayShapes[0];
// Ray sets 0 .. n-1 the game's kind, n .. 2n-1 from outside with the
// default ends, 2n .. 3n-1 the same with an end of 1e5.
const int kRaySetCount = 3 * kRayShapeCount;

RaySet& ray_set(int k) {
  static std::vector<RaySet> all;
  if (all.empty()) {
    for (int i = 0; i < kRayShapeCount; i++) all.push_back(make_rays(kRayShapes[i]));
    for (int i = 0; i < kRayShapeCount; i++)
      all.push_back(make_outside_rays(kRayShapes[i], 3.4e38f));
    for (int i = 0; i < kRayShapeCount; i++) all.push_back(make_outside_rays(kRayShapes[i], 1e5f));
  }
  return all[k];
}

void label_rays(benchmark::State& state, const RaySet& s, int k) {
  const char* kind[] = {"", " from outside", " from outside, end 1e5"};
  state.SetLabel(shapes()[s.shape].name + kind[k / kRayShapeCount]);
}

void BM_RayOurs(benchmark::State& state) {
  int k = (int)state.range(0);
  RaySet& s = ray_set(k);
  CollisionModel3D* m = shapes()[s.shape].ours;
  int hits = 0;
  float point[3];
  for (auto _ : state) {
    hits = 0;
    m->setTransform(s.place.gl);
    for (size_t i = 0; i < s.end.size(); i++) {
      if (m->rayCollision(&s.origin[3 * i], &s.dir[3 * i], true, 0.0f, s.end[i])) {
        m->getCollisionPoint(point, false);
        hits++;
      }
    }
    benchmark::DoNotOptimize(hits);
    benchmark::DoNotOptimize(point);
  }
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * (int64_t)s.end.size());
  label_rays(state, s, k);
}


// The nearest hit of a local-space segment.
struct NearestHit : btTriangleRaycastCallback {
  bool hit = false;
  NearestHit(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
  btScalar reportHit(const btVector3&, btScalar fraction, int, int) override {
    hit = true;
    return fraction;  // from now on only nearer hits are reported
  }
};

// The segment from the origin to origin + dir * end, turned so that it runs
// forward: start, unit direction and length.
inline void forward_segment(const float* o, const float* d, float end, float* from, float* dir,
                            float* len) {
  float k = end < 0 ? -1.0f : 1.0f;
  for (int c = 0; c < 3; c++) {
    from[c] = o[c];
    dir[c] = k * d[c];
  }
  *len = std::fabs(end) > 1e30f ? 1e30f : std::fabs(end);
}

void BM_RayBullet(benchmark::State& state) {
  RaySet& s = ray_set((int)state.range(0));
  btBvhTriangleMeshShape* shape = shapes()[s.shape].bt;
  int hits = 0;
  btVector3 point;
  for (auto _ : state) {
    hits = 0;
    const btTransform to_local = s.place.bt.inverse();
    for (size_t i = 0; i < s.end.size(); i++) {
      float from[3], dir[3], len;
      forward_segment(&s.origin[3 * i], &s.dir[3 * i], s.end[i], from, dir, &len);
      // Bullet needs an end point: unbounded segments end far beyond the mesh.
      if (len > 1e6f) len = 1e6f;
      btVector3 a = to_local(btVector3(from[0], from[1], from[2]));
      btVector3 b = to_local(btVector3(from[0] + dir[0] * len, from[1] + dir[1] * len,
                                       from[2] + dir[2] * len));
      NearestHit cb(a, b);
      shape->performRaycast(&cb, a, b);
      if (cb.hit) {
        point = s.place.bt(a.lerp(b, cb.m_hitFraction));
        hits++;
      }
    }
    benchmark::DoNotOptimize(hits);
    benchmark::DoNotOptimize(point);
  }
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * (int64_t)s.end.size());
  label_rays(state, s, (int)state.range(0));
}

void BM_RayEmbree(benchmark::State& state) {
  RaySet& s = ray_set((int)state.range(0));
  RTCScene scene = shapes()[s.shape].embree;
  int hits = 0;
  btVector3 point;
  for (auto _ : state) {
    hits = 0;
    const btTransform to_local = s.place.bt.inverse();
    const btMatrix3x3& rot = to_local.getBasis();
    for (size_t i = 0; i < s.end.size(); i++) {
      float from[3], dir[3], len;
      forward_segment(&s.origin[3 * i], &s.dir[3 * i], s.end[i], from, dir, &len);
      btVector3 a = to_local(btVector3(from[0], from[1], from[2]));
      btVector3 d = rot * btVector3(dir[0], dir[1], dir[2]);
      RTCIntersectContext ctx;
      rtcInitIntersectContext(&ctx);
      RTCRayHit rh;
      rh.ray.org_x = a.x();
      rh.ray.org_y = a.y();
      rh.ray.org_z = a.z();
      rh.ray.dir_x = d.x();
      rh.ray.dir_y = d.y();
      rh.ray.dir_z = d.z();
      rh.ray.tnear = 0.0f;
      rh.ray.tfar = len;
      rh.ray.mask = 0xFFFFFFFFu;
      rh.ray.flags = 0;
      rh.ray.time = 0.0f;
      rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
      rtcIntersect1(scene, &ctx, &rh);
      if (rh.hit.geomID != RTC_INVALID_GEOMETRY_ID) {
        point = s.place.bt(a + d * rh.ray.tfar);
        hits++;
      }
    }
    benchmark::DoNotOptimize(hits);
    benchmark::DoNotOptimize(point);
  }
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * (int64_t)s.end.size());
  label_rays(state, s, (int)state.range(0));
}

void BM_RayEmbree8(benchmark::State& state) {
  RaySet& s = ray_set((int)state.range(0));
  RTCScene scene = shapes()[s.shape].embree;
  int hits = 0;
  btVector3 point;
  alignas(32) int valid[8];
  for (int k = 0; k < 8; k++) valid[k] = -1;
  for (auto _ : state) {
    hits = 0;
    const btTransform to_local = s.place.bt.inverse();
    const btMatrix3x3& rot = to_local.getBasis();
    for (size_t i0 = 0; i0 < s.end.size(); i0 += 8) {
      RTCIntersectContext ctx;
      rtcInitIntersectContext(&ctx);
      alignas(32) RTCRayHit8 rh;
      for (int k = 0; k < 8; k++) {
        size_t i = i0 + k;
        float from[3], dir[3], len;
        forward_segment(&s.origin[3 * i], &s.dir[3 * i], s.end[i], from, dir, &len);
        btVector3 a = to_local(btVector3(from[0], from[1], from[2]));
        btVector3 d = rot * btVector3(dir[0], dir[1], dir[2]);
        rh.ray.org_x[k] = a.x();
        rh.ray.org_y[k] = a.y();
        rh.ray.org_z[k] = a.z();
        rh.ray.dir_x[k] = d.x();
        rh.ray.dir_y[k] = d.y();
        rh.ray.dir_z[k] = d.z();
        rh.ray.tnear[k] = 0.0f;
        rh.ray.tfar[k] = len;
        rh.ray.mask[k] = 0xFFFFFFFFu;
        rh.ray.flags[k] = 0;
        rh.ray.time[k] = 0.0f;
        rh.hit.geomID[k] = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0][k] = RTC_INVALID_GEOMETRY_ID;
      }
      rtcIntersect8(valid, scene, &ctx, &rh);
      for (int k = 0; k < 8; k++)
        if (rh.hit.geomID[k] != RTC_INVALID_GEOMETRY_ID) {
          btVector3 o(rh.ray.org_x[k], rh.ray.org_y[k], rh.ray.org_z[k]);
          btVector3 d(rh.ray.dir_x[k], rh.ray.dir_y[k], rh.ray.dir_z[k]);
          point = s.place.bt(o + d * rh.ray.tfar[k]);
          hits++;
        }
    }
    benchmark::DoNotOptimize(hits);
    benchmark::DoNotOptimize(point);
  }
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * (int64_t)s.end.size());
  label_rays(state, s, (int)state.range(0));
}

// ---- placement by placement -------------------------------------------------

double seconds_now() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + 1e-9 * t.tv_nsec;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Every placement of every pair set timed alone, ours and FCL's turn by
// turn (kRounds rounds, each timing kCalls calls in a row), and the
// medians compared: the share of placements where FCL is faster, and
// the largest factor by which it is. The quickest placements take well
// under a microsecond in both libraries; kCalls is large enough that
// reading the thread's clock (a system call on a virtual machine, about
// as long as such a call) does not decide the comparison. With
// COLDET_SHOW_FCL_FASTER set in the environment each placement where FCL
// is faster is listed on stderr.
void BM_PlacementsFclFaster(benchmark::State& state) {
  const int kRounds = 15, kCalls = 32;
  const bool show = std::getenv("COLDET_SHOW_FCL_FASTER") != nullptr;
  int faster = 0, total = 0;
  double worst = 0;
  for (auto _ : state) {
    faster = total = 0;
    worst = 0;
    for (int k = 0; k < kPairCount; k++) {
      PairSet& s = pair_set(k);
      CollisionModel3D* a = shapes()[s.a].ours;
      CollisionModel3D* b = shapes()[s.b].ours;
      const FclMesh* fa = shapes()[s.a].fcl.get();
      const FclMesh* fb = shapes()[s.b].fcl.get();
      fcl::CollisionRequestd request;
      fcl::CollisionResultd result;
      for (size_t i = 0; i < s.pa.size(); i++) {
        std::vector<double> ours, fcl_t;
        int hits = 0;
        for (int r = 0; r < kRounds; r++) {
          double t0 = seconds_now();
          for (int c = 0; c < kCalls; c++) {
            a->setTransform(s.pa[i].gl);
            if (a == b) {
              hits += a->collision(b, -1, 0, s.pb[i].gl);
            } else {
              b->setTransform(s.pb[i].gl);
              hits += a->collision(b);
            }
          }
          double t1 = seconds_now();
          for (int c = 0; c < kCalls; c++) {
            result.clear();
            fcl::collide(fa, s.pa[i].fcl, fb, s.pb[i].fcl, request, result);
            hits += result.isCollision();
          }
          double t2 = seconds_now();
          ours.push_back(t1 - t0);
          fcl_t.push_back(t2 - t1);
        }
        benchmark::DoNotOptimize(hits);
        double mo = median(ours), mf = median(fcl_t);
        total++;
        if (mf < mo) {
          if (show)
            fprintf(stderr, "FCL faster: %s vs %s, placement %zu: ours %.2f us, FCL %.2f us\n",
                    shapes()[s.a].name.c_str(), shapes()[s.b].name.c_str(), i,
                    mo * 1e6 / kCalls, mf * 1e6 / kCalls);
          faster++;
          worst = std::max(worst, mo / mf);
        }
      }
    }
  }
  state.counters["placements"] = total;
  state.counters["fcl_faster_pct"] = 100.0 * faster / std::max(total, 1);
  state.counters["worst_x"] = worst;
}

// ---- a big mesh: memory and build time --------------------------------------

// Bytes each library holds: ours through the C++ allocation functions
// (replaced below), Embree through its device's memory monitor, Bullet
// through its aligned-allocation hook; ours and Bullet's as the heap's
// usable size of each block.
long g_new_bytes = 0;
long g_embree_bytes = 0;
long g_bullet_bytes = 0;

void* bullet_alloc(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (p) g_bullet_bytes += (long)malloc_usable_size(p);
  return p;
}

void bullet_free(void* p) {
  if (!p) return;
  g_bullet_bytes -= (long)malloc_usable_size(p);
  std::free(p);
}

bool embree_monitor(void*, ssize_t bytes, bool) {
  g_embree_bytes += (long)bytes;
  return true;
}

const Tris& big_mesh() {
  static Tris t = shells::ring(500, 1000, 60.0f, 8.0f);  // 1,000,000 triangles
  return t;
}

RTCDevice embree_build_device() {
  static RTCDevice dev = [] {
    RTCDevice d = rtcNewDevice("threads=1");
    rtcSetDeviceMemoryMonitorFunction(d, embree_monitor, nullptr);
    return d;
  }();
  return dev;
}

void set_build_counters(benchmark::State& state, long bytes) {
  double n = (double)(big_mesh().size() / 9);
  state.counters["triangles"] = n;
  state.counters["bytes_per_tri"] = bytes / n;
}

void BM_Build1MOurs(benchmark::State& state) {
  const Tris& t = big_mesh();
  long bytes = 0;
  for (auto _ : state) {
    long before = g_new_bytes;
    CollisionModel3D* m = newCollisionModel3D(false);
    for (size_t i = 0; i + 9 <= t.size(); i += 9) m->addTriangle(&t[i], &t[i + 3], &t[i + 6]);
    m->finalize();
    bytes = g_new_bytes - before;
    state.PauseTiming();
    delete m;
    state.ResumeTiming();
  }
  set_build_counters(state, bytes);
}

void BM_Build1MEmbree(benchmark::State& state) {
  const Tris& t = big_mesh();
  size_t n = t.size() / 9;
  long bytes = 0;
  for (auto _ : state) {
    long before = g_embree_bytes;
    RTCGeometry geom = rtcNewGeometry(embree_build_device(), RTC_GEOMETRY_TYPE_TRIANGLE);
    float* vb = (float*)rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                3 * sizeof(float), 3 * n);
    unsigned* ib = (unsigned*)rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0,
                                                      RTC_FORMAT_UINT3, 3 * sizeof(unsigned), n);
    std::memcpy(vb, t.data(), t.size() * sizeof(float));
    for (size_t i = 0; i < 3 * n; i++) ib[i] = (unsigned)i;
    rtcCommitGeometry(geom);
    RTCScene scene = rtcNewScene(embree_build_device());
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
    rtcAttachGeometry(scene, geom);
    rtcReleaseGeometry(geom);
    rtcCommitScene(scene);
    bytes = g_embree_bytes - before;
    state.PauseTiming();
    rtcReleaseScene(scene);
    state.ResumeTiming();
  }
  set_build_counters(state, bytes);
}

void BM_Build1MBullet(benchmark::State& state) {
  const Tris& t = big_mesh();
  long bytes = 0;
  for (auto _ : state) {
    long before = g_bullet_bytes;
    btTriangleMesh* mesh = new btTriangleMesh();
    for (size_t i = 0; i + 9 <= t.size(); i += 9)
      mesh->addTriangle(btVector3(t[i], t[i + 1], t[i + 2]), btVector3(t[i + 3], t[i + 4], t[i + 5]),
                        btVector3(t[i + 6], t[i + 7], t[i + 8]));
    btBvhTriangleMeshShape* shape = new btBvhTriangleMeshShape(mesh, true);
    bytes = g_bullet_bytes - before;
    state.PauseTiming();
    delete shape;
    delete mesh;
    state.ResumeTiming();
  }
  set_build_counters(state, bytes);
}

BENCHMARK(BM_MeshOurs)->DenseRange(0, kPairCount - 1);
BENCHMARK(BM_MeshFcl)->DenseRange(0, kPairCount - 1);
BENCHMARK(BM_RayOurs)->DenseRange(0, kRaySetCount - 1);
BENCHMARK(BM_RayBullet)->DenseRange(0, kRaySetCount - 1);
BENCHMARK(BM_RayEmbree)->DenseRange(0, kRaySetCount - 1);
BENCHMARK(BM_RayEmbree8)->DenseRange(0, kRaySetCount - 1);
BENCHMARK(BM_PlacementsFclFaster)->Iterations(1);
BENCHMARK(BM_Build1MOurs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build1MEmbree)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build1MBullet)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The C++ allocation functions, counting the heap bytes they hold (the
// allocator's usable size of each block) for the memory rows. Not inlined,
// so the compiler sees them only as the allocation functions they are.
__attribute__((noinline)) void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  g_new_bytes += (long)malloc_usable_size(p);
  return p;
}
__attribute__((noinline)) void* operator new[](size_t size) { return operator new(size); }
__attribute__((noinline)) void operator delete(void* p) noexcept {
  if (!p) return;
  g_new_bytes -= (long)malloc_usable_size(p);
  std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p) noexcept { operator delete(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { operator delete(p); }
__attribute__((noinline)) void operator delete[](void* p, size_t) noexcept { operator delete(p); }
// The same for over-aligned types (the collision library's tree nodes):
// these go through their own allocation functions.
__attribute__((noinline)) void* operator new(size_t size, std::align_val_t al) {
  size_t a = std::max((size_t)al, sizeof(void*));
  void* p = nullptr;
  if (posix_memalign(&p, a, size ? size : 1) != 0) throw std::bad_alloc();
  g_new_bytes += (long)malloc_usable_size(p);
  return p;
}
__attribute__((noinline)) void* operator new[](size_t size, std::align_val_t al) {
  return operator new(size, al);
}
__attribute__((noinline)) void operator delete(void* p, std::align_val_t) noexcept {
  operator delete(p);
}
__attribute__((noinline)) void operator delete[](void* p, std::align_val_t) noexcept {
  operator delete(p);
}
__attribute__((noinline)) void operator delete(void* p, size_t, std::align_val_t) noexcept {
  operator delete(p);
}
__attribute__((noinline)) void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  operator delete(p);
}

int main(int argc, char** argv) {
  // Before Bullet allocates anything, so every block it frees went through
  // the counting hook.
  btAlignedAllocSetCustom(bullet_alloc, bullet_free);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
