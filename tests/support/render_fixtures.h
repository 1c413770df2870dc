// Hand-built models and a fixed view for the drawing tests: small shapes
// with known colours installed into model[] entries, the player at the
// origin looking along -z, and helpers to look at the read-back pixels.
#ifndef RENDER_FIXTURES_H
#define RENDER_FIXTURES_H

#include <math.h>
#include <string.h>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <allegro.h>
#include <alleggl.h>

#include "variablen.h"
#include "frame.h"
#include "scene.h"
#include "testwin.h"
#include "world.h"

// The game's window; the libraries stay pinned to the end (testwin).
inline bool open_test_window(int w, int h, bool read_ini_file = false)
{
  return open_game_window(w, h, read_ini_file);
}

struct FxPart {
  std::vector<VECTOR> vert;
  std::vector<std::vector<short>> polys;
  std::vector<int> colors;
  VECTOR pos = {0.0f, 0.0f, 0.0f};
  std::string name = "part";
};

// Storage of the installed models; it lives as long as the process.
struct FxStore {
  std::vector<O3D> o3d;
  std::deque<std::vector<VECTOR>> vecs;
  std::deque<std::vector<POLY>> polys;
  std::deque<std::vector<short>> shorts;
};

inline std::deque<FxStore>& fx_stores()
{
  static std::deque<FxStore>* stores = new std::deque<FxStore>();
  return *stores;
}

// Installs the parts as model k: the root is part 0, the others its
// children in a row. Edges, normals and the bounding box are worked out
// like the loader does.
inline void install_model(int k, const std::vector<FxPart>& parts)
{
  FxStore& st = fx_stores().emplace_back();
  MODEL* m = &model[k];
  VECTOR mn = {0, 0, 0}, mx = {0, 0, 0};
  int n = (int)parts.size();

  memset(m, 0, sizeof(*m));
  st.o3d.resize(n);
  for (int j = 0; j < n; j++) {
    const FxPart& p = parts[j];
    O3D* o = &st.o3d[j];
    memset(o, 0, sizeof(*o));
    strncpy(o->name, p.name.c_str(), 31);
    o->pos = p.pos;
    o->vert_anz = (short)p.vert.size();
    o->poly_anz = (short)p.polys.size();
    if (j == 0 && n > 1)
      o->child_o = 1;
    if (j >= 1 && j + 1 < n)
      o->sibl_o = (short)(j + 1);
    st.vecs.push_back(p.vert);
    o->vert = st.vecs.back().data();
    for (const VECTOR& v : p.vert) {
      mn.x = fminf(mn.x, v.x); mn.y = fminf(mn.y, v.y); mn.z = fminf(mn.z, v.z);
      mx.x = fmaxf(mx.x, v.x); mx.y = fmaxf(mx.y, v.y); mx.z = fmaxf(mx.z, v.z);
    }
    std::vector<POLY>& polys = st.polys.emplace_back(p.polys.size());
    std::vector<VECTOR>& normals = st.vecs.emplace_back(p.polys.size());
    std::vector<short> lines;
    for (size_t i = 0; i < p.polys.size(); i++) {
      std::vector<short>& idx = st.shorts.emplace_back(p.polys[i]);
      idx.resize(idx.size() < 4 ? 4 : idx.size(), 0);
      polys[i].i = idx.data();
      polys[i].ind_anz = (signed char)p.polys[i].size();
      polys[i].color = (signed char)(i < p.colors.size() ? p.colors[i] : 0);
      int c = polys[i].ind_anz;
      for (int a = 0; a < c; a++) {
        short i0 = idx[a], i1 = idx[(a + 1) % c];
        bool seen = i0 == i1;
        for (size_t l = 0; l + 1 < lines.size(); l += 2)
          if ((lines[l] == i0 && lines[l + 1] == i1) || (lines[l] == i1 && lines[l + 1] == i0))
            seen = true;
        if (!seen) {
          lines.push_back(i0);
          lines.push_back(i1);
        }
      }
      if (c >= 3) {
        VECTOR A = p.vert[idx[0]], B = p.vert[idx[1]], C = p.vert[idx[2]];
        float ux = B.x - A.x, uy = B.y - A.y, uz = B.z - A.z;
        float vx = C.x - A.x, vy = C.y - A.y, vz = C.z - A.z;
        VECTOR nn = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        float len = sqrtf(nn.x * nn.x + nn.y * nn.y + nn.z * nn.z);
        if (len > 0)
          nn = {nn.x / len, nn.y / len, nn.z / len};
        normals[i] = nn;
      }
    }
    o->poly = polys.data();
    o->n = normals.data();
    std::vector<short>& ln = st.shorts.emplace_back(lines);
    o->line = ln.data();
    o->line_anz = (short)(lines.size() / 2);
  }
  m->obj_anz = (signed char)n;
  m->o3d = st.o3d.data();
  m->min = mn;
  m->max = mx;
  m->size = fmaxf(mx.x - mn.x, fmaxf(mx.y - mn.y, mx.z - mn.z));
}

