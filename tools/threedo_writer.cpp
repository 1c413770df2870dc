// Model checks and the 3DO encoder.
#include "threedo_writer.h"

#include <math.h>
#include <stdio.h>

#include <map>
#include <utility>

int add_part(GenModel* m, const std::string& name, int parent, Vec3 pos) {
  GenPart p;
  p.name = name;
  p.parent = parent;
  p.pos = pos;
  m->parts.push_back(p);
  return (int)m->parts.size() - 1;
}

void append_piece(GenPart* part, const GenPart& piece) {
  int base = (int)part->verts.size();
  part->verts.insert(part->verts.end(), piece.verts.begin(), piece.verts.end());
  for (const GenPoly& q : piece.polys) {
    GenPoly c = q;
    for (int& i : c.idx) i += base;
    part->polys.push_back(c);
  }
}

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
    for (int i : q.idx) {
      if (i < 0 || i >= (int)p.verts.size()) {
        printf("%s part %d poly %zu: corner %d out of range\n", file, o, k, i);
        return false;
      }
    }
    Vec3 n = poly_normal(p, q);
    double nl = v_len(n);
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
      if (fabs(v_dot(v_sub(v0, a), n)) > 1e-6) {
        printf("%s part %d poly %zu: not planar\n", file, o, k);
        return false;
      }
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
  std::map<std::pair<int, int>, int> dir;
  for (const GenPoly& q : p.polys) {
    for (size_t c = 0; c < q.idx.size(); c++) {
      int a = q.idx[c], b = q.idx[(c + 1) % q.idx.size()];
      dir[{a, b}]++;
    }
  }
  for (const auto& e : dir) {
    auto back = dir.find({e.first.second, e.first.first});
    if (e.second != 1 || back == dir.end() || back->second != 1) {
      printf("%s part %d: edge %d-%d is not shared by exactly two faces\n", file, o,
             e.first.first, e.first.second);
      return false;
    }
  }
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
    if (p.verts.empty() || p.verts.size() > 32767 || p.name.size() > 31) {
      printf("%s part %zu: bad vertex count or name\n", file, o);
      return false;
    }
    if (!check_polys(file, (int)o, p)) return false;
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
  return (int32_t)lround(world / WORLD_PER_FILE_UNIT * 65536.0);
}

// Walks the tree as the loader numbers it and compares with the order of
// parts[]; returns the next number.
static int preorder(const GenModel& m, int o, int next, bool* ok) {
  if (o != next) *ok = false;
  next++;
  for (size_t c = 0; c < m.parts.size(); c++) {
    if (m.parts[c].parent == o) next = preorder(m, (int)c, next, ok);
  }
  return next;
}

static void pad4(std::vector<uint8_t>* b) {
  while (b->size() % 4) b->push_back(0);
}

bool encode_3do(const GenModel& m, std::vector<uint8_t>* out) {
  bool ok = m.parts[0].parent == -1;
  if (preorder(m, 0, 0, &ok) != (int)m.parts.size() || !ok) {
    printf("part order does not match the loader's numbering\n");
    return false;
  }
  size_t n = m.parts.size();
  std::vector<uint8_t>& b = *out;
  b.assign(52 * n, 0);
  for (size_t o = 0; o < n; o++) {
    const GenPart& p = m.parts[o];
    size_t h = 52 * o;
    int sibling = 0, child = 0;
    for (size_t c = o + 1; c < n && !sibling; c++) {
      if (p.parent >= 0 && m.parts[c].parent == p.parent) sibling = (int)(52 * c);
    }
    for (size_t c = o + 1; c < n && !child; c++) {
      if (m.parts[c].parent == (int)o) child = (int)(52 * c);
    }
    set_u32(&b, h + 0, 1);
    set_u32(&b, h + 4, (uint32_t)p.verts.size());
    set_u32(&b, h + 8, (uint32_t)p.polys.size());
    set_u32(&b, h + 16, (uint32_t)fixed(p.pos.x));
    set_u32(&b, h + 20, (uint32_t)fixed(p.pos.y));
    set_u32(&b, h + 24, (uint32_t)fixed(p.pos.z));
    set_u32(&b, h + 44, (uint32_t)sibling);
    set_u32(&b, h + 48, (uint32_t)child);

    set_u32(&b, h + 28, (uint32_t)b.size());
    for (char ch : p.name) b.push_back((uint8_t)ch);
    b.push_back(0);
    pad4(&b);

    set_u32(&b, h + 36, (uint32_t)b.size());
    for (const Vec3& v : p.verts) {
      put_u32(&b, (uint32_t)fixed(v.x));
      put_u32(&b, (uint32_t)fixed(v.y));
      put_u32(&b, (uint32_t)fixed(v.z));
    }

    size_t prims = b.size();
    set_u32(&b, h + 40, (uint32_t)prims);
    b.resize(prims + 32 * p.polys.size(), 0);
    for (size_t k = 0; k < p.polys.size(); k++) {
      const GenPoly& q = p.polys[k];
      size_t r = prims + 32 * k;
      set_u32(&b, r + 0, (uint32_t)q.color);
      set_u32(&b, r + 4, (uint32_t)q.idx.size());
      set_u32(&b, r + 12, (uint32_t)b.size());
      for (int i : q.idx) put_u16(&b, (uint32_t)i);
      pad4(&b);
    }
  }
  return true;
}
