// A small writer of 3DO model files for the loader's tests and the fuzzer's
// seeds.  Headers come first, in the order of the parts given (part 0, the
// root, at offset 0), then each part's name, vertices, polygon records and
// corner indices.  The offsets of every record are kept so that a test can
// patch any field afterwards.
#ifndef MODEL3DO_WRITER_H
#define MODEL3DO_WRITER_H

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
  H_VERTS = 4, H_PRIMS = 8, H_X = 16, H_NAME = 28, H_VERTARRAY = 36,
  H_PRIMARRAY = 40, H_SIBL = 44, H_CHILD = 48,
  P_COLOR = 0, P_CORNERS = 4, P_INDEXARRAY = 12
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

inline File3do write_3do(const std::vector<WPart>& parts) {
  File3do f;
  int n = (int)parts.size();
  f.bytes.assign(52 * n, 0);
  auto here = [&f]() { return (int)f.bytes.size(); };
  auto grow = [&f](int k) { f.bytes.resize(f.bytes.size() + k, 0); };
  for (int p = 0; p < n; p++) f.header.push_back(52 * p);
  for (int p = 0; p < n; p++) {
    const WPart& w = parts[p];
    f.name.push_back(here());
    grow((int)w.name.size() + 1);
    for (size_t c = 0; c < w.name.size(); c++) f.bytes[f.name[p] + c] = (unsigned char)w.name[c];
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
    }
    int h = f.header[p];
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

// A small ship: a hull of two quadrilaterals and a triangle, with a camera,
// two emitters and an engine below it.  Used for truncation tests and as a
// fuzzer seed.
inline std::vector<WPart> sample_ship() {
  WPart hull = part3do("hull", 1);
  hull.verts = {{0, 0, 0}, {fix(1), 0, 0}, {fix(1), fix(1), 0}, {0, fix(1), 0},
                {fix(2), fix(1), 0}, {fix(2), 0, fix(-1)}};
  hull.polys = {{80, {0, 1, 2, 3}}, {85, {3, 2, 4, 5}}, {95, {0, 1, 5}}};
  WPart cam = part3do("camera", -1, 2);
  cam.pos[2] = fix(-3);
  WPart lemit = part3do("lemit", -1, 3);
  lemit.pos[0] = fix(-2);
  lemit.verts = {{0, 0, 0}, {fix(0.5), 0, 0}, {0, fix(0.5), 0}};
  lemit.polys = {{90, {0, 1, 2}}};
  WPart remit = part3do("remit", 4, -1);
  remit.pos[0] = fix(2);
  WPart engine = part3do("engine");
  engine.verts = {{0, 0, 0}, {0, fix(1), fix(1)}, {0, 0, fix(1)}};
  engine.polys = {{81, {0, 1, 2}}, {81, {2, 1}}};
  return {hull, cam, lemit, remit, engine};
}

#endif
