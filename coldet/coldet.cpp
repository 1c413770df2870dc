// Triangle meshes with an axis-aligned box tree in model space.
//
// finalize() sorts the triangles into a binary tree of boxes (median split
// along the longest axis of the triangle centres), kept in one flat array in
// depth-first order: an inner node's left child follows it, the right child's
// index is stored. Queries walk the tree with a fixed stack on the C stack, so
// nothing allocates once a mesh is built.
//
// Mesh against mesh: the other mesh is carried into this mesh's model space
// by one affine map; its boxes become parallelepipeds there, tested against
// ours on their face normals. Rays are carried into model space as well;
// affine maps keep the ray parameter s, so segment bounds need no scaling.
// Rays walk a coarser copy of the tree (leaves of up to kRayLeafSize
// triangles) whose leaves are looked at four triangles at a time.
//
// The yes/no answer at the leaves is exact (coldet_tri); the trees only
// cull, and their boxes carry enough slack that rounding in the culling
// never drops a pair of touching triangles or a triangle a ray touches.
#include "coldet.h"
#include "coldet_tri.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Triangles per leaf.
const int kLeafSize = 2;
// Two triangles get a leaf each when their boxes' surfaces add up to less
// than this share of their common box's surface.
const float kSplitShare = 1.0f;
// Triangles per leaf of the rays' tree: a subtree with no more than this
// many triangles is tested triangle by triangle, four at a time in float
// (leaf_candidates), which costs less than the boxes it replaces. Measured
// on the game's meshes: 32 beat 4, 8, 16 and 64.
const int kRayLeafSize = 32;
// Deepest tree the fixed query stacks allow. A median split halves the
// triangle count per level, so even 2^31 triangles stay far below this.
const int kMaxDepth = 48;
// Boxes grow by this share of the mesh's size, so rounding in the box tests
// can never cut away a touching pair of triangles.
const float kBoxSlack = 1e-5f;

struct Node {
  float c[3];     // box centre
  float e[3];     // box half sizes, slack included
  int32_t right;  // inner node: index of the right child; leaf: first triangle
  int32_t count;  // leaf: triangle count; inner node: 0
};

// A placement: world = L * p + t, with L's inverse kept for the way back.
struct Placement {
  double L[3][3];
  double t[3];
  double inv[3][3];
  bool valid;
};

Placement make_placement(const float* m) {
  Placement p;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) p.L[c][r] = m[4 * r + c];
  for (int c = 0; c < 3; c++) p.t[c] = m[12 + c];
  const double(*a)[3] = p.L;
  double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  p.valid = std::isfinite(det) && det != 0.0 && std::isfinite(p.t[0]) &&
            std::isfinite(p.t[1]) && std::isfinite(p.t[2]);
  if (!p.valid) return p;
  double k = 1.0 / det;
  p.inv[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * k;
  p.inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
  p.inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
  p.inv[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * k;
  p.inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
  p.inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
  p.inv[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * k;
  p.inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
  p.inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      if (!std::isfinite(p.inv[r][c])) p.valid = false;
  return p;
}

// The other mesh's model space seen from ours: x = R * p + T. C holds the
// cofactor columns of R (the face normals of a placed box), det R's
// determinant; the A-prefixed copies are absolute values plus a little slack
// so that rounding cannot produce a false separating axis.
struct Relative {
  double Rd[3][3], Td[3];
  float R[3][3], T[3], C[3][3];
  float AR[3][3], AC[3][3], adet;
  float scale;  // cube root of |det|: how much the other's boxes grow
};

void make_relative(const Placement& a, const Placement& b, Relative* x) {
  double dt[3] = {b.t[0] - a.t[0], b.t[1] - a.t[1], b.t[2] - a.t[2]};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++)
      x->Rd[i][j] = a.inv[i][0] * b.L[0][j] + a.inv[i][1] * b.L[1][j] + a.inv[i][2] * b.L[2][j];
    x->Td[i] = a.inv[i][0] * dt[0] + a.inv[i][1] * dt[1] + a.inv[i][2] * dt[2];
  }
  const double(*r)[3] = x->Rd;
  double c[3][3];
  for (int l = 0; l < 3; l++) {
    int j = (l + 1) % 3, k = (l + 2) % 3;
    c[0][l] = r[1][j] * r[2][k] - r[2][j] * r[1][k];
    c[1][l] = r[2][j] * r[0][k] - r[0][j] * r[2][k];
    c[2][l] = r[0][j] * r[1][k] - r[1][j] * r[0][k];
  }
  double det = r[0][0] * c[0][0] + r[1][0] * c[1][0] + r[2][0] * c[2][0];
  double rmax = 0, cmax = 0;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      rmax = std::max(rmax, std::fabs(r[i][j]));
      cmax = std::max(cmax, std::fabs(c[i][j]));
    }
  for (int i = 0; i < 3; i++) {
    x->T[i] = (float)x->Td[i];
    for (int j = 0; j < 3; j++) {
      x->R[i][j] = (float)r[i][j];
      x->C[i][j] = (float)c[i][j];
      x->AR[i][j] = (float)(std::fabs(r[i][j]) + 1e-5 * rmax);
      x->AC[i][j] = (float)(std::fabs(c[i][j]) + 1e-5 * cmax);
    }
  }
  x->adet = (float)(std::fabs(det) + 1e-5 * cmax * rmax);
  x->scale = (float)std::cbrt(std::fabs(det));
}

