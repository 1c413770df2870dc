// Model checks and the 3DO encoder.
#include "threedo_writer.h"

#include "threedo_file.h"

#include <math.h>
#include <stdio.h>

#include <map>
#include <utility>

// Assembles a model from parts, checks its geometry and encodes it as 3DO bytes. Parts are added
// first, each under the index of its parent, and finished pieces are merged into them. The checks
// then test counts, polygons and, on request, closed shells. Encoding verifies the order of the
// tree, converts to fixed point and leaves the byte layout to write_3do. It reads part 0 and
// narrows corner indices to 16 bits without testing them, so it depends on the limits that
// check_model enforces.
int add_part(GenModel* m, const std::string& name, int parent, Vec3 pos) {
  GenPart p;
  p.name = name;
  p.parent = parent;
  p.pos = pos;
  m->parts.push_back(p);
  return (int)m->parts.size() - 1;
}

void append_piece(GenPart* part, const GenPart& piece) {
  // Taken before the insert, because the piece's indices start at 0: in a part that already has 8
  // vertices, its corner 3 becomes 11. The piece's own name, parent and position are not used.
  int base = (int)part->verts.size();
  part->verts.insert(part->verts.end(), piece.verts.begin(), piece.verts.end());
  for (const GenPoly& q : piece.polys) {
    GenPoly c = q;
    for (int& i : c.idx) i += base;
    part->polys.push_back(c);
  }
}

// Adds up signed tetrahedra between the origin and each fan triangle. For a unit cube with one
// corner at the origin, the three faces touching it give 0 and the others 1/3 each, so 1 in total.
// The result is independent of the origin only for a closed shell, and is positive when the faces
// point outwards.
double signed_volume(const GenPart& p) {
  double v = 0;
  for (const GenPoly& q : p.polys) {
    const Vec3& a = p.verts[q.idx[0]];
    for (size_t k = 1; k + 1 < q.idx.size(); k++) {
      const Vec3& b = p.verts[q.idx[k]];
      const Vec3& c = p.verts[q.idx[k + 1]];
      v += v_dot(a, v_cross(b, c)) / 6.0;
    }
  }
  return v;
}

static Vec3 poly_normal(const GenPart& p, const GenPoly& q) {
  Vec3 a = p.verts[q.idx[0]], b = p.verts[q.idx[1]], c = p.verts[q.idx[2]];
  return v_cross(v_sub(b, a), v_sub(c, a));
}

// Every corner in range, at least three, colour in range, planar and
// convex: the game draws polygons as GL_POLYGON with one normal taken from
// the first three corners.
static bool check_polys(const char* file, int o, const GenPart& p) {
  for (size_t k = 0; k < p.polys.size(); k++) {
    const GenPoly& q = p.polys[k];
    if (q.idx.size() < 3 || q.color < 80 || q.color > 95) {
      printf("%s part %d poly %zu: %zu corners, colour %d\n", file, o, k, q.idx.size(), q.color);
      return false;
    }
    // Must come before poly_normal, which indexes the vertices without a check.
    for (int i : q.idx) {
      if (i < 0 || i >= (int)p.verts.size()) {
        printf("%s part %d poly %zu: corner %d out of range\n", file, o, k, i);
        return false;
      }
    }
    Vec3 n = poly_normal(p, q);
    double nl = v_len(n);
    // The length is twice the area of the first triangle, so repeated or collinear leading corners
    // end up here, before the division below.
    if (nl < 1e-9) {
      printf("%s part %d poly %zu: degenerate first corners\n", file, o, k);
      return false;
    }
    n = v_scale(n, 1.0 / nl);
    const Vec3& a = p.verts[q.idx[0]];
    size_t cn = q.idx.size();
    for (size_t c = 0; c < cn; c++) {
      const Vec3& v0 = p.verts[q.idx[c]];
      const Vec3& v1 = p.verts[q.idx[(c + 1) % cn]];
      const Vec3& v2 = p.verts[q.idx[(c + 2) % cn]];
      // With a unit normal this is the corner's distance from the plane, in model units.
      if (fabs(v_dot(v_sub(v0, a), n)) > 1e-6) {
        printf("%s part %d poly %zu: not planar\n", file, o, k);
        return false;
      }
      // Tests the turn at v1 against the normal; the small tolerance lets later corners lie on a
      // straight line.
      if (v_dot(v_cross(v_sub(v1, v0), v_sub(v2, v1)), n) < -1e-9) {
        printf("%s part %d poly %zu: not convex\n", file, o, k);
        return false;
      }
    }
  }
  return true;
}

