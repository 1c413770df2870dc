// Building a mesh's tree (Mesh::finalize): the triangles sorted into a
// four-wide box tree by the binned surface area heuristic, each node's
// triangles split in two, then again and again the part with the largest
// surface, up to four parts; leaves of up to kLeafMax triangles, kept once
// in float as groups of nine rows of four (structure of arrays), each with
// its slab. Built once (not one of the walks' copies).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "coldet_tri.h"
#include "lanes.h"
#include "mesh.h"
#include "tree.h"

namespace coldet {

// A triangle as the build sees it: its box, and which of the triangles
// handed to the build it is. The build sorts these records themselves,
// so every pass over a node's triangles reads them side by side, and
// reads each box as two rows of four floats.
struct alignas(16) Prim {
  float lo[3];
  int32_t tri;
  float hi[3];
  float zero;  // keeps the fourth lane of hi a number
};

// A prim's corners as rows, the fourth lanes zero.
#if defined(__SSE2__)
inline F4 prim_lo(const Prim& p) {
  return {_mm_and_ps(_mm_load_ps(p.lo), _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)))};
}
#else
inline F4 prim_lo(const Prim& p) { return {{p.lo[0], p.lo[1], p.lo[2], 0.0f}}; }
#endif
inline F4 prim_hi(const Prim& p) { return load4(p.hi); }
// The centre, as the build bins it.
inline F4 centre_of(F4 lo, F4 hi) { return all4(0.5f) * lo + all4(0.5f) * hi; }

inline float half_area(const float* lo, const float* hi) {
  float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
  return x * y + y * z + z * x;
}

// A box being grown around points or boxes, in rows of four floats (the
// fourth lane unused).
struct Bounds {
  F4 lo = all4(3.4e38f), hi = all4(-3.4e38f);
};

inline void grow(Bounds* b, F4 lo, F4 hi) {
  b->lo = min4(b->lo, lo);
  b->hi = max4(b->hi, hi);
}

inline float half_area(const Bounds& b) {
  float lo[4], hi[4];
  store4(lo, b.lo);
  store4(hi, b.hi);
  return half_area(lo, hi);
}

// A run of the build's records that becomes one child of a node:
// prims[first, first + count), the box around its triangles and the box
// of their centres, its depth in the binary tree of splits, and how it
// splits, found by find_split: a leaf, or a plane between bins of the
// centres (axis, bin), or, where no plane parts the centres (axis -1),
// halves by count.
struct Range {
  int first = 0, count = 0, depth = 0;
  Bounds box, cbox;
  int axis = -1, bin = 0;
  bool leaf = false;
};

// Fills in the box and the centres' box of r's records.
void bound_range(const Prim* prims, Range* r) {
  Bounds box, cbox;
  for (int i = r->first; i < r->first + r->count; i++) {
    F4 lo = prim_lo(prims[i]), hi = prim_hi(prims[i]), c = centre_of(lo, hi);
    grow(&box, lo, hi);
    grow(&cbox, c, c);
  }
  r->box = box;
  r->cbox = cbox;
}

// The bin of centre c on each axis: (c - clo) * scale, cut to the last bin.
inline void bins_of(F4 c, F4 clo, F4 scale, int* bin) {
  float f[4];
  store4(f, min4((c - clo) * scale, all4((float)(kBins - 1))));
  for (int k = 0; k < 3; k++) bin[k] = (int)f[k];
}

// What n triangles cost a ray that reaches their box, if they were leaves.
inline float leaves_cost(int n) { return kLeafCost * (float)((n + 3) >> 2) + kTriCost * (float)n; }