// True when box a (our space) and box b (the other's space, carried over by
// x) are apart along one of the six face normals: our three axes and the
// other box's three. The nine edge-against-edge directions are left out on
// purpose: they cost more than the few extra box pairs they would cut, and
// the triangle tests at the leaves are exact either way.
inline bool boxes_apart(const Relative& x, const Node& a, const Node& b) {
  float D[3];
  for (int i = 0; i < 3; i++)
    D[i] = x.R[i][0] * b.c[0] + x.R[i][1] * b.c[1] + x.R[i][2] * b.c[2] + x.T[i] - a.c[i];
  for (int i = 0; i < 3; i++) {
    float rb = x.AR[i][0] * b.e[0] + x.AR[i][1] * b.e[1] + x.AR[i][2] * b.e[2];
    if (std::fabs(D[i]) > a.e[i] + rb) return true;
  }
  for (int l = 0; l < 3; l++) {
    float proj = x.C[0][l] * D[0] + x.C[1][l] * D[1] + x.C[2][l] * D[2];
    float ra = x.AC[0][l] * a.e[0] + x.AC[1][l] * a.e[1] + x.AC[2][l] * a.e[2];
    if (std::fabs(proj) > ra + x.adet * b.e[l]) return true;
  }
  return false;
}

// A ray in model space, ready for the box tests, in float when its numbers
// allow (the common case, and the faster one) or in double.
template <typename T>
struct BoxRay {
  T o[3], inv[3], ainv[3];
  T grow[3];  // added to every box's half size, see ray_box
};

// Parameter stretch [lo, hi] of the ray inside the box, clipped to [s0, s1].
// The rounding of the ray's origin and inverse direction in T and of these
// few operations stays below 8 units in the last place of T of (|o| + the
// mesh's largest coordinate) per axis, in units of the box's coordinates;
// the boxes grow by twice that (grow), so a ray that touches a triangle
// never misses the boxes around it. A zero direction component gets a huge
// inverse: the box's stretch on that axis then lies beyond any reachable s
// unless the origin lies within the box's extent there, and covers all of
// them when it does; where that product overflows, the max/min below
// ignore the NaN, which only keeps a box. (Boxes are larger than their
// triangles by the slack, so an origin exactly on a box face, the one case
// in between, cannot touch a triangle.)
template <typename T>
inline bool ray_box(const Node& n, const BoxRay<T>& r, T s0, T s1, T* lo, T* hi) {
  T l = s0, h = s1;
  for (int k = 0; k < 3; k++) {
    T mid = (n.c[k] - r.o[k]) * r.inv[k];
    T half = (n.e[k] + r.grow[k]) * r.ainv[k];
    l = std::max(l, mid - half);
    h = std::min(h, mid + half);
  }
  *lo = l;
  *hi = h;
  return l <= h;
}

