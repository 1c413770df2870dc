// What drawing, collision and the part frames rely on in a loaded model:
// every index in range, counts that fit the arrays, no NaN, no more
// corners to draw than the loader's budget.  Returns an
// empty text when the model is sound, else the first fault found.
#ifndef MODEL3DO_CHECK_H
#define MODEL3DO_CHECK_H

#include <math.h>
#include <string.h>

#include <set>
#include <string>
#include <utility>

#include "input3DO.h"

// Checks a loaded model from the outside in. check_model first settles the part count, the named
// parts and the box, then hands each part to check_part, which tests counts and pointers before it
// reads the arrays behind them. A fault travels up as text, and the first one ends the walk. The
// corner total comes last, because summing it reads polygon arrays that must already have passed.
// model_is_empty stands apart and recognises a model that holds nothing.
inline std::string fault3do(const char* what, int o, int k) {
  return std::string(what) + " (part " + std::to_string(o) + ", item " + std::to_string(k) + ")";
}

inline bool finite3(const VECTOR& v) {
  return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

inline std::string check_part(const MODEL& m, int o) {
  const O3D& p = m.o3d[o];
  if (p.vert_anz < 0 || p.poly_anz < 0 || p.line_anz < 0) return fault3do("negative count", o, 0);
  if (p.vert_anz > 0 && !p.vert) return fault3do("vertices missing", o, 0);
  if (p.poly_anz > 0 && (!p.poly || !p.n)) return fault3do("polygons or normals missing", o, 0);
  if (p.poly_anz > 0 && p.vert_anz == 0) return fault3do("polygons without vertices", o, 0);
  if (p.line_anz > 0 && !p.line) return fault3do("edges missing", o, 0);
  // Zero means no link. Child and sibling both lead to a higher number, so following them can
  // never loop: part 2 may have child 3, and a sibling from 3 up.
  if (p.child_o != 0 && p.child_o != o + 1) return fault3do("child not numbered next", o, p.child_o);
  if (p.sibl_o != 0 && (p.sibl_o <= o || p.sibl_o >= m.obj_anz)) return fault3do("bad sibling", o, p.sibl_o);
  if (p.child_o >= m.obj_anz) return fault3do("bad child", o, p.child_o);
  // The search stops at the array's end, so a name without a terminator is not read past it.
  if (memchr(p.name, 0, sizeof(p.name)) == NULL) return fault3do("name not terminated", o, 0);
  if (!finite3(p.pos)) return fault3do("part offset not finite", o, 0);
  for (int v = 0; v < p.vert_anz; v++) {
    const VECTOR& w = p.vert[v];
    if (!finite3(w)) return fault3do("vertex not finite", o, v);
    // Comparisons with NaN are false, so a NaN vertex would pass here; the finite test has to come
    // first.
    if (w.x < m.min.x || w.y < m.min.y || w.z < m.min.z || w.x > m.max.x || w.y > m.max.y ||
        w.z > m.max.z)
      return fault3do("vertex outside the box", o, v);
  }
  long corners = 0;
  for (int q = 0; q < p.poly_anz; q++) {
    const POLY& pl = p.poly[q];
    if (pl.ind_anz < 0 || !pl.i) return fault3do("bad polygon", o, q);
    if (pl.color < 0 || pl.color > 15) return fault3do("colour outside the palette", o, q);
    // A triangle therefore needs a valid fourth entry in its list too.
    int room = pl.ind_anz < 4 ? 4 : pl.ind_anz;  // drawing of glyphs reads four
    for (int c = 0; c < room; c++)
      if (pl.i[c] < 0 || pl.i[c] >= p.vert_anz) return fault3do("corner index out of range", o, q);
    const VECTOR& n = p.n[q];
    if (!finite3(n)) return fault3do("normal not finite", o, q);
    // This is the squared length, so the tolerance allows the length itself to be off by only
    // about 0.0005.
    float len = n.x * n.x + n.y * n.y + n.z * n.z;
    if (len != 0.0f && fabsf(len - 1.0f) > 1e-3f) return fault3do("normal neither unit nor zero", o, q);
    corners += pl.ind_anz;
  }
  // A polygon has no more sides than corners, and shared sides count once: two triangles joined at
  // a side have 6 corners but 5 edges.
  if (p.line_anz > corners) return fault3do("more edges than corners", o, p.line_anz);
  std::set<std::pair<int, int>> seen;
  for (int l = 0; l < p.line_anz; l++) {
    int a = p.line[2 * l], b = p.line[2 * l + 1];
    if (a < 0 || a >= p.vert_anz || b < 0 || b >= p.vert_anz) return fault3do("edge index out of range", o, l);
    if (a == b) return fault3do("degenerate edge", o, l);
    // The smaller index goes first, so 3-7 and 7-3 count as the same edge.
    if (!seen.insert(std::make_pair(a < b ? a : b, a < b ? b : a)).second) return fault3do("edge twice", o, l);
  }
  return "";
}

// The loader's drawing budget: the corners drawing one model hands to
// OpenGL, a polygon without corners counting one (drawing visits it).
const long kMaxDrawnCorners = 4096;

// Polygons of 4, 3 and 0 corners add up to 8.
inline long drawn_corners(const MODEL& m) {
  long n = 0;
  for (int o = 0; o < m.obj_anz; o++)
    for (int q = 0; q < m.o3d[o].poly_anz; q++) n += m.o3d[o].poly[q].ind_anz > 0 ? m.o3d[o].poly[q].ind_anz : 1;
  return n;
}

inline std::string check_model(const MODEL& m) {
  // The position here is the item number a fault reports: 3 is the engine.
  const signed char named[8] = {m.camera, m.lemit, m.remit, m.engine,
                                m.mounting01, m.mounting02, m.lgun, m.rgun};
  if (m.obj_anz < 0) return "negative part count";
  if ((m.obj_anz == 0) != (m.o3d == NULL)) return "part count and part array disagree";
  for (int k = 0; k < 8; k++)
    if (named[k] < 0 || (named[k] > 0 && named[k] >= m.obj_anz)) return fault3do("named part out of range", 0, k);
  if (!finite3(m.min) || !finite3(m.max) || !isfinite(m.size)) return "box not finite";
  if (m.min.x > 0 || m.min.y > 0 || m.min.z > 0 || m.max.x < 0 || m.max.y < 0 || m.max.z < 0)
    return "box does not contain the origin";
  float size = m.max.x - m.min.x;
  if (m.max.y - m.min.y > size) size = m.max.y - m.min.y;
  if (m.max.z - m.min.z > size) size = m.max.z - m.min.z;
  // Compared exactly, so the stored size must come from the same float subtractions: a box of 4 x
  // 2 x 7 needs 7.
  if (m.size != size) return "size is not the largest extent";
  for (int o = 0; o < m.obj_anz; o++) {
    std::string f = check_part(m, o);
    if (!f.empty()) return f;
  }
  if (drawn_corners(m) > kMaxDrawnCorners) return "more corners to draw than the budget";
  return "";
}

// The box corners are not looked at, only the size.
inline bool model_is_empty(const MODEL& m) {
  return m.obj_anz == 0 && m.o3d == NULL && m.size == 0 && m.camera == 0 && m.lemit == 0 &&
         m.remit == 0 && m.engine == 0 && m.mounting01 == 0 && m.mounting02 == 0 &&
         m.lgun == 0 && m.rgun == 0;
}

#endif