// The best split of r by the binned surface area heuristic, or that r
// stays a leaf. The three axes are binned in one pass over the records.
void find_split(const Prim* prims, Range* r) {
  r->axis = -1;
  r->bin = 0;
  r->leaf = r->count == 1;
  if (r->leaf) return;
  float clo[4], chi[4];
  store4(clo, r->cbox.lo);
  store4(chi, r->cbox.hi);
  int widest = 0;
  for (int k = 1; k < 3; k++)
    if (chi[k] - clo[k] > chi[widest] - clo[widest]) widest = k;
  bool use[3];
  alignas(16) float scale[4] = {0, 0, 0, 0};
  for (int k = 0; k < 3; k++) {
    float extent = chi[k] - clo[k];
    use[k] = extent > 0 && (r->count <= kAllAxesBelow || k == widest);
    if (use[k]) scale[k] = kBins / extent;
  }
  struct Bin {
    Bounds box;
    int n = 0;
  };
  Bin bins[3][kBins];
  const F4 clo4 = r->cbox.lo, scale4 = load4(scale);
  for (int i = r->first; i < r->first + r->count; i++) {
    F4 lo = prim_lo(prims[i]), hi = prim_hi(prims[i]);
    int bin[3];
    bins_of(centre_of(lo, hi), clo4, scale4, bin);
    for (int k = 0; k < 3; k++) {
      if (!use[k]) continue;
      Bin& b = bins[k][bin[k]];
      b.n++;
      grow(&b.box, lo, hi);
    }
  }
  float best = 3.4e38f;
  for (int k = 0; k < 3; k++) {
    if (!use[k]) continue;
    // Areas and counts left of each plane, then right of it.
    float left_area[kBins];
    int left_cnt[kBins], n = 0;
    Bounds a;
    for (int b = 0; b < kBins - 1; b++) {
      n += bins[k][b].n;
      grow(&a, bins[k][b].box.lo, bins[k][b].box.hi);
      left_cnt[b] = n;
      left_area[b] = n ? half_area(a) : 0.0f;
    }
    n = 0;
    a = Bounds();
    for (int b = kBins - 1; b > 0; b--) {
      n += bins[k][b].n;
      grow(&a, bins[k][b].box.lo, bins[k][b].box.hi);
      int nl = left_cnt[b - 1];
      if (nl == 0 || n == 0) continue;
      float cost = left_area[b - 1] * leaves_cost(nl) + half_area(a) * leaves_cost(n);
      if (cost < best) {
        best = cost;
        r->axis = k;
        r->bin = b;
      }
    }
  }
  float area = half_area(r->box);
  float leaf_cost = leaves_cost(r->count);
  float split_cost = area > 0 ? kStepCost + best / area : 3.4e38f;
  r->leaf = r->count <= kLeafMax && (r->axis < 0 || leaf_cost <= split_cost);
}

// Splits r (not a leaf) into *left and *right as find_split chose, and
// finds how each of them splits in turn. The pass that sorts the records
// to either side grows both sides' boxes on the way.
void split_range(Prim* prims, const Range& r, Range* left, Range* right) {
  const int first = r.first, end = r.first + r.count;
  int mid = first;
  *left = Range();
  *right = Range();
  if (r.axis >= 0 && r.depth < kMaxDepth) {
    const int k = r.axis, bin = r.bin;
    float clo[4], chi[4];
    store4(clo, r.cbox.lo);
    store4(chi, r.cbox.hi);
    alignas(16) float scale[4] = {0, 0, 0, 0};
    scale[k] = kBins / (chi[k] - clo[k]);
    const F4 clo4 = r.cbox.lo, scale4 = load4(scale);
    Bounds lbox, lc, rbox, rc;
    // Which side p goes to, taking it into that side's boxes.
    auto goes_left = [&](const Prim& p) {
      F4 lo = prim_lo(p), hi = prim_hi(p), c = centre_of(lo, hi);
      int b[3];
      bins_of(c, clo4, scale4, b);
      bool l = b[k] < bin;
      grow(l ? &lbox : &rbox, lo, hi);
      grow(l ? &lc : &rc, c, c);
      return l;
    };
    int i = first, j = end - 1;
    for (;;) {
      while (i <= j && goes_left(prims[i])) i++;
      while (i <= j && !goes_left(prims[j])) j--;
      if (i > j) break;
      // prims[i] went right and prims[j] left: both are counted already.
      std::swap(prims[i++], prims[j--]);
    }
    mid = i;
    left->box = lbox;
    left->cbox = lc;
    right->box = rbox;
    right->cbox = rc;
  }
  left->first = first;
  left->count = mid - first;
  right->first = mid;
  right->count = end - mid;
  if (mid == first || mid == end) {
    // No plane separates the centres (or the tree grew too deep): halve by
    // count along the widest spread of the centres.
    float clo[4], chi[4];
    store4(clo, r.cbox.lo);
    store4(chi, r.cbox.hi);
    int k = 0;
    for (int c = 1; c < 3; c++)
      if (chi[c] - clo[c] > chi[k] - clo[k]) k = c;
    mid = first + r.count / 2;
    std::nth_element(prims + first, prims + mid, prims + end, [k](const Prim& a, const Prim& b) {
      return 0.5f * a.lo[k] + 0.5f * a.hi[k] < 0.5f * b.lo[k] + 0.5f * b.hi[k];
    });
    left->count = mid - first;
    right->first = mid;
    right->count = end - mid;
    bound_range(prims, left);
    bound_range(prims, right);
  }
  left->depth = right->depth = r.depth + 1;
  find_split(prims, left);
  find_split(prims, right);
}