template <typename T>
void make_box_ray(const double* om, const double* dm, double far, BoxRay<T>* r) {
  const double ulp = sizeof(T) == sizeof(float) ? 5.96e-8 : 1.12e-16;
  const double huge = sizeof(T) == sizeof(float) ? 1e30 : 1e200;
  for (int i = 0; i < 3; i++) {
    r->o[i] = (T)om[i];
    r->inv[i] = (T)(dm[i] == 0.0 ? huge : 1.0 / dm[i]);
    r->ainv[i] = std::fabs(r->inv[i]);
    r->grow[i] = (T)(16 * ulp * (std::fabs(om[i]) + far) + 1e-30);
  }
}

// A first look at a leaf's triangles, four at a time in float, that only
// throws out triangles the ray's line certainly misses: two of the three
// edge functions (as in coldet::ray_triangle_mesh) certainly of opposite
// signs. What it keeps goes on to the double test with its exact fallback,
// so the answers stay exact.
//
// Rounding: with the origin and shears rounded to float (1 eps of them;
// the shears within 2 double eps of exact before), each sheared coordinate
// lies within 5.2 eps of the exact one, eps = 2^-24, in units of its size
// bound M (coldet::ray_reach), and an edge function within 24.8 eps Mx My
// of the exact one; 32 eps Mx My is taken, grown by 5 % for the rounding
// of the bound itself, plus a floor for products that underflow. The
// look is only used where Mx My stays far from float's range.
struct FloatRay {
  float o[3], sx, sy, e;
  int X, Y, Z;
  bool on;
};

void make_float_ray(const coldet::Ray& r, FloatRay* f) {
  for (int c = 0; c < 3; c++) f->o[c] = (float)r.o[c];
  f->sx = (float)r.sx;
  f->sy = (float)r.sy;
  f->X = r.kx;
  f->Y = r.ky;
  f->Z = r.kz;
  double mx = r.w[r.kx] + std::fabs(r.sx) * r.w[r.kz];
  double my = r.w[r.ky] + std::fabs(r.sy) * r.w[r.kz];
  // A product that underflows adds up to 2^-149 to a coordinate, which the
  // edge functions multiply by the other axis' size: the floor covers it.
  double e = 1.05 * 32 * 5.9604644775390625e-8 * mx * my + 1e-43 * (mx + my + 1);
  f->on = mx < 1e15 && my < 1e15;
  f->e = (float)(e * (1 + 1e-6));
}

// Bit i set: triangle first + i may be hit (i < 4). soa holds the nine
// coordinates of every triangle as nine rows of stride floats.
inline unsigned leaf_candidates(const FloatRay& f, const float* soa, size_t stride, int first) {
  const float* p = soa + first;
  const size_t X = f.X * stride, Y = f.Y * stride, Z = f.Z * stride, s3 = 3 * stride;
#if defined(__SSE2__)
  const __m128 ox = _mm_set1_ps(f.o[f.X]), oy = _mm_set1_ps(f.o[f.Y]), oz = _mm_set1_ps(f.o[f.Z]);
  const __m128 sx = _mm_set1_ps(f.sx), sy = _mm_set1_ps(f.sy);
  __m128 px[3], py[3];
  for (int v = 0; v < 3; v++) {
    const float* q = p + v * s3;
    __m128 z = _mm_sub_ps(_mm_loadu_ps(q + Z), oz);
    px[v] = _mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(q + X), ox), _mm_mul_ps(sx, z));
    py[v] = _mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(q + Y), oy), _mm_mul_ps(sy, z));
  }
  __m128 U = _mm_sub_ps(_mm_mul_ps(px[2], py[1]), _mm_mul_ps(py[2], px[1]));
  __m128 V = _mm_sub_ps(_mm_mul_ps(px[0], py[2]), _mm_mul_ps(py[0], px[2]));
  __m128 W = _mm_sub_ps(_mm_mul_ps(px[1], py[0]), _mm_mul_ps(py[1], px[0]));
  const __m128 pe = _mm_set1_ps(f.e), ne = _mm_set1_ps(-f.e);
  __m128 anyp = _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(U, pe), _mm_cmpgt_ps(V, pe)), _mm_cmpgt_ps(W, pe));
  __m128 anyn = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(U, ne), _mm_cmplt_ps(V, ne)), _mm_cmplt_ps(W, ne));
  return ~(unsigned)_mm_movemask_ps(_mm_and_ps(anyp, anyn)) & 15u;
