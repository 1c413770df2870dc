// The two HUD fonts. font.3do: one object per character (object = glyph
// number), each glyph made of quads on a 3x5 pixel grid, one quad per run of
// lit pixels in a row. ziffern.3do: ten seven-segment digits made of
// triangles, 6 wide and 8 high. Both lie in the z = 0 plane, wound
// counter-clockwise seen from +z, in HUD pixels with y up.
#include <stdio.h>

#include "threedo_writer.h"
#include "../core/datafiles.h"

// Rows top to bottom, '#' = lit. Glyph k is the character of code k + 33
// up to 63 ('`'), then '{' '|' '}' '~' DEL, two unused slots, sharp s and
// the umlauts A, O, U.
static const char* const GLYPHS[75][5] = {
    {".#.", ".#.", ".#.", "...", ".#."},  // !
    {"#.#", "#.#", "...", "...", "..."},  // "
    {"#.#", "###", "#.#", "###", "#.#"},  // #
    {".##", "##.", ".#.", ".##", "##."},  // $
    {"#.#", "..#", ".#.", "#..", "#.#"},  // %
    {".#.", "#.#", ".#.", "#.#", ".##"},  // &
    {".#.", ".#.", "...", "...", "..."},  // '
    {"..#", ".#.", ".#.", ".#.", "..#"},  // (
    {"#..", ".#.", ".#.", ".#.", "#.."},  // )
    {"...", "#.#", ".#.", "#.#", "..."},  // *
    {"...", ".#.", "###", ".#.", "..."},  // +
    {"...", "...", "...", ".#.", "#.."},  // ,
    {"...", "...", "###", "...", "..."},  // -
    {"...", "...", "...", "...", ".#."},  // .
    {"..#", "..#", ".#.", "#..", "#.."},  // /
    {"###", "#.#", "#.#", "#.#", "###"},  // 0
    {".#.", "##.", ".#.", ".#.", "###"},  // 1
    {"###", "..#", "###", "#..", "###"},  // 2
    {"###", "..#", ".##", "..#", "###"},  // 3
    {"#.#", "#.#", "###", "..#", "..#"},  // 4
    {"###", "#..", "###", "..#", "###"},  // 5
    {"###", "#..", "###", "#.#", "###"},  // 6
    {"###", "..#", "..#", ".#.", ".#."},  // 7
    {"###", "#.#", "###", "#.#", "###"},  // 8
    {"###", "#.#", "###", "..#", "###"},  // 9
    {"...", ".#.", "...", ".#.", "..."},  // :
    {"...", ".#.", "...", ".#.", "#.."},  // ;
    {"..#", ".#.", "#..", ".#.", "..#"},  // <
    {"...", "###", "...", "###", "..."},  // =
    {"#..", ".#.", "..#", ".#.", "#.."},  // >
    {"##.", "..#", ".#.", "...", ".#."},  // ?
    {".#.", "#.#", "#.#", "#..", ".##"},  // @
    {".#.", "#.#", "###", "#.#", "#.#"},  // A
    {"##.", "#.#", "##.", "#.#", "##."},  // B
    {".##", "#..", "#..", "#..", ".##"},  // C
    {"##.", "#.#", "#.#", "#.#", "##."},  // D
    {"###", "#..", "##.", "#..", "###"},  // E
    {"###", "#..", "##.", "#..", "#.."},  // F
    {".##", "#..", "#.#", "#.#", ".##"},  // G
    {"#.#", "#.#", "###", "#.#", "#.#"},  // H
    {"###", ".#.", ".#.", ".#.", "###"},  // I
    {"..#", "..#", "..#", "#.#", ".#."},  // J
    {"#.#", "#.#", "##.", "#.#", "#.#"},  // K
    {"#..", "#..", "#..", "#..", "###"},  // L
    {"#.#", "###", "###", "#.#", "#.#"},  // M
    {"##.", "#.#", "#.#", "#.#", "#.#"},  // N
    {".#.", "#.#", "#.#", "#.#", ".#."},  // O
    {"##.", "#.#", "##.", "#..", "#.."},  // P
    {".#.", "#.#", "#.#", "##.", ".##"},  // Q
    {"##.", "#.#", "##.", "#.#", "#.#"},  // R
    {".##", "#..", ".#.", "..#", "##."},  // S
    {"###", ".#.", ".#.", ".#.", ".#."},  // T
    {"#.#", "#.#", "#.#", "#.#", "###"},  // U
    {"#.#", "#.#", "#.#", "#.#", ".#."},  // V
    {"#.#", "#.#", "###", "###", "#.#"},  // W
    {"#.#", "#.#", ".#.", "#.#", "#.#"},  // X
    {"#.#", "#.#", ".#.", ".#.", ".#."},  // Y
    {"###", "..#", ".#.", "#..", "###"},  // Z
    {"##.", "#..", "#..", "#..", "##."},  // [
    {"#..", "#..", ".#.", "..#", "..#"},  // backslash
    {".##", "..#", "..#", "..#", ".##"},  // ]
    {".#.", "#.#", "...", "...", "..."},  // ^
    {"...", "...", "...", "...", "###"},  // _
    {"#..", ".#.", "...", "...", "..."},  // `
    {".##", ".#.", "##.", ".#.", ".##"},  // {
    {".#.", ".#.", ".#.", ".#.", ".#."},  // |
    {"##.", ".#.", ".##", ".#.", "##."},  // }
    {"...", "#..", "###", "..#", "..."},  // ~
    {"###", "###", "###", "###", "###"},  // DEL
    {"###", "#.#", "#.#", "#.#", "###"},  // unused
    {"###", "#.#", "#.#", "#.#", "###"},  // unused
    {".#.", "#.#", "##.", "#.#", "##."},  // sharp s
    {"#.#", ".#.", "#.#", "###", "#.#"},  // A umlaut
    {"#.#", ".#.", "#.#", "#.#", ".#."},  // O umlaut
    {"#.#", "...", "#.#", "#.#", "###"},  // U umlaut
};

