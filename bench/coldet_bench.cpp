// Our collision meshes side by side with the Flexible Collision Library
// (mesh against mesh, OBBRSS trees) and Bullet (rays against a
// btBvhTriangleMeshShape), on the same shells and the same placements.
// Each benchmark iteration runs the whole fixed set of queries; the "hits"
// counter shows that every library gave the same answers.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>

#include <cmath>
#include <memory>
#include <vector>

#include "coldet.h"
#include "shells.h"

namespace {

using shells::Pose;
using shells::Tris;

typedef fcl::BVHModel<fcl::OBBRSSd> FclMesh;

struct Shape {
  Tris tris;
  float radius;
  CollisionModel3D* ours;
  std::shared_ptr<FclMesh> fcl;
  btTriangleMesh* bt_tris;
  btBvhTriangleMeshShape* bt;
};

// Shells like the game's collision models: an asteroid (320 triangles),
// the station's ring (500) and a fighter (60).
Shape make_shape(const Tris& t) {
  Shape s;
  s.tris = t;
  s.radius = shells::bound_radius(t);
  s.ours = shells::make_model(t);
  s.fcl = std::make_shared<FclMesh>();
  std::vector<fcl::Vector3d> pts;
  std::vector<fcl::Triangle> tri;
  s.bt_tris = new btTriangleMesh();
  for (size_t i = 0; i < t.size(); i += 9) {
    for (int k = 0; k < 3; k++) pts.emplace_back(t[i + 3 * k], t[i + 3 * k + 1], t[i + 3 * k + 2]);
    size_t n = pts.size();
    tri.emplace_back(n - 3, n - 2, n - 1);
    s.bt_tris->addTriangle(btVector3(t[i], t[i + 1], t[i + 2]),
                           btVector3(t[i + 3], t[i + 4], t[i + 5]),
                           btVector3(t[i + 6], t[i + 7], t[i + 8]));
  }
  s.fcl->beginModel();
  s.fcl->addSubModel(pts, tri);
  s.fcl->endModel();
  s.bt = new btBvhTriangleMeshShape(s.bt_tris, true);
  return s;
}

std::vector<Shape>& shapes() {
  static std::vector<Shape> all = {make_shape(shells::icosphere(2, 20.0f, 0.25f)),
                                   make_shape(shells::ring(25, 10, 60.0f, 8.0f)),
                                   make_shape(shells::fighter(14.0f))};
  return all;
}

const char* const kShapeNames[] = {"asteroid320", "station500", "fighter60"};

// One placement in both forms.
struct Placed {
  Pose pose;
  float gl[16];
  fcl::Transform3d fcl;
  btTransform bt;
};

Placed make_placed(const Pose& p) {
  Placed x;
  x.pose = p;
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

// Pairs of placements at centre distances from deep overlap to well apart:
// about half of them touch, a good share are near misses.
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

const int kPairs[][2] = {{0, 0}, {1, 0}, {2, 1}, {1, 1}};

PairSet& pair_set(int k) {
  static std::vector<PairSet> all = {make_pairs(0, 0), make_pairs(1, 0), make_pairs(2, 1),
                                     make_pairs(1, 1)};
  return all[k];
}

void label_pair(benchmark::State& state, int k) {
  state.SetLabel(std::string(kShapeNames[kPairs[k][0]]) + " vs " + kShapeNames[kPairs[k][1]]);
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

// Rays as the game casts them: from near a placed mesh, nearest hit, along
// a finite segment (Bullet needs an end point), half of them with a
// negative end that runs back against the direction.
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
    // Aimed near a point of the surface, so about half of the rays hit.
    size_t corner = 3 * (rng.next() % (t.size() / 3));
    double target[3];
    shells::to_world(p, &t[corner], target);
    float o[3], d[3];
    for (int c = 0; c < 3; c++) {
      o[c] = p.t[c] + rng.uniform(-2.5f * R, 2.5f * R);
      d[c] = (float)target[c] + rng.uniform(-0.4f * R, 0.4f * R) - o[c];
    }
    float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float end = 4.0f * R;
    for (int c = 0; c < 3; c++) d[c] /= len;
    if (i % 2) {  // point the other way and reach back
      for (int c = 0; c < 3; c++) d[c] = -d[c];
      end = -end;
    }
    s.origin.insert(s.origin.end(), o, o + 3);
    s.dir.insert(s.dir.end(), d, d + 3);
    s.end.push_back(end);
  }
  return s;
}

RaySet& ray_set(int shape) {
  static std::vector<RaySet> all = {make_rays(0), make_rays(1), make_rays(2)};
  return all[shape];
}

void BM_RayOurs(benchmark::State& state) {
  RaySet& s = ray_set((int)state.range(0));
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
  state.SetLabel(kShapeNames[s.shape]);
}

void BM_RayBullet(benchmark::State& state) {
  RaySet& s = ray_set((int)state.range(0));
  btCollisionObject object;
  object.setCollisionShape(shapes()[s.shape].bt);
  object.setWorldTransform(s.place.bt);
  int hits = 0;
  btVector3 point;
  for (auto _ : state) {
    hits = 0;
    for (size_t i = 0; i < s.end.size(); i++) {
      const float* o = &s.origin[3 * i];
      const float* d = &s.dir[3 * i];
      btVector3 from(o[0], o[1], o[2]);
      btVector3 to = from + btVector3(d[0], d[1], d[2]) * s.end[i];
      btTransform tf_from, tf_to;
      tf_from.setIdentity();
      tf_from.setOrigin(from);
      tf_to.setIdentity();
      tf_to.setOrigin(to);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      btCollisionWorld::rayTestSingle(tf_from, tf_to, &object, object.getCollisionShape(),
                                      object.getWorldTransform(), cb);
      if (cb.hasHit()) {
        point = cb.m_hitPointWorld;
        hits++;
      }
    }
    benchmark::DoNotOptimize(hits);
    benchmark::DoNotOptimize(point);
  }
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * (int64_t)s.end.size());
  state.SetLabel(kShapeNames[s.shape]);
}

BENCHMARK(BM_MeshOurs)->DenseRange(0, 3);
BENCHMARK(BM_MeshFcl)->DenseRange(0, 3);
BENCHMARK(BM_RayOurs)->DenseRange(0, 2);
BENCHMARK(BM_RayBullet)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