#else
  unsigned keep = 0;
  for (int i = 0; i < 4; i++) {
    float px[3], py[3];
    for (int v = 0; v < 3; v++) {
      const float* q = p + v * s3 + i;
      float z = q[Z] - f.o[f.Z];
      px[v] = (q[X] - f.o[f.X]) - f.sx * z;
      py[v] = (q[Y] - f.o[f.Y]) - f.sy * z;
    }
    float U = px[2] * py[1] - py[2] * px[1];
    float V = px[0] * py[2] - py[0] * px[2];
    float W = px[1] * py[0] - py[1] * px[0];
    bool anyp = U > f.e || V > f.e || W > f.e;
    bool anyn = U < -f.e || V < -f.e || W < -f.e;
    if (!(anyp && anyn)) keep |= 1u << i;
  }
  return keep;
#endif
}

// The smallest |s| within [lo, hi].
template <typename T>
inline T nearest_abs(T lo, T hi) {
  if (lo <= 0 && hi >= 0) return 0;
  return std::min(std::fabs(lo), std::fabs(hi));
}

class Mesh : public CollisionModel3D {
 public:
  Mesh() {
    float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    place_ = make_placement(id);
  }

  void addTriangle(const float* v1, const float* v2, const float* v3) override {
    tris_.insert(tris_.end(), v1, v1 + 3);
    tris_.insert(tris_.end(), v2, v2 + 3);
    tris_.insert(tris_.end(), v3, v3 + 3);
  }

  void finalize() override;

  void setTransform(const float* m) override { place_ = make_placement(m); }

  bool collision(CollisionModel3D* other, int accuracy_depth, int max_time,
                 const float* other_transform) override;

  bool rayCollision(const float* origin, const float* direction, bool closest, float segmin,
                    float segmax) override;

  bool getCollisionPoint(float* point, bool model_space) override {
    if (!have_point_) return false;
    const double* p = model_space ? point_model_ : point_world_;
    for (int c = 0; c < 3; c++) point[c] = (float)p[c];
    return true;
  }

 private:
  bool worth_splitting(int lo, int hi, const std::vector<int>& idx, const float* bmin,
                       const float* bmax) const;
  int build(std::vector<int>& idx, const std::vector<float>& centre, int lo, int hi, int depth);
  int build_ray_tree(int src, int* first, int* count);
  void set_point_from_model(const double* p);
  bool collide(Mesh& b, const Relative& x);
  template <typename T>
  bool walk_ray(const BoxRay<T>& br, const coldet::Ray& ray, const FloatRay& fr, double s0,
                double s1, bool closest, double* best_s) const;

  std::vector<float> tris_;  // nine floats a triangle; tree order after finalize
  std::vector<Node> nodes_;
  std::vector<double> tris_d_;          // tris_ in double, tree order
  std::vector<coldet::TriFacts> facts_;  // one per triangle, tree order
  // The rays' own view: the tree with small subtrees made leaves, and each
  // triangle's points and plane in one record, tree order.
  std::vector<Node> ray_nodes_;
  std::vector<float> ray_soa_;  // the points again, nine rows (see leaf_candidates)
  size_t ray_stride_ = 0;
  // Scratch for the mesh-against-mesh walk when this mesh is the other one:
  // its triangles carried into the asking mesh's space, each done once per
  // query (marked with the query's stamp).
  std::vector<double> moved_;
  std::vector<coldet::TriFacts> moved_facts_;
  std::vector<uint32_t> moved_stamp_;
  uint32_t stamp_ = 0;
  int tree_tris_ = 0;        // triangles the tree covers
  float slack_ = 0.0f;
  double far_ = 0.0;  // largest coordinate of any point, in model space
  Placement place_;
  bool have_point_ = false;
  double point_model_[3] = {0, 0, 0};
  double point_world_[3] = {0, 0, 0};
};