static void add_rect(GenPart* p, double x0, double y0, double x1, double y1) {
  int b = (int)p->verts.size();
  p->verts.push_back({x0, y0, 0});
  p->verts.push_back({x1, y0, 0});
  p->verts.push_back({x1, y1, 0});
  p->verts.push_back({x0, y1, 0});
  p->polys.push_back({entry_color(15), {b, b + 1, b + 2, b + 3}});
}

// Glyph coordinates are HUD pixels, so the file holds them divided by the
// loader's scale; GenPart vertices are world units = HUD pixels here.
static GenModel glyph_font() {
  GenModel m;
  for (int k = 0; k < 75; k++) {
    char name[16];
    snprintf(name, sizeof name, "glyph%02d", k);
    int o = add_part(&m, name, k == 0 ? -1 : 0, {0, 0, 0});
    GenPart& p = m.parts[o];
    for (int row = 0; row < 5; row++) {
      const char* r = GLYPHS[k][row];
      double y0 = 4 - row, y1 = 5 - row;
      for (int c = 0; c < 3;) {
        if (r[c] != '#') {
          c++;
          continue;
        }
        int e = c;
        while (e < 3 && r[e] == '#') e++;
        add_rect(&p, c, y0, e, y1);
        c = e;
      }
    }
  }
  return m;
}

// Seven segments: a top, b upper right, c lower right, d bottom, e lower
// left, f upper left, g middle.
static const char* const DIGIT_SEGMENTS[10] = {"abcdef", "bc",     "abged", "abgcd", "fgbc",
                                               "afgcd",  "afgedc", "abc",   "abcdefg", "abcdfg"};

// One pointed segment as a hexagon fanned into four triangles, from (x0,y0)
// to (x1,y1) along x or y, half-thickness t.
static void add_segment(GenPart* p, double x0, double y0, double x1, double y1, double t) {
  int b = (int)p->verts.size();
  if (y0 == y1) {  // horizontal, left to right
    p->verts.push_back({x0, y0, 0});
    p->verts.push_back({x0 + t, y0 - t, 0});
    p->verts.push_back({x1 - t, y0 - t, 0});
    p->verts.push_back({x1, y0, 0});
    p->verts.push_back({x1 - t, y0 + t, 0});
    p->verts.push_back({x0 + t, y0 + t, 0});
  } else {  // vertical, bottom to top
    p->verts.push_back({x0, y0, 0});
    p->verts.push_back({x0 + t, y0 + t, 0});
    p->verts.push_back({x0 + t, y1 - t, 0});
    p->verts.push_back({x0, y1, 0});
    p->verts.push_back({x0 - t, y1 - t, 0});
    p->verts.push_back({x0 - t, y0 + t, 0});
  }
  for (int k = 1; k < 5; k++) p->polys.push_back({entry_color(15), {b, b + k, b + k + 1}});
}

static GenModel digit_font() {
  const double L = 0.6, R = 5.4, B = 0.6, M = 4.0, T = 7.4, t = 0.6, g = 0.15;
  GenModel m;
  for (int d = 0; d < 10; d++) {
    char name[16];
    snprintf(name, sizeof name, "digit%d", d);
    int o = add_part(&m, name, d == 0 ? -1 : 0, {0, 0, 0});
    GenPart& p = m.parts[o];
    for (const char* s = DIGIT_SEGMENTS[d]; *s; s++) {
      switch (*s) {
        case 'a': add_segment(&p, L + g, T, R - g, T, t); break;
        case 'b': add_segment(&p, R, M + g, R, T - g, t); break;
        case 'c': add_segment(&p, R, B + g, R, M - g, t); break;
        case 'd': add_segment(&p, L + g, B, R - g, B, t); break;
        case 'e': add_segment(&p, L, B + g, L, M - g, t); break;
        case 'f': add_segment(&p, L, M + g, L, T - g, t); break;
        case 'g': add_segment(&p, L + g, M, R - g, M, t); break;
      }
    }
  }
  return m;
}

// The fonts are written in HUD pixels: scale them so that the loader's 0.4
// gives pixels back.
static bool save_font(const std::string& dir, const char* file, const GenModel& m, bool tris) {
  std::vector<uint8_t> bytes;
  if (!check_model(file, m, false, false)) return false;
  for (const GenPart& p : m.parts) {
    for (const GenPoly& q : p.polys) {
      if (q.idx.size() != (tris ? 3u : 4u)) {
        printf("%s: glyph polygon with %zu corners\n", file, q.idx.size());
        return false;
      }
      Vec3 a = p.verts[q.idx[0]], b = p.verts[q.idx[1]], c = p.verts[q.idx[2]];
      if (v_cross(v_sub(b, a), v_sub(c, a)).z <= 0) {
        printf("%s: glyph polygon faces away from the viewer\n", file);
        return false;
      }
    }
  }
  if (!encode_3do(m, &bytes)) return false;
  return write_file(dir + "/" + file, bytes);
}

bool write_fonts(const std::string& dir) {
  return save_font(dir, model_files[MODEL_FONT], glyph_font(), false) &&
         save_font(dir, model_files[MODEL_DIGITS], digit_font(), true);
}