// Closed: every undirected edge used exactly twice, once in each direction.
static bool check_closed(const char* file, int o, const GenPart& p) {
  // Counts directed edges. Faces 0-1-2 and 0-2-3 share an edge as 2-0 and 0-2, one entry each.
  std::map<std::pair<int, int>, int> dir;
  for (const GenPoly& q : p.polys) {
    for (size_t c = 0; c < q.idx.size(); c++) {
      int a = q.idx[c], b = q.idx[(c + 1) % q.idx.size()];
      dir[{a, b}]++;
    }
  }
  for (const auto& e : dir) {
    auto back = dir.find({e.first.second, e.first.first});
    // A count of 2 means two faces run along the edge the same way, so one is flipped or extra; a
    // missing reverse means a hole.
    if (e.second != 1 || back == dir.end() || back->second != 1) {
      printf("%s part %d: edge %d-%d is not shared by exactly two faces\n", file, o,
             e.first.first, e.first.second);
      return false;
    }
  }
  // A shell that is wholly inside out passes the edge test, and only the sign of its volume
  // reveals it.
  if (signed_volume(p) <= 0) {
    printf("%s part %d: shell wound inward\n", file, o);
    return false;
  }
  return true;
}

bool check_model(const char* file, const GenModel& m, bool closed, bool tris_only) {
  if (m.parts.empty() || m.parts.size() > 127) {
    printf("%s: %zu parts\n", file, m.parts.size());
    return false;
  }
  for (size_t o = 0; o < m.parts.size(); o++) {
    const GenPart& p = m.parts[o];
    // With at most 32767 vertices the highest index is 32766, which fits the 16-bit corners of the
    // file.
    if (p.verts.empty() || p.verts.size() > 32767 || p.name.size() > 31) {
      printf("%s part %zu: bad vertex count or name\n", file, o);
      return false;
    }
    if (!check_polys(file, (int)o, p)) return false;
    // Parts without polygons skip this test, since their volume of 0 would fail it.
    if (closed && !p.polys.empty() && !check_closed(file, (int)o, p)) return false;
  }
  if (tris_only) {
    for (const GenPoly& q : m.parts[0].polys) {
      if (q.idx.size() != 3) {
        printf("%s: collision shape with a %zu-corner polygon\n", file, q.idx.size());
        return false;
      }
    }
  }
  return true;
}

static int32_t fixed(double world) {
  // Rounds to the nearest step: half a file unit becomes 32768. Values must stay within about
  // 32768 file units either way to fit.
  return (int32_t)lround(world / WORLD_PER_FILE_UNIT * 65536.0);
}

// Walks the tree as the loader numbers it and compares with the order of
// parts[]; returns the next number.
static int preorder(const GenModel& m, int o, int next, bool* ok) {
  if (o != next) *ok = false;
  next++;
  // Children are visited in index order. Parents -1, 0, 1, 0 match, but -1, 0, 0, 1 fail because
  // part 3 is reached when 2 is due.
  for (size_t c = 0; c < m.parts.size(); c++) {
    if (m.parts[c].parent == o) next = preorder(m, (int)c, next, ok);
  }
  return next;
}

bool encode_3do(const GenModel& m, std::vector<uint8_t>* out) {
  bool ok = m.parts[0].parent == -1;
  // The walk runs before ok is read. A count below the number of parts means that some cannot be
  // reached from the root. On failure the output is left untouched.
  if (preorder(m, 0, 0, &ok) != (int)m.parts.size() || !ok) {
    printf("part order does not match the loader's numbering\n");
    return false;
  }
  // The loader's numbering in the file: headers in part order, a part's
  // sibling the next later part of the same parent, its child the first
  // later part below it.
  size_t n = m.parts.size();
  std::vector<WPart> parts(n);
  for (size_t o = 0; o < n; o++) {
    const GenPart& p = m.parts[o];
    WPart& w = parts[o];
    w.name = p.name;
    w.pos[0] = fixed(p.pos.x);
    w.pos[1] = fixed(p.pos.y);
    w.pos[2] = fixed(p.pos.z);
    w.sibl = w.child = -1;
    // Stops at the first match. With parents -1, 0, 1, 0, part 1 gets sibling 3 and child 2. The
    // root has no parent and so keeps -1, which write_3do stores as offset 0.
    for (size_t c = o + 1; c < n && w.sibl < 0; c++) {
      if (p.parent >= 0 && m.parts[c].parent == p.parent) w.sibl = (int)c;
    }
    for (size_t c = o + 1; c < n && w.child < 0; c++) {
      if (m.parts[c].parent == (int)o) w.child = (int)c;
    }
    for (const Vec3& v : p.verts) w.verts.push_back({fixed(v.x), fixed(v.y), fixed(v.z)});
    for (const GenPoly& q : p.polys) {
      WPoly wq;
      wq.color = q.color;
      for (int i : q.idx) wq.idx.push_back((int16_t)i);
      w.polys.push_back(wq);
    }
  }
  Layout3do layout;
  // Padding keeps the 32-bit fields on multiples of four: three corners take 6 bytes and get 2
  // more.
  layout.align = true;
  layout.first_word = 1;
  File3do f = write_3do(parts, layout);
  out->assign(f.bytes.begin(), f.bytes.end());
  return true;
}