void Mesh::finalize() {
  // Triangles without area (repeated or collinear points, or not finite)
  // cannot be hit by a ray and would only upset the plane tests: leave them out.
  std::vector<float> kept;
  kept.reserve(tris_.size());
  for (size_t t = 0; t + 9 <= tris_.size(); t += 9) {
    const float* v = &tris_[t];
    bool finite = true;
    for (int k = 0; k < 9; k++) finite = finite && std::isfinite(v[k]);
    double vd[9];
    for (int k = 0; k < 9; k++) vd[k] = v[k];
    if (!finite || !coldet::triangle_has_area(vd)) continue;
    kept.insert(kept.end(), v, v + 9);
  }
  tris_.swap(kept);
  int n = (int)(tris_.size() / 9);
  tree_tris_ = n;
  nodes_.clear();
  ray_nodes_.clear();
  if (n == 0) return;

  float lo[3] = {tris_[0], tris_[1], tris_[2]}, hi[3] = {lo[0], lo[1], lo[2]};
  std::vector<float> centre(3 * n);
  std::vector<int> idx(n);
  for (int t = 0; t < n; t++) {
    idx[t] = t;
    for (int k = 0; k < 3; k++) {
      const float* v = &tris_[9 * t];
      centre[3 * t + k] = (v[k] + v[3 + k] + v[6 + k]) / 3.0f;
      for (int p = 0; p < 3; p++) {
        lo[k] = std::min(lo[k], v[3 * p + k]);
        hi[k] = std::max(hi[k], v[3 * p + k]);
      }
    }
  }
  float size = std::max(hi[0] - lo[0], std::max(hi[1] - lo[1], hi[2] - lo[2]));
  float far = std::max(std::max(std::fabs(lo[0]), std::fabs(hi[0])),
                       std::max(std::max(std::fabs(lo[1]), std::fabs(hi[1])),
                                std::max(std::fabs(lo[2]), std::fabs(hi[2]))));
  slack_ = kBoxSlack * std::max(size, far) + 1e-30f;
  far_ = (double)far + 2.0 * slack_;
  nodes_.reserve(2 * n);
  build(idx, centre, 0, n, 1);

  std::vector<float> sorted(tris_.size());
  for (int t = 0; t < n; t++)
    std::copy(&tris_[9 * idx[t]], &tris_[9 * idx[t]] + 9, &sorted[9 * t]);
  tris_.swap(sorted);
  // The mesh-against-mesh walk tests in double; keep this side's triangles
  // ready in that form.
  tris_d_.assign(tris_.begin(), tris_.end());
  facts_.resize(n);
  for (int t = 0; t < n; t++) coldet::triangle_facts(&tris_d_[9 * t], &facts_[t]);
  ray_stride_ = (size_t)n + 4;  // room for a last group of four
  ray_soa_.assign(9 * ray_stride_, 0.0f);
  for (int t = 0; t < n; t++)
    for (int k = 0; k < 9; k++) ray_soa_[k * ray_stride_ + t] = tris_[9 * t + k];
  ray_nodes_.clear();
  ray_nodes_.reserve(nodes_.size());
  int first, count;
  build_ray_tree(0, &first, &count);
  moved_.assign(9 * (size_t)n, 0.0);
  moved_facts_.resize(n);
  moved_stamp_.assign(n, 0);
  stamp_ = 0;
}

