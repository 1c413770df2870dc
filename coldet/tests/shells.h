// Closed triangle shells shaped like the game's collision models, built in
// code, and placements in the 16-float layout the library takes. Shared by
// the collision tests and the collision benchmark.
#ifndef COLDET_SHELLS_H
#define COLDET_SHELLS_H

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "coldet.h"

namespace shells {

// Nine floats a triangle.
typedef std::vector<float> Tris;

inline void add_tri(Tris& t, const float* a, const float* b, const float* c) {
  t.insert(t.end(), a, a + 3);
  t.insert(t.end(), b, b + 3);
  t.insert(t.end(), c, c + 3);
}

inline int tri_count(const Tris& t) { return (int)(t.size() / 9); }

// A subdivided icosahedron; bump > 0 pushes the points in and out by a
// smooth function of their direction, like an asteroid. subdiv 1 gives 80
// triangles, 2 gives 320.
inline Tris icosphere(int subdiv, float radius, float bump) {
  const float g = 1.6180340f;
  std::vector<float> p = {-1, g, 0, 1, g, 0, -1, -g, 0, 1, -g, 0, 0, -1, g, 0, 1, g,
                          0, -1, -g, 0, 1, -g, g, 0, -1, g, 0, 1, -g, 0, -1, -g, 0, 1};
  std::vector<int> f = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,
                        11, 10, 2, 10, 7, 6, 7, 1, 8, 3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8,
                        3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
  for (int s = 0; s < subdiv; s++) {
    std::map<std::pair<int, int>, int> mid;
    auto midpoint = [&](int a, int b) {
      std::pair<int, int> key(a < b ? a : b, a < b ? b : a);
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      int n = (int)(p.size() / 3);
      for (int k = 0; k < 3; k++) p.push_back(0.5f * (p[3 * a + k] + p[3 * b + k]));
      mid[key] = n;
      return n;
    };
    std::vector<int> g2;
    for (size_t i = 0; i < f.size(); i += 3) {
      int a = f[i], b = f[i + 1], c = f[i + 2];
      int ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
      int nf[12] = {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca};
      g2.insert(g2.end(), nf, nf + 12);
    }
    f.swap(g2);
  }
  for (size_t i = 0; i < p.size(); i += 3) {
    float x = p[i], y = p[i + 1], z = p[i + 2];
    float len = std::sqrt(x * x + y * y + z * z);
    x /= len; y /= len; z /= len;
    float r = radius * (1.0f + bump * std::sin(3.1f * x + 1.7f) * std::cos(2.3f * y - 0.4f) *
                                   std::sin(2.9f * z + 0.9f));
    p[i] = r * x; p[i + 1] = r * y; p[i + 2] = r * z;
  }
  Tris t;
  for (size_t i = 0; i < f.size(); i += 3)
    add_tri(t, &p[3 * f[i]], &p[3 * f[i + 1]], &p[3 * f[i + 2]]);
  return t;
}

// An axis-aligned box of half sizes h, each face cut into n x n squares.
inline Tris box(int n, float hx, float hy, float hz) {
  const float h[3] = {hx, hy, hz};
  Tris t;
  for (int axis = 0; axis < 3; axis++) {
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (int side = -1; side <= 1; side += 2) {
      for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
          float q[4][3];
          int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
          for (int k = 0; k < 4; k++) {
            q[k][axis] = side * h[axis];
            q[k][u] = -h[u] + 2 * h[u] * (float)(i + di[k]) / (float)n;
            q[k][v] = -h[v] + 2 * h[v] * (float)(j + dj[k]) / (float)n;
          }
          add_tri(t, q[0], q[1], q[2]);
          add_tri(t, q[0], q[2], q[3]);
        }
      }
    }
  }
  return t;
}

// A ring around the y axis, like a station's wheel: big radius R, tube
// radius r; segments x sides x 2 triangles.
inline Tris ring(int segments, int sides, float R, float r) {
  std::vector<float> p;
  for (int i = 0; i < segments; i++) {
    float a = 6.2831853f * (float)i / (float)segments;
    for (int j = 0; j < sides; j++) {
      float b = 6.2831853f * (float)j / (float)sides;
      float w = R + r * std::cos(b);
      p.push_back(w * std::cos(a));
      p.push_back(r * std::sin(b));
      p.push_back(w * std::sin(a));
    }
  }
  Tris t;
  for (int i = 0; i < segments; i++) {
    for (int j = 0; j < sides; j++) {
      int a = i * sides + j, b = ((i + 1) % segments) * sides + j;
      int c = ((i + 1) % segments) * sides + (j + 1) % sides, d = i * sides + (j + 1) % sides;
      add_tri(t, &p[3 * a], &p[3 * b], &p[3 * c]);
      add_tri(t, &p[3 * a], &p[3 * c], &p[3 * d]);
    }
  }
  return t;
}

