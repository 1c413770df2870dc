// The generated data directory: the sixteen models as the game's loader
// reads them (named parts, sizes, fonts, closed outward-wound collision
// shells, the station's way in), the raw colour indices in the files, the
// sounds, the pictures and init.ini. Runs in the data directory.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <ctype.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "input3DO.h"
#include "inputINI.h"

namespace {

std::vector<unsigned char> slurp(const char* path) {
  std::vector<unsigned char> b;
  FILE* f = fopen(path, "rb");
  if (!f) return b;
  unsigned char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
  fclose(f);
  return b;
}

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
  return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 |
         (uint32_t)b[at + 3] << 24;
}
uint16_t le16(const std::vector<unsigned char>& b, size_t at) {
  return (uint16_t)(b[at] | b[at + 1] << 8);
}

// Test names from file names: "3do/kelpa1.3do" -> "kelpa1".
std::string file_tag(const char* file) {
  std::string s = file;
  size_t slash = s.rfind('/');
  if (slash != std::string::npos) s = s.substr(slash + 1);
  s = s.substr(0, s.find('.'));
  for (char& c : s)
    if (!isalnum((unsigned char)c)) c = '_';
  return s;
}

// Each file is loaded once and kept, like the game keeps its models, for the
// whole test program (the table is never destroyed, so it stays reachable).
const MODEL& load(const char* file) {
  static std::map<std::string, MODEL>& loaded = *new std::map<std::string, MODEL>;
  auto it = loaded.find(file);
  if (it == loaded.end()) {
    MODEL m;
    memset(&m, 0, sizeof m);
    lese_3do(&m, file);
    it = loaded.emplace(file, m).first;
  }
  return it->second;
}