int Mesh::build(std::vector<int>& idx, const std::vector<float>& centre, int lo, int hi,
                int depth) {
  int me = (int)nodes_.size();
  nodes_.push_back(Node());
  float bmin[3], bmax[3], cmin[3], cmax[3];
  for (int k = 0; k < 3; k++) {
    bmin[k] = cmin[k] = 3.4e38f;
    bmax[k] = cmax[k] = -3.4e38f;
  }
  for (int i = lo; i < hi; i++) {
    const float* v = &tris_[9 * idx[i]];
    for (int k = 0; k < 3; k++) {
      for (int p = 0; p < 3; p++) {
        bmin[k] = std::min(bmin[k], v[3 * p + k]);
        bmax[k] = std::max(bmax[k], v[3 * p + k]);
      }
      cmin[k] = std::min(cmin[k], centre[3 * idx[i] + k]);
      cmax[k] = std::max(cmax[k], centre[3 * idx[i] + k]);
    }
  }
  Node& node = nodes_[me];
  for (int k = 0; k < 3; k++) {
    node.c[k] = 0.5f * bmin[k] + 0.5f * bmax[k];
    node.e[k] = 0.5f * bmax[k] - 0.5f * bmin[k] + slack_;
  }
  if ((hi - lo <= kLeafSize && !worth_splitting(lo, hi, idx, bmin, bmax)) || hi - lo == 1 ||
      depth >= kMaxDepth) {
    node.right = lo;
    node.count = hi - lo;
    return me;
  }
  int axis = 0;
  for (int k = 1; k < 3; k++)
    if (cmax[k] - cmin[k] > cmax[axis] - cmin[axis]) axis = k;
  int mid = (lo + hi) / 2;
  std::nth_element(idx.begin() + lo, idx.begin() + mid, idx.begin() + hi,
                   [&](int a, int b) { return centre[3 * a + axis] < centre[3 * b + axis]; });
  build(idx, centre, lo, mid, depth + 1);
  int right = build(idx, centre, mid, hi, depth + 1);
  nodes_[me].right = right;  // nodes_ may have moved: index again
  nodes_[me].count = 0;
  return me;
}

// Copies the subtree at nodes_[src] into ray_nodes_ (same depth-first
// layout), turning every subtree of at most kRayLeafSize triangles into one
// leaf; its triangles lie next to each other in tree order and its box
// already holds them all.
int Mesh::build_ray_tree(int src, int* first, int* count) {
  int me = (int)ray_nodes_.size();
  ray_nodes_.push_back(nodes_[src]);
  if (nodes_[src].count > 0) {
    *first = nodes_[src].right;
    *count = nodes_[src].count;
    return me;
  }
  int f1, c1, f2, c2;
  build_ray_tree(src + 1, &f1, &c1);
  int right = build_ray_tree(nodes_[src].right, &f2, &c2);
  *first = f1;
  *count = c1 + c2;
  if (*count <= kRayLeafSize) {
    ray_nodes_.resize(me + 1);
    ray_nodes_[me].right = f1;
    ray_nodes_[me].count = *count;
  } else {
    ray_nodes_[me].right = right;
  }
  return me;
}

// A pair of triangles stays one leaf unless their own boxes are much
// smaller than the box around both (big triangles meeting at an angle, as
// in the station): then two leaves let the walk skip most of the pair.
bool Mesh::worth_splitting(int lo, int hi, const std::vector<int>& idx, const float* bmin,
                           const float* bmax) const {
  if (hi - lo != 2) return false;
  auto area = [](const float* a, const float* b) {
    float x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
    return x * y + y * z + z * x;
  };
  float sum = 0;
  for (int i = lo; i < hi; i++) {
    const float* v = &tris_[9 * idx[i]];
    float mn[3], mx[3];
    for (int k = 0; k < 3; k++) {
      mn[k] = std::min(v[k], std::min(v[3 + k], v[6 + k]));
      mx[k] = std::max(v[k], std::max(v[3 + k], v[6 + k]));
    }
    sum += area(mn, mx);
  }
  return sum < kSplitShare * area(bmin, bmax);
}

