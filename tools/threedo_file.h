// The writer of 3DO model files, shared by the data generator and the
// tests: the binary layout the game's loader reads.  52-byte part headers
// come first, in the order of the parts given (part 0, the root, at offset
// 0), then each part's name, vertices (12 bytes, 16.16 fixed point),
// polygon records (32 bytes) and 16-bit corner indices, all little-endian.
// The offsets of every record are kept so that a test can patch any field
// afterwards.  Plain C++: no game library, no Allegro.
#ifndef THREEDO_FILE_H
#define THREEDO_FILE_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

struct WPoly {
  int32_t color;
  std::vector<int16_t> idx;
};

struct WPart {
  std::string name;
  int32_t pos[3];
  std::vector<std::vector<int32_t>> verts;  // x, y, z in 16.16 fixed point
  std::vector<WPoly> polys;
  int child;  // index into the part list, -1 for none
  int sibl;
};

struct File3do {
  std::vector<unsigned char> bytes;
  std::vector<int> header;                // header offset of each part
  std::vector<int> name;                  // name offset of each part
  std::vector<int> vertices;              // vertex array offset of each part
  std::vector<int> primitives;            // polygon array offset of each part
  std::vector<std::vector<int>> indices;  // corner index array of each polygon

  void put32(int off, int32_t v) {
    for (int k = 0; k < 4; k++) bytes[off + k] = (unsigned char)((uint32_t)v >> (8 * k));
  }
  int size() const { return (int)bytes.size(); }
};

// Header field offsets.
enum {
  H_FIRST = 0, H_VERTS = 4, H_PRIMS = 8, H_X = 16, H_NAME = 28, H_VERTARRAY = 36,
  H_PRIMARRAY = 40, H_SIBL = 44, H_CHILD = 48,
  P_COLOR = 0, P_CORNERS = 4, P_INDEXARRAY = 12
};

// What the loader does not look at: the game's own files pad the name and
// every corner index array to four bytes and set each header's first word
// to 1; the tests' files are packed and leave it 0.
struct Layout3do {
  bool align = false;
  int32_t first_word = 0;
};

inline int32_t fix(double v) { return (int32_t)(v * 65536.0); }

inline WPart part3do(const std::string& name, int child = -1, int sibl = -1) {
  WPart p;
  p.name = name;
  p.pos[0] = p.pos[1] = p.pos[2] = 0;
  p.child = child;
  p.sibl = sibl;
  return p;
}

inline File3do write_3do(const std::vector<WPart>& parts, Layout3do layout = Layout3do()) {
  File3do f;
  int n = (int)parts.size();
  f.bytes.assign(52 * n, 0);
  auto here = [&f]() { return (int)f.bytes.size(); };
  auto grow = [&f](int k) { f.bytes.resize(f.bytes.size() + k, 0); };
  auto align = [&f, &layout]() {
    if (layout.align)
      while (f.bytes.size() % 4) f.bytes.push_back(0);
  };
  for (int p = 0; p < n; p++) f.header.push_back(52 * p);
  for (int p = 0; p < n; p++) {
    const WPart& w = parts[p];
    f.name.push_back(here());
    grow((int)w.name.size() + 1);
    for (size_t c = 0; c < w.name.size(); c++) f.bytes[f.name[p] + c] = (unsigned char)w.name[c];
    align();
    f.vertices.push_back(here());
    for (const auto& v : w.verts) {
      grow(12);
      for (int a = 0; a < 3; a++) f.put32(here() - 12 + 4 * a, v[a]);
    }
    f.primitives.push_back(here());
    grow(32 * (int)w.polys.size());
    f.indices.emplace_back();
    for (size_t q = 0; q < w.polys.size(); q++) {
      const WPoly& pl = w.polys[q];
      int rec = f.primitives[p] + 32 * (int)q;
      f.indices[p].push_back(here());
      f.put32(rec + P_COLOR, pl.color);
      f.put32(rec + P_CORNERS, (int32_t)pl.idx.size());
      f.put32(rec + P_INDEXARRAY, here());
      for (int16_t i : pl.idx) {
        grow(2);
        f.bytes[here() - 2] = (unsigned char)((uint16_t)i & 0xff);
        f.bytes[here() - 1] = (unsigned char)((uint16_t)i >> 8);
      }
      align();
    }
    int h = f.header[p];
    f.put32(h + H_FIRST, layout.first_word);
    f.put32(h + H_VERTS, (int32_t)w.verts.size());
    f.put32(h + H_PRIMS, (int32_t)w.polys.size());
    for (int a = 0; a < 3; a++) f.put32(h + H_X + 4 * a, w.pos[a]);
    f.put32(h + H_NAME, f.name[p]);
    f.put32(h + H_VERTARRAY, f.vertices[p]);
    f.put32(h + H_PRIMARRAY, f.primitives[p]);
    f.put32(h + H_SIBL, w.sibl >= 0 ? f.header[w.sibl] : 0);
    f.put32(h + H_CHILD, w.child >= 0 ? f.header[w.child] : 0);
  }
  return f;
}

inline bool save_3do(const std::vector<unsigned char>& bytes, const std::string& path) {
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return fclose(out) == 0 && ok;
}

#endif