VECTOR sub(VECTOR a, VECTOR b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
VECTOR cross(VECTOR a, VECTOR b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(VECTOR a, VECTOR b) { return (double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z; }

// Volume enclosed by a part's polygons, fan-triangulated; positive when a
// closed shell is wound counter-clockwise seen from outside.
double signed_volume(const O3D& o, bool first_triangle_only) {
  double v = 0;
  for (int p = 0; p < o.poly_anz; p++) {
    const POLY& q = o.poly[p];
    int last = first_triangle_only ? 2 : q.ind_anz - 1;
    for (int k = 1; k < last; k++)
      v += dot(o.vert[q.i[0]], cross(o.vert[q.i[k]], o.vert[q.i[k + 1]])) / 6.0;
  }
  return v;
}

// Every edge of the triangles (first three corners of each polygon) shared
// by exactly two of them, which run along it in opposite directions (so
// neighbours agree on which side is outside); returns the first bad edge.
bool closed_shell(const O3D& o, std::pair<int, int>* bad) {
  std::map<std::pair<int, int>, int> uses;
  for (int p = 0; p < o.poly_anz; p++) {
    for (int k = 0; k < 3; k++) uses[{o.poly[p].i[k], o.poly[p].i[(k + 1) % 3]}]++;
  }
  for (const auto& e : uses) {
    auto back = uses.find({e.first.second, e.first.first});
    if (e.second != 1 || back == uses.end() || back->second != 1) {
      *bad = e.first;
      return false;
    }
  }
  return !uses.empty();
}

// ---------------------------------------------------------------------------
// Every model: loads, and its extent fits the role it plays in the game.

struct ModelCase {
  const char* file;
  float min_size, max_size;
};

const ModelCase kModels[] = {
    {"3do/kelpa1.3do", 8, 12},        {"3do/kelpa2.3do", 8, 12},
    {"3do/font.3do", 3, 6},           {"3do/kelpa1_col2.3do", 8, 12},
    {"3do/RezuvUdu.3do", 2, 3},       {"3do/station0.3do", 150, 250},
    {"3do/asteroid01.3do", 20, 60},   {"3do/asteroid02.3do", 20, 60},
    {"3do/station0_col.3do", 150, 250}, {"3do/ziffern.3do", 6, 9},
    {"3do/kelpa2_col.3do", 8, 12},    {"3do/asteroid03.3do", 20, 60},
    {"3do/vantor02.3do", 8, 12},      {"3do/RezuvUdu1_col.3do", 2, 3},
    {"3do/vantor_col.3do", 8, 12},    {"3do/shot.3do", 3, 4},
};

class EveryModel : public testing::TestWithParam<ModelCase> {};

TEST_P(EveryModel, LoadsWithDrawablePolygonsAndFittingSize) {
  const ModelCase& c = GetParam();
  MODEL m = load(c.file);
  ASSERT_GT(m.obj_anz, 0) << c.file;
  EXPECT_GE(m.size, c.min_size) << c.file;
  EXPECT_LE(m.size, c.max_size) << c.file;
  for (int o = 0; o < m.obj_anz; o++) {
    const O3D& part = m.o3d[o];
    EXPECT_GT(part.poly_anz, 0) << c.file << " part " << o;
    for (int p = 0; p < part.poly_anz; p++) {
      const POLY& q = part.poly[p];
      ASSERT_GE(q.ind_anz, 3) << c.file << " part " << o;
      for (int k = 0; k < q.ind_anz; k++) {
        ASSERT_GE(q.i[k], 0);
        ASSERT_LT(q.i[k], part.vert_anz) << c.file << " part " << o;
      }
      // A flat, non-degenerate face: the normal the loader made is unit length.
      EXPECT_NEAR(dot(part.n[p], part.n[p]), 1.0, 1e-3) << c.file << " part " << o << " poly " << p;
    }
  }
}

// The colour index in the file must be 80..95: the loader turns it into a
// palette entry 95 - index, and the palettes have 16 entries. Read raw,
// because the loader keeps out-of-range entries inside the palette.
TEST_P(EveryModel, FileColourIndicesAre80To95) {
  const ModelCase& c = GetParam();
  std::vector<unsigned char> b = slurp(c.file);
  ASSERT_GE(b.size(), 52u) << c.file;
  std::vector<size_t> todo = {0};
  std::vector<int> seen_colours;
  int parts = 0;
  while (!todo.empty() && parts < 200) {
    size_t h = todo.back();
    todo.pop_back();
    ASSERT_LE(h + 52, b.size());
    parts++;
    uint32_t prims = le32(b, h + 8), at = le32(b, h + 40);
    for (uint32_t p = 0; p < prims; p++) {
      ASSERT_LE(at + 32 * (p + 1), b.size());
      int colour = (int)le32(b, at + 32 * p);
      EXPECT_GE(colour, 80) << c.file;
      EXPECT_LE(colour, 95) << c.file;
      seen_colours.push_back(colour);
    }
    if (le32(b, h + 44)) todo.push_back(le32(b, h + 44));
    if (le32(b, h + 48)) todo.push_back(le32(b, h + 48));
  }
  MODEL m = load(c.file);
  EXPECT_EQ(parts, m.obj_anz) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Data, EveryModel, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<ModelCase>& i) { return file_tag(i.param.file); });

// ---------------------------------------------------------------------------
// Named parts the game looks up: present, not the root (0 means "none"),
// each number naming the part that really bears the name.

struct NamedCase {
  const char* file;
  std::vector<std::pair<const char*, signed char MODEL::*>> parts;
};

class NamedParts : public testing::TestWithParam<NamedCase> {};

TEST_P(NamedParts, PresentAndNotTheRoot) {
  const NamedCase& c = GetParam();
  MODEL m = load(c.file);
  ASSERT_GT(m.obj_anz, 1) << c.file;
  std::vector<int> used;
  for (const auto& np : c.parts) {
    int o = m.*(np.second);
    ASSERT_GT(o, 0) << c.file << " has no part " << np.first;
    ASSERT_LT(o, m.obj_anz);
    EXPECT_STREQ(m.o3d[o].name, np.first) << c.file;
    for (int u : used) EXPECT_NE(u, o) << c.file << ": two roles share part " << o;
    used.push_back(o);
  }
  // Engine outlines are drawn from the engine part's edges.
  ASSERT_GT(m.engine, 0);
  EXPECT_GE(m.o3d[(int)m.engine].line_anz, 3) << c.file;
}

const NamedCase kNamed[] = {
    {"3do/vantor02.3do",
     {{"camera", &MODEL::camera}, {"lemit", &MODEL::lemit}, {"remit", &MODEL::remit},
      {"engine", &MODEL::engine}, {"mounting01", &MODEL::mounting01},
      {"mounting02", &MODEL::mounting02}}},
    {"3do/kelpa1.3do",
     {{"lemit", &MODEL::lemit}, {"remit", &MODEL::remit}, {"lgun", &MODEL::lgun},
      {"rgun", &MODEL::rgun}, {"engine", &MODEL::engine}}},
    {"3do/kelpa2.3do",
     {{"lemit", &MODEL::lemit}, {"remit", &MODEL::remit}, {"lgun", &MODEL::lgun},
      {"rgun", &MODEL::rgun}, {"engine", &MODEL::engine}}},
    {"3do/RezuvUdu.3do", {{"engine", &MODEL::engine}}},
};

INSTANTIATE_TEST_SUITE_P(Data, NamedParts, testing::ValuesIn(kNamed),
                         [](const testing::TestParamInfo<NamedCase>& i) { return file_tag(i.param.file); });

// The left emitter is on the ship's left (−x), the right one on its right,
// both ahead of the ship's middle: the player's gun sounds pan that way.
TEST(ShipLayout, EmittersSitLeftAndRightAndTheNosePointsAlongMinusZ) {
  const char* ships[] = {"3do/vantor02.3do", "3do/kelpa1.3do", "3do/kelpa2.3do"};
  for (const char* f : ships) {
    MODEL m = load(f);
    ASSERT_GT(m.lemit, 0);
    ASSERT_GT(m.remit, 0);
    EXPECT_LT(m.o3d[(int)m.lemit].pos.x, 0) << f;
    EXPECT_GT(m.o3d[(int)m.remit].pos.x, 0) << f;
    EXPECT_LT(m.o3d[(int)m.lemit].pos.z, 0.5) << f;
    // The nose reaches further forward than the tail reaches back.
    EXPECT_GT(-m.min.z, m.max.z) << f;
  }
}

// A shot leaves an emitter and flies parallel to the nose, so with the nose
// on a fighter's centre it passes the centre as far off as the emitter sits
// off the ship's centre line. Every ship's guns keep within half the
// smallest fighter's sphere (radius size / 2), so a shot aimed true passes
// well inside any fighter, not along the edge of its sphere.
TEST(ShipLayout, EveryShotAimedTruePassesWellInsideEveryFighter) {
  const char* ships[] = {"3do/vantor02.3do", "3do/kelpa1.3do", "3do/kelpa2.3do"};
  float smallest = 1e9f;
  for (const char* f : ships) smallest = fminf(smallest, load(f).size / 2);
  ASSERT_GT(smallest, 4.0f) << "a fighter's sphere shrank";
  for (const char* f : ships) {
    MODEL m = load(f);
    for (signed char e : {m.lemit, m.remit}) {
      ASSERT_GT(e, 0) << f;
      // Emitters hang straight from the root part, which sits at the centre.
      VECTOR p = m.o3d[(int)e].pos;
      VECTOR root = m.o3d[0].pos;
      float off = hypotf(p.x + root.x, p.y + root.y);
      EXPECT_LE(off, smallest / 2) << f << " " << m.o3d[(int)e].name;
    }
  }
}

// ---------------------------------------------------------------------------
// Collision shapes and the asteroids (their own collision shapes): only the
// root part's first three corners per polygon count, so the triangles alone
// must close, and be wound outward.

class ClosedShell : public testing::TestWithParam<const char*> {};

TEST_P(ClosedShell, RootTrianglesCloseAndFaceOutward) {
  MODEL m = load(GetParam());
  ASSERT_GT(m.obj_anz, 0);
  const O3D& root = m.o3d[0];
  for (int p = 0; p < root.poly_anz; p++) EXPECT_EQ(root.poly[p].ind_anz, 3) << GetParam();
  std::pair<int, int> bad = {-1, -1};
  EXPECT_TRUE(closed_shell(root, &bad)) << GetParam() << " edge " << bad.first << "-" << bad.second;
  EXPECT_GT(signed_volume(root, true), 0.0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Data, ClosedShell,
                         testing::Values("3do/kelpa1_col2.3do", "3do/station0_col.3do",
                                         "3do/kelpa2_col.3do", "3do/RezuvUdu1_col.3do",
                                         "3do/vantor_col.3do", "3do/asteroid01.3do",
                                         "3do/asteroid02.3do", "3do/asteroid03.3do"));

// Visible models are built from closed pieces; a piece wound inside out
// would show its back faces culled and its inside drawn.
class OutwardWinding : public testing::TestWithParam<const char*> {};

TEST_P(OutwardWinding, EveryPartEnclosesPositiveVolume) {
  MODEL m = load(GetParam());
  ASSERT_GT(m.obj_anz, 0);
  for (int o = 0; o < m.obj_anz; o++)
    EXPECT_GT(signed_volume(m.o3d[o], false), 0.0) << GetParam() << " part " << o;
}

INSTANTIATE_TEST_SUITE_P(Data, OutwardWinding,
                         testing::Values("3do/kelpa1.3do", "3do/kelpa2.3do", "3do/RezuvUdu.3do",
                                         "3do/station0.3do", "3do/vantor02.3do", "3do/shot.3do"));

// Möller–Trumbore: does the ray from o along d hit triangle a b c?
bool ray_hits(VECTOR o, VECTOR d, VECTOR a, VECTOR b, VECTOR c) {
  VECTOR e1 = sub(b, a), e2 = sub(c, a), p = cross(d, e2);
  double det = dot(e1, p);
  if (fabs(det) < 1e-12) return false;
  VECTOR t = sub(o, a);
  double u = dot(t, p) / det;
  if (u < 0 || u > 1) return false;
  VECTOR q = cross(t, e1);
  double v = dot(d, q) / det;
  if (v < 0 || u + v > 1) return false;
  return dot(e2, q) / det > 0;
}

// The game is won by flying into the station's centre (within 10 units on
// every axis), so the way in along its spin axis must be open both in the
// picture and for missiles and shots tested against the collision shape.
TEST(StationTunnel, OpenAlongTheSpinAxisToTheCentre) {
  const char* files[] = {"3do/station0.3do", "3do/station0_col.3do"};
  const VECTOR starts[] = {{0, 0, 400}, {10, 0, 400}, {-10, 0, 400}, {0, 10, 400},
                           {0, -10, 400}, {10, 10, 400}, {-10, -10, 400}};
  for (const char* f : files) {
    MODEL m = load(f);
    ASSERT_GT(m.obj_anz, 0);
    const O3D& root = m.o3d[0];
    for (const VECTOR& s : starts) {
      for (int p = 0; p < root.poly_anz; p++) {
        const POLY& q = root.poly[p];
        for (int k = 1; k + 1 < q.ind_anz; k++) {
          ASSERT_FALSE(ray_hits(s, {0, 0, -1}, root.vert[q.i[0]], root.vert[q.i[k]],
                                root.vert[q.i[k + 1]]))
              << f << " blocks the tunnel at x " << s.x << " y " << s.y << " (poly " << p << ")";
        }
      }
    }
    // A ray sideways from the centre must meet the hull: the centre is inside the ring.
    int hits = 0;
    for (int p = 0; p < root.poly_anz; p++) {
      const POLY& q = root.poly[p];
      if (ray_hits({0, 0, 0.3f}, {0.93f, 0.37f, 0.01f}, root.vert[q.i[0]], root.vert[q.i[1]], root.vert[q.i[2]])) hits++;
    }
    EXPECT_GE(hits, 2) << f;
  }
}

// ---------------------------------------------------------------------------
// Fonts, in HUD pixels: glyph quads (drawn as GL_QUADS from four indices)
// and digit triangles, all facing the viewer (+z), inside their advance.

void expect_faces_viewer(const O3D& o, int corners, float max_x, float max_y, const char* what, int k) {
  for (int p = 0; p < o.poly_anz; p++) {
    const POLY& q = o.poly[p];
    ASSERT_EQ(q.ind_anz, corners) << what << " " << k;
    VECTOR n = cross(sub(o.vert[q.i[1]], o.vert[q.i[0]]), sub(o.vert[q.i[2]], o.vert[q.i[0]]));
    EXPECT_GT(n.z, 0) << what << " " << k << " poly " << p << " is wound clockwise";
    if (corners == 4) {  // the second triangle of the quad too
      VECTOR n2 = cross(sub(o.vert[q.i[2]], o.vert[q.i[0]]), sub(o.vert[q.i[3]], o.vert[q.i[0]]));
      EXPECT_GT(n2.z, 0) << what << " " << k << " poly " << p;
    }
    for (int c = 0; c < q.ind_anz; c++) {
      const VECTOR& v = o.vert[q.i[c]];
      EXPECT_GE(v.x, 0) << what << " " << k;
      EXPECT_LE(v.x, max_x) << what << " " << k;
      EXPECT_GE(v.y, 0) << what << " " << k;
      EXPECT_LE(v.y, max_y) << what << " " << k;
    }
  }
}

struct Extent {
  float x0, y0, x1, y1;
};

Extent extent(const O3D& o) {
  Extent e = {1e9f, 1e9f, -1e9f, -1e9f};
  for (int v = 0; v < o.vert_anz; v++) {
    e.x0 = fminf(e.x0, o.vert[v].x);
    e.y0 = fminf(e.y0, o.vert[v].y);
    e.x1 = fmaxf(e.x1, o.vert[v].x);
    e.y1 = fmaxf(e.y1, o.vert[v].y);
  }
  return e;
}

TEST(Fonts, GlyphModelHasAQuadGlyphForEveryMappedCharacter) {
  MODEL m = load("3do/font.3do");
  ASSERT_GE(m.obj_anz, 75);
  for (int k = 0; k < 75; k++) {
    expect_faces_viewer(m.o3d[k], 4, 3.5f, 5.5f, "glyph", k);
    if (k != 69 && k != 70) {
      EXPECT_GT(m.o3d[k].poly_anz, 0) << "glyph " << k << " is empty";
    }
  }
  // Object numbers follow the character mapping: '.' (13) sits on the
  // baseline, '-' (12) in the middle, '_' (62) at the bottom,
  // '|' (65) is one column spanning the height, '!' (0) too.
  Extent dot_ = extent(m.o3d['.' - 33]), minus = extent(m.o3d['-' - 33]);
  Extent under = extent(m.o3d['_' - 33]), bar = extent(m.o3d['|' - 59]);
  EXPECT_LE(dot_.y1, 1.01f);
  EXPECT_LE(dot_.x1 - dot_.x0, 1.01f);
  EXPECT_GE(minus.y0, 1.5f);
  EXPECT_LE(minus.y1, 3.5f);
  EXPECT_LE(under.y1, 1.01f);
  EXPECT_GE(under.x1 - under.x0, 2.99f);
  EXPECT_GE(bar.y1 - bar.y0, 4.99f);
  EXPECT_LE(bar.x1 - bar.x0, 1.01f);
  // Letters are told apart: no two of 'A'..'Z' share their geometry.
  std::vector<std::string> seen;
  for (int k = 'A' - 33; k <= 'Z' - 33; k++) {
    std::string sig;
    for (int p = 0; p < m.o3d[k].poly_anz; p++)
      for (int c = 0; c < 4; c++) {
        const VECTOR& v = m.o3d[k].vert[m.o3d[k].poly[p].i[c]];
        sig += std::to_string((int)lroundf(v.x * 2)) + "," + std::to_string((int)lroundf(v.y * 2)) + ";";
      }
    for (const std::string& other : seen) EXPECT_NE(sig, other) << "glyph " << k;
    seen.push_back(sig);
  }
}

TEST(Fonts, DigitModelHasTenTriangleDigits) {
  MODEL m = load("3do/ziffern.3do");
  ASSERT_GE(m.obj_anz, 10);
  for (int d = 0; d < 10; d++) {
    expect_faces_viewer(m.o3d[d], 3, 7.5f, 8.5f, "digit", d);
    Extent e = extent(m.o3d[d]);
    EXPECT_GE(e.y1 - e.y0, 6.0f) << "digit " << d;
  }
  // Object d is digit d: 8 lights every segment, 1 only two, 7 three.
  EXPECT_GT(m.o3d[8].poly_anz, m.o3d[0].poly_anz);
  EXPECT_LT(m.o3d[1].poly_anz, m.o3d[7].poly_anz);
  EXPECT_LT(m.o3d[7].poly_anz, m.o3d[4].poly_anz);
}

// ---------------------------------------------------------------------------
// Sounds: RIFF WAV, PCM mono 16-bit 22050 Hz, not silent.

struct Wav {
  std::vector<unsigned char> b;
  std::vector<int16_t> s;
};

Wav read_wav(const char* path) {
  Wav w;
  w.b = slurp(path);
  if (w.b.size() < 44) return w;
  uint32_t n = le32(w.b, 40);
  for (uint32_t k = 0; k + 1 < n && 44 + k + 1 < w.b.size(); k += 2) w.s.push_back((int16_t)le16(w.b, 44 + k));
  return w;
}

class Sounds : public testing::TestWithParam<const char*> {};

TEST_P(Sounds, ValidMono16BitPcmWithSound) {
  std::string path = std::string("sounds/") + GetParam();
  Wav w = read_wav(path.c_str());
  ASSERT_GE(w.b.size(), 44u + 200u) << path;
  EXPECT_EQ(memcmp(w.b.data(), "RIFF", 4), 0);
  EXPECT_EQ(le32(w.b, 4), w.b.size() - 8);
  EXPECT_EQ(memcmp(w.b.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(le32(w.b, 16), 16u);
  EXPECT_EQ(le16(w.b, 20), 1);  // PCM
  EXPECT_EQ(le16(w.b, 22), 1);  // mono
  EXPECT_EQ(le32(w.b, 24), 22050u);
  EXPECT_EQ(le32(w.b, 28), 44100u);
  EXPECT_EQ(le16(w.b, 32), 2);
  EXPECT_EQ(le16(w.b, 34), 16);
  EXPECT_EQ(memcmp(w.b.data() + 36, "data", 4), 0);
  EXPECT_EQ(le32(w.b, 40), w.b.size() - 44);
  int peak = 0;
  for (int16_t v : w.s) peak = std::max(peak, abs((int)v));
  EXPECT_GT(peak, 8000) << path;
}

INSTANTIATE_TEST_SUITE_P(Data, Sounds,
                         testing::Values("hum.wav", "fusion.wav", "lashit2.wav", "shieldhit2.wav",
                                         "Smash_TV_rakete.wav", "c64explode.wav", "Katakis12.wav",
                                         "wolf_fire_hit.wav"));

// The hum loops for the whole game: the jump from its last sample back to
// its first must be no bigger than the steps inside it, or it clicks.
TEST(SoundLoops, HumWrapsWithoutAClick) {
  Wav w = read_wav("sounds/hum.wav");
  ASSERT_GT(w.s.size(), 1000u);
  int biggest_step = 0;
  for (size_t k = 1; k < w.s.size(); k++) biggest_step = std::max(biggest_step, abs(w.s[k] - w.s[k - 1]));
  EXPECT_LE(abs(w.s.front() - w.s.back()), biggest_step);
}

// ---------------------------------------------------------------------------
// Pictures: 24-bit uncompressed BMP of the sizes the cockpit blits.

struct BmpCase {
  const char* file;
  int min_w, min_h, max_w, max_h;
};

class Pictures : public testing::TestWithParam<BmpCase> {};

TEST_P(Pictures, UncompressedTrueColourOfTheRightSize) {
  const BmpCase& c = GetParam();
  std::vector<unsigned char> b = slurp(c.file);
  ASSERT_GE(b.size(), 54u) << c.file;
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(b, 2), b.size());
  EXPECT_EQ(le32(b, 14), 40u);
  int w = (int)le32(b, 18), h = (int)le32(b, 22);
  EXPECT_GE(w, c.min_w);
  EXPECT_LE(w, c.max_w);
  EXPECT_GE(h, c.min_h);  // positive height: rows stored bottom-up
  EXPECT_LE(h, c.max_h);
  EXPECT_EQ(le16(b, 28), 24);
  EXPECT_EQ(le32(b, 30), 0u);
  size_t stride = ((size_t)w * 3 + 3) & ~(size_t)3;
  EXPECT_EQ(le32(b, 10) + stride * (size_t)h, b.size()) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Data, Pictures,
                         testing::Values(BmpCase{"cockpit.bmp", 640, 113, 640, 113},
                                         BmpCase{"logo1.bmp", 30, 35, 30, 35},
                                         BmpCase{"logo2.bmp", 30, 35, 30, 35},
                                         BmpCase{"logo3.bmp", 30, 35, 30, 35},
                                         BmpCase{"rauschen.bmp", 255, 253, 4096, 4096}),
                         [](const testing::TestParamInfo<BmpCase>& i) { return file_tag(i.param.file); });

// The monitor and the scopes are drawn over the panel by OpenGL, the HUD
// text over its plates: those places must be dark in the picture, or the
// green lines and text would not read.
TEST(CockpitPicture, MonitorScopesAndTextPlatesAreDark) {
  std::vector<unsigned char> b = slurp("cockpit.bmp");
  ASSERT_EQ(b.size(), 54u + 640u * 113u * 3u);
  auto brightness = [&](int x, int y) {  // y counted from the panel's top
    size_t at = 54 + ((size_t)(112 - y) * 640 + x) * 3;
    return (b[at] + b[at + 1] + b[at + 2]) / 3;
  };
  struct Area {
    const char* what;
    int x0, y0, x1, y1;
  };
  const Area dark[] = {{"monitor", 267, 14, 437, 102},  {"front scope", 30, 46, 47, 63},
                       {"rear scope", 595, 46, 612, 63}, {"status text", 127, 72, 215, 91},
                       {"own-ship text", 510, 57, 568, 88}};
  for (const Area& a : dark) {
    long sum = 0, n = 0;
    for (int y = a.y0; y <= a.y1; y++)
      for (int x = a.x0; x <= a.x1; x++, n++) sum += brightness(x, y);
    EXPECT_LT(sum / n, 40) << a.what;
  }
}

// ---------------------------------------------------------------------------
// init.ini, read by the game's own reader: every key known, the viewing
// geometry as chosen, the monitor width matching the view's aspect.

TEST(InitFile, EveryKeyKnownAndMonitorWidthMatchesTheViewAspect) {
  INIT init;
  memset(&init, 0, sizeof init);
  testing::internal::CaptureStdout();
  lese_ini("init.ini", &init);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("unbekannt"), std::string::npos) << out;
  EXPECT_FLOAT_EQ(init.aa, 0.065f);
  EXPECT_FLOAT_EQ(init.db, 0.55f);
  EXPECT_EQ(init.aufl_w, 640);
  EXPECT_EQ(init.aufl_h, 480);
  EXPECT_EQ(init.farbtiefe, 32);
  EXPECT_EQ(init.z_puffer, 24);
  EXPECT_FLOAT_EQ(init.near_clip, 0.5f);
  EXPECT_FLOAT_EQ(init.far_clip, 5000.0f);
  EXPECT_TRUE(init.keyboard_stick);
  EXPECT_NEAR(init.mb / 0.1835, 640.0 / 367.0, 0.005);
}

}  // namespace