void Mesh::finalize() {
  // The triangles already in the tree come first, then the new ones.
  if (tree_slots_ > 0) {
    std::vector<std::vector<float>> newer;
    newer.swap(added_);
    added_count_ = 0;
    // Empty slots come along as NaN and are dropped below.
    for (int t = 0; t < tree_slots_; t++) {
      float v[9];
      tri_at(t, v);
      add_tri(v, v + 3, v + 6);
    }
    for (const std::vector<float>& b : newer)
      for (size_t i = 0; i + 9 <= b.size(); i += 9) add_tri(&b[i], &b[i + 3], &b[i + 6]);
  }
  tree_slots_ = 0;
  std::vector<Node4>().swap(nodes_);
  std::vector<float>().swap(soa_);
  std::vector<Slab>().swap(slabs_);
  root_ = kEmpty;

  // Triangles without area (repeated or collinear points, or not finite)
  // cannot be hit by a ray and would only upset the plane tests: they get
  // no record and so stay out of the tree.
  std::vector<Prim> prims;
  prims.reserve(added_count_);
  double far = 0, lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (size_t i = 0; i < added_count_; i++) {
    const float* v = added_tri(i);
    bool finite = true;
    for (int k = 0; k < 9; k++) finite = finite && std::isfinite(v[k]);
    double vd[9];
    for (int k = 0; k < 9; k++) vd[k] = v[k];
    if (!finite || !coldet::triangle_has_area(vd)) continue;
    Prim p;
    p.tri = (int32_t)i;
    p.zero = 0;
    for (int k = 0; k < 3; k++) {
      p.lo[k] = std::min(v[k], std::min(v[3 + k], v[6 + k]));
      p.hi[k] = std::max(v[k], std::max(v[3 + k], v[6 + k]));
      lo[k] = std::min(lo[k], (double)p.lo[k]);
      hi[k] = std::max(hi[k], (double)p.hi[k]);
      far = std::max(far, std::max(std::fabs((double)p.lo[k]), std::fabs((double)p.hi[k])));
    }
    prims.push_back(p);
  }
  const int n = (int)prims.size();
  if (n == 0) {
    std::vector<std::vector<float>>().swap(added_);
    added_count_ = 0;
    return;
  }
  for (int k = 0; k < 3; k++) centre_[k] = 0.5 * lo[k] + 0.5 * hi[k];
  double r2 = 0;
  for (const Prim& p : prims) {
    const float* t = added_tri((size_t)p.tri);
    for (int c = 0; c < 3; c++) {
      const float* v = t + 3 * c;
      double dx = v[0] - centre_[0], dy = v[1] - centre_[1], dz = v[2] - centre_[2];
      r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
    }
  }
  radius_ = std::sqrt(r2) * (1 + 1e-9) + 1e-300;
  double size = std::max(hi[0] - lo[0], std::max(hi[1] - lo[1], hi[2] - lo[2]));
  slack_ = (float)(kBoxSlack * std::max(size, far)) + 1e-30f;
  far_ = far + 2.0 * slack_;

  Range all;
  all.count = n;
  bound_range(prims.data(), &all);
  find_split(prims.data(), &all);
  nodes_.reserve((size_t)n / 8 + 1);
  std::vector<int> groups;  // each leaf's first and count in prims
  root_ = build(prims.data(), all, groups);
  float rlo[4], rhi[4];
  store4(rlo, all.box.lo - all4(slack_));
  store4(rhi, all.box.hi + all4(slack_));
  root_box_ = box_of(rlo, rhi);
  nodes_.shrink_to_fit();

  const size_t ng = groups.size() / 2;
  soa_.assign(36 * ng, NAN);
  for (size_t g = 0; g < ng; g++)
    for (int l = 0; l < groups[2 * g + 1]; l++) {
      const float* v = added_tri((size_t)prims[groups[2 * g] + l].tri);
      for (int k = 0; k < 9; k++) soa_[36 * g + 4 * k + l] = v[k];
    }
  tree_slots_ = (int)(4 * ng);
  slabs_.resize(ng);
  for (size_t g = 0; g < ng; g++) slabs_[g] = leaf_slab((int)g, groups[2 * g + 1]);
  std::vector<std::vector<float>>().swap(added_);
  added_count_ = 0;
}