void Mesh::set_point_from_model(const double* p) {
  for (int c = 0; c < 3; c++) {
    point_model_[c] = p[c];
    point_world_[c] = place_.L[c][0] * p[0] + place_.L[c][1] * p[1] + place_.L[c][2] * p[2] +
                      place_.t[c];
  }
  have_point_ = true;
}

bool Mesh::collide(Mesh& b, const Relative& x) {
  if (++b.stamp_ == 0) {  // the stamp wrapped: forget every old mark
    std::fill(b.moved_stamp_.begin(), b.moved_stamp_.end(), 0u);
    b.stamp_ = 1;
  }
  const uint32_t stamp = b.stamp_;
  const Node* na = nodes_.data();
  const Node* nb = b.nodes_.data();
  float grow = x.scale;
  int stack[2 * (2 * kMaxDepth + 4)];
  int sp = 0;
  stack[sp++] = 0;
  stack[sp++] = 0;
  while (sp > 0) {
    int ib = stack[--sp];
    int ia = stack[--sp];
    const Node& a = na[ia];
    const Node& bn = nb[ib];
    if (boxes_apart(x, a, bn)) continue;
    if (a.count > 0 && bn.count > 0) {
      for (int j = 0; j < bn.count; j++) {
        int tj = bn.right + j;
        double* pb = &b.moved_[9 * (size_t)tj];
        if (b.moved_stamp_[tj] != stamp) {
          const double* tb = &b.tris_d_[9 * (size_t)tj];
          for (int p = 0; p < 3; p++)
            for (int i = 0; i < 3; i++)
              pb[3 * p + i] = x.Rd[i][0] * tb[3 * p] + x.Rd[i][1] * tb[3 * p + 1] +
                              x.Rd[i][2] * tb[3 * p + 2] + x.Td[i];
          coldet::triangle_box(pb, &b.moved_facts_[tj]);
          b.moved_stamp_[tj] = stamp;
        }
        for (int i = 0; i < a.count; i++) {
          const double* pa = &tris_d_[9 * (a.right + i)];
          if (coldet::triangles_overlap_facts(pa, facts_[a.right + i], pb, b.moved_facts_[tj])) {
            double p[3];
            coldet::triangles_common_point(pa, pb, p);
            set_point_from_model(p);
            return true;
          }
        }
      }
      continue;
    }
    // Open the bigger box (or the only inner one); each step adds at most
    // one entry, so the stack never holds more than the two depths together.
    float sa = a.e[0] + a.e[1] + a.e[2];
    float sb = (bn.e[0] + bn.e[1] + bn.e[2]) * grow;
    if (bn.count > 0 || (a.count == 0 && sa >= sb)) {
      stack[sp++] = ia + 1;
      stack[sp++] = ib;
      stack[sp++] = a.right;
      stack[sp++] = ib;
    } else {
      stack[sp++] = ia;
      stack[sp++] = ib + 1;
      stack[sp++] = ia;
      stack[sp++] = bn.right;
    }
  }
  return false;
}

bool Mesh::collision(CollisionModel3D* other, int, int, const float* other_transform) {
  have_point_ = false;
  Mesh* b = dynamic_cast<Mesh*>(other);
  if (!b || nodes_.empty() || b->nodes_.empty()) return false;
  Placement pb = other_transform ? make_placement(other_transform) : b->place_;
  if (!place_.valid || !pb.valid) return false;
  Relative x;
  make_relative(place_, pb, &x);
  return collide(*b, x);
}

