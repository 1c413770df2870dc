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
#include "coldet.h"
#include "coldet_tri.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Triangles per leaf.
const int kLeafSize = 2;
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

// Parameter stretch [lo, hi] of the ray inside the box, clipped to [s0, s1].
inline bool ray_box(const Node& n, const float* o, const float* inv, float s0, float s1,
                    float* lo, float* hi) {
  float l = s0, h = s1;
  for (int k = 0; k < 3; k++) {
    float mid = (n.c[k] - o[k]) * inv[k];
    float half = n.e[k] * std::fabs(inv[k]);
    l = std::max(l, mid - half);
    h = std::min(h, mid + half);
  }
  *lo = l;
  *hi = h;
  return l <= h;
}

// The smallest |s| within [lo, hi].
inline float nearest_abs(float lo, float hi) {
  if (lo <= 0.0f && hi >= 0.0f) return 0.0f;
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
  int build(std::vector<int>& idx, const std::vector<float>& centre, int lo, int hi, int depth);
  void set_point_from_model(const double* p);
  bool collide(Mesh& b, const Relative& x);

  std::vector<float> tris_;  // nine floats a triangle; tree order after finalize
  std::vector<Node> nodes_;
  std::vector<float> edges_;            // per triangle: first point, two edges
  std::vector<double> tris_d_;          // tris_ in double, tree order
  std::vector<coldet::Plane> planes_;   // one per triangle, tree order
  // Scratch for the mesh-against-mesh walk when this mesh is the other one:
  // its triangles carried into the asking mesh's space, each done once per
  // query (marked with the query's stamp).
  std::vector<double> moved_;
  std::vector<uint32_t> moved_stamp_;
  uint32_t stamp_ = 0;
  int tree_tris_ = 0;        // triangles the tree covers
  float slack_ = 0.0f;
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
    double e1[3] = {(double)v[3] - v[0], (double)v[4] - v[1], (double)v[5] - v[2]};
    double e2[3] = {(double)v[6] - v[0], (double)v[7] - v[1], (double)v[8] - v[2]};
    double n0 = e1[1] * e2[2] - e1[2] * e2[1];
    double n1 = e1[2] * e2[0] - e1[0] * e2[2];
    double n2 = e1[0] * e2[1] - e1[1] * e2[0];
    if (!finite || (n0 == 0 && n1 == 0 && n2 == 0)) continue;
    kept.insert(kept.end(), v, v + 9);
  }
  tris_.swap(kept);
  int n = (int)(tris_.size() / 9);
  tree_tris_ = n;
  nodes_.clear();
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
  nodes_.reserve(2 * n);
  build(idx, centre, 0, n, 1);

  std::vector<float> sorted(tris_.size());
  for (int t = 0; t < n; t++)
    std::copy(&tris_[9 * idx[t]], &tris_[9 * idx[t]] + 9, &sorted[9 * t]);
  tris_.swap(sorted);
  // The mesh-against-mesh walk tests in double; keep this side's triangles
  // and planes ready in that form.
  tris_d_.assign(tris_.begin(), tris_.end());
  edges_.resize(tris_.size());
  for (size_t t = 0; t < tris_.size(); t += 9)
    for (int k = 0; k < 3; k++) {
      edges_[t + k] = tris_[t + k];
      edges_[t + 3 + k] = tris_[t + 3 + k] - tris_[t + k];
      edges_[t + 6 + k] = tris_[t + 6 + k] - tris_[t + k];
    }
  planes_.resize(n);
  for (int t = 0; t < n; t++) coldet::triangle_plane(&tris_d_[9 * t], &planes_[t]);
  moved_.assign(9 * (size_t)n, 0.0);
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
    node.c[k] = 0.5f * (bmin[k] + bmax[k]);
    node.e[k] = 0.5f * (bmax[k] - bmin[k]) + slack_;
  }
  if (hi - lo <= kLeafSize || depth >= kMaxDepth) {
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
          b.moved_stamp_[tj] = stamp;
        }
        for (int i = 0; i < a.count; i++) {
          const double* pa = &tris_d_[9 * (a.right + i)];
          if (coldet::triangles_overlap_plane(pa, planes_[a.right + i], pb)) {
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

bool Mesh::rayCollision(const float* origin, const float* direction, bool closest, float segmin,
                        float segmax) {
  have_point_ = false;
  if (nodes_.empty() || !place_.valid) return false;
  float s0 = std::min(segmin, segmax), s1 = std::max(segmin, segmax);
  if (!(s0 <= s1)) return false;  // a NaN bound
  double om[3], dm[3];
  double rel[3] = {origin[0] - place_.t[0], origin[1] - place_.t[1], origin[2] - place_.t[2]};
  for (int i = 0; i < 3; i++) {
    om[i] = place_.inv[i][0] * rel[0] + place_.inv[i][1] * rel[1] + place_.inv[i][2] * rel[2];
    dm[i] = place_.inv[i][0] * direction[0] + place_.inv[i][1] * direction[1] +
            place_.inv[i][2] * direction[2];
  }
  float o[3], d[3], inv[3];
  bool moving = false;
  for (int i = 0; i < 3; i++) {
    o[i] = (float)om[i];
    d[i] = (float)dm[i];
    if (!std::isfinite(o[i]) || !std::isfinite(d[i])) return false;
    moving = moving || d[i] != 0.0f;
    // A zero component gets a huge finite inverse: the slab test then needs
    // no special case and never sees 0 * inf.
    inv[i] = std::fabs(d[i]) > 1e-30f ? 1.0f / d[i] : 1e30f;
  }
  if (!moving) return false;

  const Node* nodes = nodes_.data();
  float lo, hi;
  if (!ray_box(nodes[0], o, inv, s0, s1, &lo, &hi)) return false;
  bool found = false;
  float best_s = 0.0f, best_abs = 3.4e38f;
  int stack[kMaxDepth + 2];
  float near[kMaxDepth + 2];
  int sp = 0;
  stack[sp] = 0;
  near[sp++] = nearest_abs(lo, hi);
  while (sp > 0) {
    --sp;
    if (found && near[sp] > best_abs) continue;
    const Node& n = nodes[stack[sp]];
    if (n.count > 0) {
      for (int i = 0; i < n.count; i++) {
        float s;
        const float* t = &edges_[9 * (n.right + i)];
        if (!coldet::ray_triangle_edges(o, d, t, t + 3, t + 6, &s)) continue;
        if (s < s0 || s > s1) continue;
        if (!found || std::fabs(s) < best_abs) {
          found = true;
          best_s = s;
          best_abs = std::fabs(s);
        }
        if (!closest) break;
      }
      if (found && !closest) break;
      continue;
    }
    // Push the farther child first so the nearer one is searched first.
    int child[2] = {stack[sp] + 1, n.right};
    float cn[2];
    bool hit[2];
    for (int k = 0; k < 2; k++) {
      hit[k] = ray_box(nodes[child[k]], o, inv, s0, s1, &lo, &hi);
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