// A square of half-size s in the x-y plane at depth z, facing +z.
inline FxPart quad_part(float s, int color, float z = 0.0f)
{
  FxPart p;
  p.vert = {{-s, -s, z}, {s, -s, z}, {s, s, z}, {-s, s, z}};
  p.polys = {{0, 1, 2, 3}};
  p.colors = {color};
  return p;
}

// A rectangle from (x0, y0) to (x1, y1) in the x-y plane, facing +z,
// as one quadrilateral or as two triangles.
inline FxPart rect_part(float x0, float y0, float x1, float y1, bool triangles = false)
{
  FxPart p;
  p.vert = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  if (triangles)
    p.polys = {{0, 1, 2}, {0, 2, 3}};
  else
    p.polys = {{0, 1, 2, 3}};
  p.colors = std::vector<int>(p.polys.size(), 0);
  return p;
}

// A font whose every glyph is a filled 3 x 5 cell and whose every digit a
// filled 6 x 5 cell (two triangles).
inline void install_block_fonts(int glyphs = 75, int digits = 10)
{
  std::vector<FxPart> g(glyphs, rect_part(0, 0, 3, 5));
  install_model(2, g);
  std::vector<FxPart> d(digits, rect_part(0, 0, 6, 5, true));
  install_model(9, d);
}

// The player's ship at the origin, level, looking along -z; no target.
inline void player_at_origin(void)
{
  unit[0].active = true;
  unit[0].model = 31;  // an empty model
  unit[0].m = identity_matrix_f;
  unit[0].pos = {0, 0, 0};
  camera.m = identity_matrix_f;
  camera.pos = {0, 0, 0};
  camera.stereo = {init.an, 0, 0};
  AL.u.anz = 1;
  AL.u.i[0] = 0;
}

// Puts unit u of model mod at (x, y, z), facing +z, with fresh part matrices.
inline void place_fx_unit(short u, short mod, float x, float y, float z)
{
  unit[u].active = true;
  unit[u].model = mod;
  unit[u].m = identity_matrix_f;
  unit[u].pos = {x, y, z};
  alloc_unit_matrices(u);
}

// Active list = the player plus these units; visibility list = these units.
inline void list_units(const std::vector<short>& us)
{
  AL.u.anz = 1;
  AL.u.i[0] = 0;
  RL.u.anz = 0;
  for (short u : us) {
    AL.u.i[AL.u.anz++] = u;
    RL.u.i[RL.u.anz++] = u;
  }
}

// Viewing set-up as init.ini's reader derives it.
inline void derive_view(float aa)
{
  init.aa = aa;
  init.an = aa / 2.0f;
  init.zoom = 2.0f * atanf((init.mb / 2.0f + init.an) / init.db) * 57.0f;
  init.ppm = init.aufl_w / init.mb;
  init.aap = (int)(init.aa * init.ppm);
  init.aspect = (float)(init.aap + init.aufl_w) / (float)(init.aufl_h - 113);
  camera.stereo = {init.an, 0, 0};
}

// Model slot of the target the drawing tests share: a square of size 10.
const short TARGET = 23;

// The window and a clean scene for the drawing tests: the viewing set-up
// of 0.065 m eyes, circles and lights ready, the clock at 1 s, the player
// at the origin, the target square and a small laser bolt (model 15).
inline bool open_scene(int w, int h)
{
  if (!open_test_window(w, h))
    return false;
  clear_world();
  derive_view(0.065f);
  init_sinus10();
  init_lighting();
  chrono = 1000;
  player_at_origin();
  install_model(TARGET, {quad_part(5, 7)});
  install_model(15, {quad_part(0.2f, 15)});
  return true;
}

struct Rgb {
  int r, g, b;
};

struct Pixels {
  int x0, y0, w, h;
  std::vector<unsigned char> d;
  Rgb at(int x, int y) const  // window coordinates, bottom-left origin
  {
    size_t i = ((size_t)(y - y0) * w + (x - x0)) * 3;
    return {d[i], d[i + 1], d[i + 2]};
  }
  int count(int x, int y, int ww, int hh, const std::function<bool(Rgb)>& pred) const
  {
    int n = 0;
    for (int j = y; j < y + hh; j++)
      for (int i = x; i < x + ww; i++)
        if (i >= x0 && i < x0 + w && j >= y0 && j < y0 + h && pred(at(i, j)))
          n++;
    return n;
  }
};

inline Pixels grab(int x, int y, int w, int h)
{
  return {x, y, w, h, read_pixels(x, y, w, h)};
}

inline Pixels grab_screen(void)
{
  return grab(0, 0, screen_width(), screen_height());
}

inline bool near_rgb(Rgb p, int r, int g, int b, int tol = 3)
{
  return abs(p.r - r) <= tol && abs(p.g - g) <= tol && abs(p.b - b) <= tol;
}

// The clear colour, dark grey.
inline bool is_background(Rgb p)
{
  return near_rgb(p, 40, 40, 40, 1);
}

// An eye's own channel under its light: 93 % plus up to 10 % by facing.
// A face towards the viewer sees the light (1, 1, 1) at cos = 1/sqrt(3).
inline int lit(int v)
{
  return (int)lround(v * (0.93 + 0.1 / sqrt(3.0)));
}

#endif