template <typename T>
bool Mesh::walk_ray(const BoxRay<T>& br, const coldet::Ray& ray, const FloatRay& fr, double s0,
                    double s1, bool closest, double* best_s) const {
  const Node* nodes = ray_nodes_.data();
  const float* tris = tris_.data();
  T lo, hi;
  if (!ray_box(nodes[0], br, (T)s0, (T)s1, &lo, &hi)) return false;
  bool found = false;
  double best_abs = 3.4e38;
  *best_s = 0.0;
  int stack[kMaxDepth + 2];
  T near[kMaxDepth + 2];
  int sp = 0;
  stack[sp] = 0;
  near[sp++] = nearest_abs(lo, hi);
  while (sp > 0) {
    --sp;
    if (found && near[sp] > best_abs) continue;
    const Node& n = nodes[stack[sp]];
    if (n.count > 0) {
      for (int g = 0; g < n.count && !(found && !closest); g += 4) {
        unsigned keep = fr.on ? leaf_candidates(fr, ray_soa_.data(), ray_stride_, n.right + g) : 15u;
        if (n.count - g < 4) keep &= (1u << (n.count - g)) - 1;
        for (int i = g; keep; i++, keep >>= 1) {
          double s;
          if (!(keep & 1u) || !coldet::ray_triangle(ray, tris + 9 * (n.right + i), s0, s1, &s))
            continue;
          if (!found || std::fabs(s) < best_abs) {
            found = true;
            *best_s = s;
            best_abs = std::fabs(s);
          }
          if (!closest) break;
        }
      }
      if (found && !closest) break;
      continue;
    }
    // Push the farther child first so the nearer one is searched first.
    int child[2] = {stack[sp] + 1, n.right};
    T cn[2];
    bool hit[2];
    for (int k = 0; k < 2; k++) {
      hit[k] = ray_box(nodes[child[k]], br, (T)s0, (T)s1, &lo, &hi);
      cn[k] = nearest_abs(lo, hi);
      if (found && cn[k] > best_abs) hit[k] = false;
    }
    int first = cn[0] <= cn[1] ? 0 : 1;
    int order[2] = {1 - first, first};
    for (int k = 0; k < 2; k++) {
      if (!hit[order[k]]) continue;
      stack[sp] = child[order[k]];
      near[sp++] = cn[order[k]];
    }
  }
  return found;
}

bool Mesh::rayCollision(const float* origin, const float* direction, bool closest, float segmin,
                        float segmax) {
  have_point_ = false;
  if (nodes_.empty() || !place_.valid) return false;
  if (!(segmin <= segmax || segmax <= segmin)) return false;  // a NaN bound
  double om[3], dm[3];
  double rel[3] = {origin[0] - place_.t[0], origin[1] - place_.t[1], origin[2] - place_.t[2]};
  for (int i = 0; i < 3; i++) {
    om[i] = place_.inv[i][0] * rel[0] + place_.inv[i][1] * rel[1] + place_.inv[i][2] * rel[2];
    dm[i] = place_.inv[i][0] * direction[0] + place_.inv[i][1] * direction[1] +
            place_.inv[i][2] * direction[2];
  }
  bool moving = false, small = true;
  for (int i = 0; i < 3; i++) {
    if (!std::isfinite(om[i]) || !std::isfinite(dm[i])) return false;
    moving = moving || dm[i] != 0.0;
    double ad = std::fabs(dm[i]);
    small = small && std::fabs(om[i]) < 1e30 && (ad == 0.0 || (ad > 1e-30 && ad < 1e30));
  }
  if (!moving) return false;
  coldet::Ray ray;
  coldet::ray_prepare(om, dm, &ray);
  coldet::ray_reach(&ray, far_);
  FloatRay fr;
  make_float_ray(ray, &fr);
  const double s0 = std::min(segmin, segmax), s1 = std::max(segmin, segmax);
  double best_s;
  bool found;
  if (small && far_ < 1e30) {
    BoxRay<float> br;
    make_box_ray(om, dm, far_, &br);
    found = walk_ray(br, ray, fr, s0, s1, closest, &best_s);
  } else {
    BoxRay<double> br;
    make_box_ray(om, dm, far_, &br);
    found = walk_ray(br, ray, fr, s0, s1, closest, &best_s);
  }
  if (!found) return false;
  for (int c = 0; c < 3; c++) {
    point_model_[c] = om[c] + (double)best_s * dm[c];
    point_world_[c] = (double)origin[c] + (double)best_s * direction[c];
  }
  have_point_ = true;
  return true;
}

}  // namespace

CollisionModel3D* newCollisionModel3D(bool) { return new Mesh; }