// The four-wide node over r (not yet split, but find_split has looked at
// it): r is split, then again and again the child with the largest
// surface that is no leaf, up to four children. Returns the node's
// reference (a leaf's for a leaf).
int32_t Mesh::build(Prim* prims, const Range& r, std::vector<int>& groups) {
  if (r.leaf) {
    int first_slot = (int)(2 * groups.size());  // four slots a group, two ints a group here
    groups.push_back(r.first);
    groups.push_back(r.count);
    return leaf_ref(first_slot, r.count);
  }
  Range kids[4];
  split_range(prims, r, &kids[0], &kids[1]);
  int nk = 2;
  while (nk < 4) {
    int open = -1;
    float best = -1;
    for (int k = 0; k < nk; k++) {
      float a = half_area(kids[k].box);
      if (!kids[k].leaf && a > best) {
        best = a;
        open = k;
      }
    }
    if (open < 0) break;
    Range c = kids[open];
    split_range(prims, c, &kids[open], &kids[nk++]);
  }
  int me = (int)nodes_.size();
  nodes_.push_back(Node4());
  for (int k = 0; k < 4; k++) {
    if (k < nk) {
      set_node_box(nodes_[me], k, kids[k].box);
      int32_t ref = build(prims, kids[k], groups);
      nodes_[me].child[k] = ref;  // nodes_ may have moved: index again
    } else {
      for (int c = 0; c < 3; c++) {
        nodes_[me].box[c][k] = NAN;
        nodes_[me].box[3 + c][k] = NAN;
      }
      nodes_[me].child[k] = kEmpty;
    }
  }
  return me;
}

void Mesh::set_node_box(Node4& n, int slot, const Bounds& b) const {
  float lo[4], hi[4];
  store4(lo, b.lo);
  store4(hi, b.hi);
  for (int k = 0; k < 3; k++) {
    n.box[k][slot] = lo[k] - slack_;
    n.box[3 + k][slot] = hi[k] + slack_;
  }
}

// Leaf group g's slab. n is the mean of the triangles' unit normals, each
// turned to agree with the first, rounded to float; lo and hi are then
// taken along that float n in double (the products are exact, the sums
// err far below the slack) and rounded outwards.
Slab Mesh::leaf_slab(int g, int count) const {
  double m[3] = {0, 0, 0}, first[3] = {0, 0, 0};
  for (int l = 0; l < count; l++) {
    float v[9];
    tri_at(4 * g + l, v);
    double e1[3], e2[3], c[3];
    for (int k = 0; k < 3; k++) {
      e1[k] = (double)v[3 + k] - v[k];
      e2[k] = (double)v[6 + k] - v[k];
    }
    c[0] = e1[1] * e2[2] - e1[2] * e2[1];
    c[1] = e1[2] * e2[0] - e1[0] * e2[2];
    c[2] = e1[0] * e2[1] - e1[1] * e2[0];
    double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (!(len > 0)) continue;
    if (l == 0)
      for (int k = 0; k < 3; k++) first[k] = c[k];
    double sign = c[0] * first[0] + c[1] * first[1] + c[2] * first[2] < 0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; k++) m[k] += sign * c[k] / len;
  }
  double len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  Slab s;
  for (int k = 0; k < 3; k++) s.n[k] = len > 0 ? (float)(m[k] / len) : (k == 0 ? 1.0f : 0.0f);
  double lo = INFINITY, hi = -INFINITY;
  for (int l = 0; l < count; l++) {
    float v[9];
    tri_at(4 * g + l, v);
    for (int c = 0; c < 3; c++) {
      double d = (double)s.n[0] * v[3 * c] + (double)s.n[1] * v[3 * c + 1] +
                 (double)s.n[2] * v[3 * c + 2];
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
  }
  lo -= slack_;
  hi += slack_;
  s.lo = (float)lo;
  if ((double)s.lo > lo) s.lo = std::nextafter(s.lo, -INFINITY);
  s.hi = (float)hi;
  if ((double)s.hi < hi) s.hi = std::nextafter(s.hi, INFINITY);
  return s;
}

}  // namespace coldet