// A fighter: a flat, wide hull lofted through three cross-sections between
// a nose point (at -z) and a tail point; 60 triangles.
inline Tris fighter(float length) {
  const int n = 10;
  const float ring_z[3] = {-0.25f, 0.1f, 0.4f};
  const float ring_w[3] = {0.12f, 0.45f, 0.3f};
  const float ring_h[3] = {0.08f, 0.1f, 0.12f};
  std::vector<float> p;
  for (int k = 0; k < 3; k++)
    for (int j = 0; j < n; j++) {
      float a = 6.2831853f * (float)j / (float)n;
      p.push_back(length * ring_w[k] * std::cos(a));
      p.push_back(length * ring_h[k] * std::sin(a));
      p.push_back(length * ring_z[k]);
    }
  const float nose[3] = {0, 0, -0.5f * length};
  const float tail[3] = {0, 0.02f * length, 0.5f * length};
  Tris t;
  for (int j = 0; j < n; j++) {
    int j1 = (j + 1) % n;
    add_tri(t, nose, &p[3 * j1], &p[3 * j]);
    for (int k = 0; k < 2; k++) {
      int a = k * n + j, b = k * n + j1, c = (k + 1) * n + j1, d = (k + 1) * n + j;
      add_tri(t, &p[3 * a], &p[3 * b], &p[3 * c]);
      add_tri(t, &p[3 * a], &p[3 * c], &p[3 * d]);
    }
    add_tri(t, tail, &p[3 * (2 * n + j)], &p[3 * (2 * n + j1)]);
  }
  return t;
}

inline CollisionModel3D* make_model(const Tris& t) {
  CollisionModel3D* m = newCollisionModel3D(false);
  for (size_t i = 0; i + 9 <= t.size(); i += 9) m->addTriangle(&t[i], &t[i + 3], &t[i + 6]);
  m->finalize();
  return m;
}

// A placement as the game keeps it: v's rows are the unit's axes in world
// space (any 3x3 is allowed here), t its position. A model point p lands at
// world[c] = sum_r p[r] * v[r][c] + t[c].
struct Pose {
  float v[3][3];
  float t[3];
};

inline void to_gl(const Pose& p, float* m) {
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) m[4 * r + c] = p.v[r][c];
    m[4 * r + 3] = 0.0f;
  }
  for (int c = 0; c < 3; c++) m[12 + c] = p.t[c];
  m[15] = 1.0f;
}

inline void to_world(const Pose& p, const float* in, double* out) {
  for (int c = 0; c < 3; c++)
    out[c] = (double)in[0] * p.v[0][c] + (double)in[1] * p.v[1][c] + (double)in[2] * p.v[2][c] +
             p.t[c];
}

// A small fixed random generator, so every run sees the same cases.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 6364136223846793005ull + 1442695040888963407ull) {}
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return (uint32_t)(s >> 33);
  }
  float uniform(float lo, float hi) { return lo + (hi - lo) * (float)next() / 2147483648.0f; }
};

// A rotation from a random unit quaternion.
inline void random_rotation(Rng& rng, float v[3][3]) {
  float q[4], len;
  do {
    for (int k = 0; k < 4; k++) q[k] = rng.uniform(-1, 1);
    len = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  } while (len > 1.0f || len < 1e-4f);
  len = std::sqrt(len);
  float w = q[0] / len, x = q[1] / len, y = q[2] / len, z = q[3] / len;
  float m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                   {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                   {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) v[r][c] = m[r][c];
}

// Radius of the smallest origin-centred ball around the shell.
inline float bound_radius(const Tris& t) {
  float r = 0;
  for (size_t i = 0; i < t.size(); i += 3)
    r = std::fmax(r, std::sqrt(t[i] * t[i] + t[i + 1] * t[i + 1] + t[i + 2] * t[i + 2]));
  return r;
}

}  // namespace shells

#endif
