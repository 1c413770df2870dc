// The 3DO model loader: part tree, scale, box, named parts, edges, normals,
// colours and the messages, then broken and hostile files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "fuzz/model3do_check.h"
#include "fuzz/model3do_writer.h"
#include "input3DO.h"

namespace {

// Every message names the file first: "\n !!! 3do/x.3do: READ ERROR ...".
const char kReadError1[] = ": READ ERROR in object 1 !!!";
// The leading colon ties each text to the end of a file name, and the two blanks before the
// exclamation marks are part of the text, so the searches depend on exact spacing.
const char kOffsetError[] = ": OFFSET READ ERROR  !!!";
// The German text says that the normal vector cannot be computed because the polygon has fewer
// than three points.
const char kNormalMsg[] = ": Normalvektor nicht errechenbar (Polygon < 3 Punkte)!!!\n";

// The search resumes one character after each hit, so overlapping occurrences count separately.
// The tests use it to tell "reported once" from "reported for each polygon".
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// A triangle part with the given corners over vertices 0..nverts-1.
WPart poly_part(const std::string& name, int nverts, std::vector<WPoly> polys) {
  // The x coordinate is the vertex number, so no two vertices coincide. Vertices 0 to 3 become
  // (0,0,0), (1,1,1), (2,0,2) and (3,1,0) in file units.
  WPart p = part3do(name);
  for (int v = 0; v < nverts; v++) p.verts.push_back({fix(v), fix(v % 2), fix(v % 3)});
  p.polys = polys;
  return p;
}

// Fixture around one model record. A test builds a file image, load() writes it to disk and runs
// the loader on it, and the results stay in m and out until the next load replaces them. Each test
// gets its own directory and record.
class Loader3do : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/input3do_testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    memset(&m, 0x5a, sizeof(m));  // a load must not rely on a cleared record
    // load_bytes() frees m before it loads, even the first time, so the pointer and the count must
    // be valid after the fill pattern or free_3do() would be handed a wild pointer.
    m.o3d = nullptr;
    m.obj_anz = 0;
  }
  void TearDown() override {
    free_3do(&m);
    // rmdir() only removes an empty directory, so the written files have to go first.
    for (const std::string& f : files) unlink(f.c_str());
    rmdir(dir.c_str());
  }

  // Writes the bytes to a file, loads it into m and keeps the console text.
  int load_bytes(const std::vector<unsigned char>& bytes) {
    // Lets a test load many files in a row through the same record without leaking the previous
    // model.
    free_3do(&m);
    // The running number gives each load a fresh path, and files.back() is then the path the
    // loader was last given. The tests on messages rely on that.
    std::string path = dir + "/m" + std::to_string(files.size()) + ".3do";
    files.push_back(path);
    EXPECT_TRUE(save_3do(bytes, path));
    // Only stdout is caught here. gtest allows one stdout capture at a time, so a test must not
    // have its own capture open while it calls load().
    testing::internal::CaptureStdout();
    int r = lese_3do(&m, path.c_str());
    out = testing::internal::GetCapturedStdout();
    return r;
  }
  int load(const File3do& f) { return load_bytes(f.bytes); }
  // Lets a test pass a braced list of parts: the list becomes a file image through write_3do(),
  // then bytes on disk, then a call of lese_3do().
  int load(const std::vector<WPart>& parts) { return load(write_3do(parts)); }

  // check_model() returns a description of the first thing it objects to, or an empty string, so
  // comparing with "" prints the reason when the test fails.
  void expect_sound() { EXPECT_EQ(check_model(m), "") << out; }
  // A refusal has three signs that must appear together: the return value -1, a record left empty,
  // and a message saying that the model was not loaded.
  void expect_rejected(int r) {
    EXPECT_EQ(r, -1) << out;
    EXPECT_TRUE(model_is_empty(m)) << out;
    EXPECT_NE(out.find("model not loaded"), std::string::npos) << out;
  }
  // The line array holds two vertex numbers per edge, so 7 edges are returned as 14 integers.
  std::vector<int> edges(int o) {
    const O3D& p = m.o3d[o];
    return std::vector<int>(p.line, p.line + 2 * p.line_anz);
  }

  std::string dir, out;
  // Paths in load order. TearDown() deletes what is listed here, so a file that must survive the
  // test may not be added.
  std::vector<std::string> files;
  MODEL m;
};

// A link of 0 means "none". That works because part 0 is the root, which is never the target of a
// link. The load must also be silent.
TEST_F(Loader3do, OnePartHasNoLinks) {
  ASSERT_EQ(load({poly_part("solo", 3, {{80, {0, 1, 2}}})}), 0) << out;
  expect_sound();
  EXPECT_EQ(m.obj_anz, 1);
  EXPECT_EQ(m.o3d[0].sibl_o, 0);
  EXPECT_EQ(m.o3d[0].child_o, 0);
  EXPECT_STREQ(m.o3d[0].name, "solo");
  EXPECT_EQ(m.o3d[0].vert_anz, 3);
  EXPECT_EQ(m.o3d[0].poly_anz, 1);
  EXPECT_EQ(out, "");
}

TEST_F(Loader3do, PartsAreNumberedDepthFirst) {
  // file order root, B, C, A: the numbers follow the tree, not the file
  std::vector<WPart> parts = {part3do("root", 3), part3do("B"), part3do("C"), part3do("A", 2, 1)};
  // part3do() takes the child before the sibling, both as positions in this list. The root's child
  // is A at position 3, A's child is C at position 2 and A's sibling is B at position 1. Walking
  // children before siblings gives root 0, A 1, C 2, B 3.
  ASSERT_EQ(load(parts), 0) << out;
  expect_sound();
  ASSERT_EQ(m.obj_anz, 4);
  const char* names[4] = {"root", "A", "C", "B"};
  for (int o = 0; o < 4; o++) EXPECT_STREQ(m.o3d[o].name, names[o]) << o;
  EXPECT_EQ(m.o3d[0].child_o, 1);
  EXPECT_EQ(m.o3d[0].sibl_o, 0);
  EXPECT_EQ(m.o3d[1].child_o, 2);
  EXPECT_EQ(m.o3d[1].sibl_o, 3);
  EXPECT_EQ(m.o3d[2].child_o, 0);
  EXPECT_EQ(m.o3d[2].sibl_o, 0);
  EXPECT_EQ(m.o3d[3].child_o, 0);
  EXPECT_EQ(m.o3d[3].sibl_o, 0);
}

TEST_F(Loader3do, CoordinatesAreScaledFixedPoint) {
  struct Case { int32_t fixed; float world; };
  // The file stores 16.16 fixed point and the loader scales by 0.4: 655360 / 65536 = 10, times 0.4
  // gives 4.0, and 32768 is 0.5, which gives 0.2.
  const Case cases[] = {{65536 * 10, 4.0f}, {-65536 * 5, -2.0f}, {32768, 0.2f}, {0, 0.0f}};
  for (const Case& c : cases) {
    WPart p = part3do("p");
    // Each vertex is non-zero on a different axis, so exchanged axes would show up. The position
    // uses opposite signs in x and z for the same reason.
    p.verts = {{c.fixed, 0, 0}, {0, c.fixed, 0}, {0, 0, c.fixed}};
    p.pos[0] = c.fixed;
    p.pos[2] = -c.fixed;
    ASSERT_EQ(load({p}), 0) << out;
    EXPECT_FLOAT_EQ(m.o3d[0].vert[0].x, c.world) << c.fixed;
    EXPECT_FLOAT_EQ(m.o3d[0].vert[1].y, c.world) << c.fixed;
    EXPECT_FLOAT_EQ(m.o3d[0].vert[2].z, c.world) << c.fixed;
    EXPECT_FLOAT_EQ(m.o3d[0].pos.x, c.world) << c.fixed;
    EXPECT_FLOAT_EQ(m.o3d[0].pos.z, -c.world) << c.fixed;
  }
}

TEST_F(Loader3do, BoxStartsAtOriginAndIgnoresPartOffsets) {
  WPart root = part3do("root", 1);
  // These corners scale to (2,2,2) and (4,3,2.4). None is at or below zero, so a minimum of 0 can
  // only come from a box that already contains the origin.
  root.verts = {{fix(5), fix(5), fix(5)}, {fix(10), fix(7.5), fix(6)}};
  WPart child = part3do("child");
  // Scaled, this offset is 40 in x and -40 in y. If it were added to the vertices, the child's
  // (0.4, -1, 1) would push max.x to 40.4 and min.y to -41.
  child.pos[0] = fix(100);
  child.pos[1] = fix(-100);
  child.verts = {{fix(1), fix(-2.5), fix(2.5)}};
  ASSERT_EQ(load({root, child}), 0) << out;
  expect_sound();
  EXPECT_FLOAT_EQ(m.min.x, 0.0f);
  EXPECT_FLOAT_EQ(m.min.y, -1.0f);  // the child's own coordinates, not moved by pos
  EXPECT_FLOAT_EQ(m.min.z, 0.0f);
  EXPECT_FLOAT_EQ(m.max.x, 4.0f);
  EXPECT_FLOAT_EQ(m.max.y, 3.0f);
  EXPECT_FLOAT_EQ(m.max.z, 2.4f);
}

TEST_F(Loader3do, SizeIsTheLargestExtent) {
  struct Case { double x, y, z, size; };
  // With a single vertex the extent runs from the origin to that vertex, so the x value -6 spans
  // -6 to 0 and gives size 6.
  const Case cases[] = {{2, 5, 5, 5}, {7, 1, 1, 7}, {1, 1, 3, 3}, {-6, 2, 1, 6}};
  for (const Case& c : cases) {
    WPart p = part3do("p");
    // Dividing by 0.4 cancels the loader's scale, so the table can be written in world units: 2 /
    // 0.4 = 5 in the file, which loads as 2. The rounding involved is why the check below allows a
    // tolerance.
    p.verts = {{fix(c.x / 0.4), fix(c.y / 0.4), fix(c.z / 0.4)}};
    ASSERT_EQ(load({p}), 0) << out;
    EXPECT_NEAR(m.size, c.size, 1e-4) << c.x << " " << c.y << " " << c.z;
  }
}

TEST_F(Loader3do, NamedPartsArePrefixMatches) {
  // The pointer to member lets one loop check a different field of the record for each name.
  struct Case { const char* name; signed char MODEL::*field; bool found; };
  const Case cases[] = {
      {"camera_front", &MODEL::camera, true}, {"cam", &MODEL::camera, false},
      {"camera", &MODEL::camera, true},       {"lemit", &MODEL::lemit, true},
      {"remit2", &MODEL::remit, true},        {"engine", &MODEL::engine, true},
      {"mounting01", &MODEL::mounting01, true}, {"mounting02", &MODEL::mounting02, true},
      {"mounting0", &MODEL::mounting01, false}, {"lgun", &MODEL::lgun, true},
      {"rgun", &MODEL::rgun, true},           {"Camera", &MODEL::camera, false},
  };
  for (const Case& c : cases) {
    // The part "x" comes between the root and the named part, so a match must give 2. A loader
    // that merely recorded the first child would give 1.
    ASSERT_EQ(load({part3do("root", 1), part3do("x", -1, 2), part3do(c.name)}), 0) << out;
    // The comparison respects case and needs the whole keyword: "cam" and "mounting0" are too
    // short, and "Camera" differs in its first letter.
    EXPECT_EQ(m.*(c.field), c.found ? 2 : 0) << c.name;
  }
}

TEST_F(Loader3do, LastPartOfAName_WinsAndRootCountsAsNone) {
  // The root is named "camera", but its number 0 is also the value for "not found", so the field
  // cannot tell the two apart. The two "lgun" parts have numbers 1 and 2, and the later one
  // replaces the earlier.
  ASSERT_EQ(load({part3do("camera", 1), part3do("lgun", -1, 2), part3do("lgun")}), 0) << out;
  EXPECT_EQ(m.camera, 0);
  EXPECT_EQ(m.lgun, 2);
}

TEST_F(Loader3do, NamedPartsAreResetBetweenLoads) {
  const char* names[8] = {"camera", "lemit", "remit", "engine",
                          "mounting01", "mounting02", "lgun", "rgun"};
  std::vector<WPart> all = {part3do("root", 1)};
  // Name k stands at position k + 1 behind the root, so its sibling is at k + 2. The eighth one
  // gets -1, which ends the chain.
  for (int k = 0; k < 8; k++) all.push_back(part3do(names[k], -1, k < 7 ? k + 2 : -1));
  ASSERT_EQ(load(all), 0) << out;
  signed char MODEL::*fields[8] = {&MODEL::camera, &MODEL::lemit, &MODEL::remit, &MODEL::engine,
                                   &MODEL::mounting01, &MODEL::mounting02, &MODEL::lgun, &MODEL::rgun};
  for (int k = 0; k < 8; k++) EXPECT_EQ(m.*fields[k], k + 1) << names[k];
  // This model has none of the eight names, so any number left over from the load before would be
  // seen here.
  ASSERT_EQ(load({part3do("root", 1), part3do("other")}), 0) << out;
  for (int k = 0; k < 8; k++) EXPECT_EQ(m.*fields[k], 0) << names[k];
}

TEST_F(Loader3do, EdgeLists) {
  struct Case { const char* what; std::vector<WPoly> polys; std::vector<int> edges; };
  // Edges have no direction, and a polygon closes from its last corner to its first. In the first
  // case the second polygon starts with 3-2, already known as 2-3, so it adds only 2-4, 4-5 and
  // 5-3. Two corners 4, 5 give 4-5 and then 5-4, which counts as the same edge. A single corner
  // only joins itself and gives none.
  const Case cases[] = {
      {"two quadrilaterals sharing 2-3", {{80, {0, 1, 2, 3}}, {80, {3, 2, 4, 5}}},
       {0, 1, 1, 2, 2, 3, 3, 0, 2, 4, 4, 5, 5, 3}},
      {"first two corners the same, first polygon", {{80, {2, 2, 1, 0}}}, {2, 1, 1, 0, 0, 2}},
      {"triangle then its reverse", {{80, {0, 1, 2}}, {80, {2, 1, 0}}}, {0, 1, 1, 2, 2, 0}},
      {"two corners", {{80, {4, 5}}}, {4, 5}},
      {"one corner", {{80, {3}}}, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(load({poly_part("p", 6, c.polys)}), 0) << out;
    expect_sound();
    EXPECT_EQ(edges(0), c.edges) << c.what;
  }
}

TEST_F(Loader3do, EdgeListHasRoomForLargePolygons) {
  // 127 corners in one polygon: far more than four edges per polygon
  WPoly big = {80, {}};
  for (int v = 0; v < 127; v++) big.idx.push_back((int16_t)v);
  ASSERT_EQ(load({poly_part("p", 127, {big, {80, {0, 1, 2}}})}), 0) << out;
  expect_sound();
  // The large polygon contributes 127 edges, including the closing one 126-0. The triangle's 0-1
  // and 1-2 are known and only 2-0 is new, so 128 in total, where room for four edges per polygon
  // would hold 8.
  EXPECT_EQ(m.o3d[0].line_anz, 128);
}

// Big parts list their edges through a hash set: the same edges, in the
// same order, as the plain line_ok search over the list.
TEST_F(Loader3do, BigPartsListTheSameEdgesAsLineOk) {
  // A fixed seed and a hand-written generator make the same polygons on each run and platform, so
  // a failure can be repeated.
  unsigned seed = 12345;
  auto next = [&seed](int n) { seed = seed * 1103515245u + 12345u; return (int)((seed >> 16) % n); };
  std::vector<WPoly> polys;
  for (int q = 0; q < 200; q++) {
    WPoly pl = {80, {}};
    int corners = 1 + next(7);
    // Drawing from only 12 vertices makes repeated edges, reversed edges and edges from a vertex
    // to itself common. At most 12 * 11 / 2 = 66 different edges exist, just above the 64 that the
    // check below needs.
    for (int c = 0; c < corners; c++) pl.idx.push_back((int16_t)next(12));
    polys.push_back(pl);
  }
  std::vector<short> expect;
  for (const WPoly& pl : polys) {
    for (size_t k = 0; k < pl.idx.size(); k++) {
      short i0 = pl.idx[k], i1 = pl.idx[(k + 1) % pl.idx.size()];
      // expect holds two numbers per edge, hence the division by 2. line_ok() is true for an edge
      // not yet in the list, and both ends are then appended in walking order, which fixes the
      // order the loader has to match.
      if (line_ok((int)expect.size() / 2, i0, i1, expect.data())) {
        expect.push_back(i0);
        expect.push_back(i1);
      }
    }
  }
  ASSERT_GT(expect.size(), 2u * 64);  // more than the linear search handles
  ASSERT_EQ(load({poly_part("p", 12, polys)}), 0) << out;
  expect_sound();
  const O3D& p = m.o3d[0];
  EXPECT_EQ(std::vector<short>(p.line, p.line + 2 * p.line_anz), expect);
}

// A part with 32767 distinct edges needs more corners than the drawing
// budget allows, so the edge list can no longer fill up: such a part is
// refused before its edges are listed.  Just inside the budget every edge
// is listed.
TEST_F(Loader3do, EdgeListCannotReach32767Edges) {
  struct Case { int polygons; bool refused; };
  // 32 polygons of 127 corners make 4064 corners, within the limit of 4096. The polygon with index
  // 32 brings the sum to 4191, so the case with 261 polygons is refused there.
  for (const Case& c : {Case{261, true}, Case{32, false}}) {
    // polygons of 127 corners walking round 32761 vertices: every edge new
    std::vector<WPoly> polys;
    for (int q = 0; q < c.polygons; q++) {
      WPoly pl = {80, {}};
      // Each polygon starts on the vertex where the previous one ended: polygon 0 uses 0 to 126,
      // polygon 1 uses 126 to 252. With 32 polygons the highest index is 4032, so nothing wraps
      // and no edge repeats.
      for (int k = 0; k < 127; k++) pl.idx.push_back((int16_t)((q * 126 + k) % 32761));
      polys.push_back(pl);
    }
    WPart p = part3do("p");
    // Edges are told apart by vertex number and not by position, so the vertices can all lie at
    // the origin.
    p.verts.assign(32761, {0, 0, 0});
    p.polys = polys;
    int r = load({p});
    if (c.refused) {
      expect_rejected(r);
      EXPECT_NE(out.find("CORNERS TO DRAW at polygon 32 of object 0"), std::string::npos) << out;
    } else {
      ASSERT_EQ(r, 0) << out;
      expect_sound();
      EXPECT_EQ(m.o3d[0].line_anz, 32 * 127);
      EXPECT_EQ(count_of(out, "TOO MANY EDGES"), 0) << out;
    }
  }
}

// Parts whose arrays overlap in the file ask for more than the file holds.
TEST_F(Loader3do, ModelsBeyondTheMemoryBudgetAreRejected) {
  WPoly big = {80, {}};
  for (int c = 0; c < 127; c++) big.idx.push_back((int16_t)c);
  std::vector<WPart> parts = {poly_part("root", 127, {big}), part3do("a"), part3do("b"), part3do("c")};
  parts[0].child = 1;
  parts[1].sibl = 2;
  parts[2].sibl = 3;
  File3do f = write_3do(parts);
  // One polygon record is 32 bytes and contains the offset of its corner indices, so each copy of
  // it refers to the same index list.
  std::vector<unsigned char> record(f.bytes.begin() + f.primitives[0], f.bytes.begin() + f.primitives[0] + 32);
  // Taken before the copies are appended, so it is the offset at which the new polygon array
  // begins.
  int array = f.size();
  for (int q = 0; q < 32767; q++) f.bytes.insert(f.bytes.end(), record.begin(), record.end());
  for (int o = 0; o < 4; o++) {
    // All four headers are pointed at the root's vertices and at the one appended array. Each
    // array lies inside the file by itself, so the bounds checks pass and only a limit on the
    // total can refuse the model.
    f.put32(f.header[o] + H_VERTS, 127);
    f.put32(f.header[o] + H_VERTARRAY, f.vertices[0]);
    f.put32(f.header[o] + H_PRIMS, 32767);
    f.put32(f.header[o] + H_PRIMARRAY, array);
  }
  // Four parts of 32767 polygons of 127 corners would ask for more than the
  // memory budget, but the drawing budget stops them at the first part.
  expect_rejected(load(f));
  EXPECT_NE(out.find("MORE THAN 4096 CORNERS TO DRAW at polygon 32 of object 0"), std::string::npos) << out;
}

// Drawing hands every corner of every polygon to OpenGL, each time the
// model is drawn; polygons sharing one index list in the file cost memory
// once but drawing every time.  A model beyond the drawing budget is
// refused like a broken one, naming the file.
const int kDrawnCorners = 4096;

// `polygons` polygons of `corners` corners over 127 vertices, all sharing
// the first polygon's index list, spread over parts of at most 32767; then
// a last part with one polygon of each of `tails` corners.
File3do shared_index_model(long polygons, int corners, std::vector<int> tails) {
  std::vector<WPart> parts;
  // One part is made for each started block of 32767 polygons: 65534 polygons give two parts. Each
  // is written with a single polygon, and its count is raised further down.
  for (long left = polygons; left > 0; left -= 32767) {
    WPoly pl = {80, {}};
    for (int c = 0; c < corners; c++) pl.idx.push_back((int16_t)c);
    parts.push_back(poly_part("p" + std::to_string(parts.size()), 127, {pl}));
  }
  // Remembered before the tail part is added, because the tail keeps its own polygons and must not
  // be patched.
  int shared = (int)parts.size();
  if (!tails.empty()) {
    std::vector<WPoly> own;
    for (int n : tails) {
      WPoly pl = {80, {}};
      for (int c = 0; c < n; c++) pl.idx.push_back((int16_t)c);
      own.push_back(pl);
    }
    parts.push_back(poly_part("tail", 127, own));
  }
  // Links the parts into one chain of siblings starting at part 0, so their numbers in the loaded
  // model equal their positions here.
  for (size_t o = 1; o < parts.size(); o++) parts[o - 1].sibl = (int)o;
  File3do f = write_3do(parts);
  // the shared parts' polygons: copies of part 0's record, one array for all
  std::vector<unsigned char> record(f.bytes.begin() + f.primitives[0], f.bytes.begin() + f.primitives[0] + 32);
  int array = f.size();
  // No part counts more than 32767 polygons, so that many records are enough for all parts to
  // share.
  for (long q = 0; q < (polygons < 32767 ? polygons : 32767); q++)
    f.bytes.insert(f.bytes.end(), record.begin(), record.end());
  long left = polygons;
  for (int o = 0; o < shared; o++, left -= 32767) {
    // Full parts get 32767 and the last one gets the rest, so the counts add up to the number
    // asked for.
    f.put32(f.header[o] + H_PRIMS, (int32_t)(left < 32767 ? left : 32767));
    f.put32(f.header[o] + H_PRIMARRAY, array);
  }
  return f;
}

TEST_F(Loader3do, DrawingBudgetRefusesModelsFarBeyondTheGames) {
  struct Case { const char* what; long polygons; int corners; std::vector<int> tails; const char* refusal; };
  // The limit itself is still allowed: 1024 quadrilaterals are exactly 4096 corners, and one more
  // is refused. A polygon without corners costs one: 32 * 127 + 31 + 1 = 4096 loads, while 32 *
  // 127 + 32 + 1 = 4097 is refused.
  const Case cases[] = {
      {"two parts of 32767 polygons of 127 corners", 2 * 32767L, 127, {},
       "MORE THAN 4096 CORNERS TO DRAW at polygon 32 of object 0"},
      {"the budget in quadrilaterals", kDrawnCorners / 4, 4, {}, nullptr},
      {"one corner more", kDrawnCorners / 4, 4, {1}, "MORE THAN 4096 CORNERS TO DRAW at polygon 0 of object 1"},
      {"32 polygons of 127 corners and one of 32", 32, 127, {32}, nullptr},
      {"and a polygon without corners, which drawing visits too", 32, 127, {32, 0},
       "MORE THAN 4096 CORNERS TO DRAW at polygon 1 of object 1"},
      {"one of 31 and a polygon without corners instead", 32, 127, {31, 0}, nullptr},
      {"33 polygons of 127 corners", 33, 127, {}, "MORE THAN 4096 CORNERS TO DRAW at polygon 32 of object 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int r = load(shared_index_model(c.polygons, c.corners, c.tails));
    if (c.refusal) {
      expect_rejected(r);
      EXPECT_NE(out.find(files.back() + ": " + c.refusal), std::string::npos) << out;
    } else {
      ASSERT_EQ(r, 0) << out;
      expect_sound();
      EXPECT_EQ(out.find("CORNERS TO DRAW"), std::string::npos) << out;
    }
  }
}

// Repairs and refusals say which file they are about.
TEST_F(Loader3do, MessagesNameTheirFile) {
  // Each case builds its file through a function, because the damage often needs offsets that are
  // known only after write_3do() has laid the file out.
  struct Case { const char* what; std::function<File3do()> make; const char* message; };
  const Case cases[] = {
      {"corner index outside the part",
       [] { return write_3do({poly_part("p", 3, {{80, {0, 1, 3}}})}); }, "READ ERROR in object 0"},
      {"colour outside the palette",
       [] { return write_3do({poly_part("p", 3, {{200, {0, 1, 2}}})}); }, "COLOUR INDEX 200 in object 0"},
      {"polygon of two corners",
       [] { return write_3do({poly_part("p", 3, {{80, {0, 1}}})}); }, "Normalvektor nicht errechenbar"},
      {"link outside the file",
       [] {
         File3do f = write_3do({part3do("root")});
         // The root's header lies at offset 0, so its field offsets can be used without adding a
         // header position.
         f.put32(H_CHILD, 1 << 20);
         return f;
       },
       "OFFSET READ ERROR"},
      {"loop", [] {
         File3do f = write_3do({part3do("root", 1), part3do("A")});
         f.put32(f.header[1] + H_SIBL, f.header[1]);
         return f;
       },
       "OFFSET LOOP"},
      {"name outside the file",
       [] {
         File3do f = write_3do({part3do("root")});
         f.put32(H_NAME, -5);
         return f;
       },
       "NAME READ ERROR in object 0"},
      {"refused: vertices outside the file",
       [] {
         File3do f = write_3do({poly_part("p", 3, {{80, {0, 1, 2}}})});
         f.put32(H_VERTARRAY, -12);
         return f;
       },
       "VERTEX ARRAY OUTSIDE THE FILE in object 0"},
  };
  for (const Case& c : cases) {
    // The return value is left unchecked, since the table mixes repaired models with a refused one
    // and only the text matters here.
    load(c.make());
    const std::string& path = files.back();
    EXPECT_NE(out.find(path + ": " + c.message), std::string::npos) << c.what << ":\n" << out;
    // and no message of the loader without it
    for (size_t at = out.find("!!!"); at != std::string::npos; at = out.find("!!!", at + 3)) {
      size_t end = out.find("!!!", at + 3);
      ASSERT_NE(end, std::string::npos) << out;
      EXPECT_EQ(out.compare(at + 4, path.size(), path), 0) << c.what << ": " << out.substr(at, end + 3 - at);
      at = end;
    }
  }
}

TEST_F(Loader3do, BadCornerIndexIsReportedOnceAndReplaced) {
  struct Case { std::vector<int16_t> idx; std::vector<int16_t> repaired; };
  // The part has 3 vertices, so 0 to 2 are valid. A bad index becomes 0 and its neighbours stay as
  // they are, so the corner count does not change.
  const Case cases[] = {
      {{0, 1, 3}, {0, 1, 0}},        // equal to vert_anz
      {{3, 1, 2}, {0, 1, 2}},        // the first corner
      {{0, -1, 2}, {0, 0, 2}},       // negative
      {{0, 1, 2, 300}, {0, 1, 2, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(load({part3do("root", 1), poly_part("bad", 3, {{80, c.idx}})}), 0) << out;
    expect_sound();
    EXPECT_EQ(count_of(out, kReadError1), 1) << out;
    // The damaged part is number 1 behind the root, which is also the number in the message
    // counted above.
    const POLY& pl = m.o3d[1].poly[0];
    EXPECT_EQ(std::vector<int16_t>(pl.i, pl.i + pl.ind_anz), c.repaired);
  }
}

TEST_F(Loader3do, Normals) {
  struct Case { const char* what; std::vector<std::vector<int32_t>> verts; std::vector<int16_t> idx;
                VECTOR n; bool message; };
  // The normal comes from the first three corners and has length 1: (1,0,0) x (0,1,0) = (0,0,1),
  // and the opposite order gives -1. When those three lie on one line the normal is zero, even if
  // a fourth corner would span a plane. That passes silently, and only fewer than three corners
  // give a message.
  const Case cases[] = {
      {"counter-clockwise in x-y", {{0, 0, 0}, {fix(1), 0, 0}, {0, fix(1), 0}}, {0, 1, 2}, {0, 0, 1}, false},
      {"clockwise", {{0, 0, 0}, {fix(1), 0, 0}, {0, fix(1), 0}}, {0, 2, 1}, {0, 0, -1}, false},
      {"large, unit length", {{0, 0, 0}, {0, fix(900), 0}, {0, 0, fix(900)}}, {0, 1, 2}, {1, 0, 0}, false},
      {"first three on one line", {{0, 0, 0}, {fix(1), 0, 0}, {fix(2), 0, 0}, {0, fix(1), 0}}, {0, 1, 2, 3},
       {0, 0, 0}, false},
      {"all corners one vertex", {{fix(1), 0, 0}}, {0, 0, 0}, {0, 0, 0}, false},
      {"two corners", {{0, 0, 0}, {fix(1), 0, 0}}, {0, 1}, {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    WPart p = part3do("p");
    p.verts = c.verts;
    p.polys = {{80, c.idx}};
    ASSERT_EQ(load({p}), 0) << out;
    expect_sound();
    EXPECT_FLOAT_EQ(m.o3d[0].n[0].x, c.n.x) << c.what;
    EXPECT_FLOAT_EQ(m.o3d[0].n[0].y, c.n.y) << c.what;
    EXPECT_FLOAT_EQ(m.o3d[0].n[0].z, c.n.z) << c.what;
    EXPECT_EQ(count_of(out, kNormalMsg), c.message ? 1 : 0) << c.what << out;
  }
}

TEST_F(Loader3do, ColoursMapIntoThePalette) {
  struct Case { int32_t index; int colour; bool message; };
  // The colour is 95 minus the index, so 80 to 95 map to 15 to 0, and 88 gives 7. Only the low
  // byte counts: 0x1200 + 95 acts as 95. Of the indices outside, 0 and 79 end at 15, 96 and 200 at
  // 0, and 255 at 15.
  const Case cases[] = {{95, 0, false},  {80, 15, false}, {88, 7, false}, {0x1200 + 95, 0, false},
                        {96, 0, true},   {79, 15, true},  {0, 15, true},  {200, 0, true}, {255, 15, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(load({poly_part("p", 3, {{c.index, {0, 1, 2}}, {c.index, {2, 1, 0}}})}), 0) << out;
    EXPECT_EQ(m.o3d[0].poly[0].color, c.colour) << c.index;
    EXPECT_EQ(m.o3d[0].poly[1].color, c.colour) << c.index;
    // Both polygons carry the same bad index, yet one message is expected, so repeats within a
    // part are not reported again.
    EXPECT_EQ(count_of(out, "COLOUR INDEX"), c.message ? 1 : 0) << c.index << out;
  }
}

TEST_F(Loader3do, LinkOutsideTheFileIsIgnored) {
  struct Case { int field; int32_t value; };  // value -1: the file size
  // The extreme values matter because adding the 52 header bytes to 0x7fffffff would overflow a
  // 32-bit integer, and a check written that way could let the offset through.
  const Case cases[] = {{H_SIBL, -1}, {H_CHILD, -1}, {H_SIBL, -52}, {H_CHILD, 0x7fffffff},
                        {H_CHILD, INT32_MIN}};
  for (const Case& c : cases) {
    File3do f = write_3do({part3do("root", 1), part3do("kid")});
    // An offset equal to the file size is the first one past the end. The part holding the bad
    // link must stay, only without that link.
    f.put32(f.header[1] + c.field, c.value == -1 ? f.size() : c.value);
    ASSERT_EQ(load(f), 0) << out;
    expect_sound();
    EXPECT_EQ(m.obj_anz, 2);
    EXPECT_EQ(m.o3d[1].sibl_o, 0);
    EXPECT_EQ(m.o3d[1].child_o, 0);
    EXPECT_GE(count_of(out, kOffsetError), 1) << out;
  }
}

TEST_F(Loader3do, HeaderCutByTheFileEndIsIgnored) {
  File3do f = write_3do({part3do("root")});
  f.bytes.resize(f.size() + 20, 0);
  f.put32(H_CHILD, f.size() - 20);  // inside the file, but 52 bytes do not fit
  ASSERT_EQ(load(f), 0) << out;
  expect_sound();
  EXPECT_EQ(m.obj_anz, 1);
  EXPECT_GE(count_of(out, kOffsetError), 1) << out;
}

TEST_F(Loader3do, LoopsInTheTreeAreCut) {
  struct Case { const char* what; int part; int field; int target; int anz; };
  // When A is its own sibling, the link to B is overwritten and B is lost, which leaves 3 parts.
  // In the other cases the changed link was unused, so all 4 parts remain and only the loop is
  // cut.
  const Case cases[] = {
      {"sibling is itself", 1, H_SIBL, 1, 3},
      {"child is its parent", 2, H_CHILD, 1, 4},
      {"child is itself", 2, H_CHILD, 2, 4},
      {"sibling is the parent's sibling's parent", 3, H_SIBL, 1, 4},
  };
  for (const Case& c : cases) {
    // root -> A(1) -> C(2); A's sibling B(3)
    File3do f = write_3do({part3do("root", 1), part3do("A", 2, 3), part3do("C"), part3do("B")});
    f.put32(f.header[c.part] + c.field, f.header[c.target]);
    ASSERT_EQ(load(f), 0) << c.what << out;
    expect_sound();
    EXPECT_EQ(m.obj_anz, c.anz) << c.what;
    EXPECT_EQ(count_of(out, "OFFSET LOOP"), 1) << c.what << out;
  }
}

TEST_F(Loader3do, ChildAtOffsetZeroMeansNoChild) {
  File3do f = write_3do({part3do("root", 1), part3do("A")});
  // Offset 0 is where the root's header lies, and no part can link back to the root, so the value
  // serves as "none" and must not be reported as a loop.
  f.put32(f.header[1] + H_CHILD, 0);
  ASSERT_EQ(load(f), 0) << out;
  EXPECT_EQ(m.obj_anz, 2);
  EXPECT_EQ(out, "");
}

TEST_F(Loader3do, PartCountStopsAt127) {
  // The limit has to hold for both shapes of tree, a chain of children nested ever deeper and a
  // long row of siblings under the root.
  for (bool children : {false, true}) {
    std::vector<WPart> parts;
    for (int k = 0; k < 300; k++) {
      int next = k + 1 < 300 ? k + 1 : -1;
      parts.push_back(part3do("p" + std::to_string(k), children ? next : -1, children ? -1 : next));
    }
    // In the sibling shape the root was linked to part 1 as its sibling. Making part 1 its child
    // instead gives both shapes the same kind of root.
    parts[0].sibl = -1;  // the root has no sibling
    parts[0].child = 1;
    ASSERT_EQ(load(parts), 0) << out;
    expect_sound();
    // Named parts are stored in signed char fields, which hold at most 127, so the highest part
    // number, 126, still fits.
    EXPECT_EQ(m.obj_anz, 127);
    EXPECT_EQ(count_of(out, "MORE THAN 127 OBJECTS"), 1) << out;
  }
}

TEST_F(Loader3do, NamesAreCutAt31CharactersAndTheFileEnd) {
  File3do f = write_3do({part3do(std::string(40, 'n'))});
  ASSERT_EQ(load(f), 0) << out;
  EXPECT_EQ(std::string(m.o3d[0].name), std::string(31, 'n'));

  f = write_3do({part3do("x")});
  const char tail[] = "camera_without_end";
  f.put32(H_NAME, f.size());
  // The 18 characters are the last bytes of the file and stay below the limit of 31, so here only
  // the end of the file can stop the name.
  f.bytes.insert(f.bytes.end(), tail, tail + strlen(tail));  // no zero byte
  ASSERT_EQ(load(f), 0) << out;
  expect_sound();
  EXPECT_STREQ(m.o3d[0].name, tail);

  for (int32_t off : {-1, 0x7fffffff}) {
    f = write_3do({part3do("root", 1), part3do("camera")});
    f.put32(f.header[1] + H_NAME, off);
    ASSERT_EQ(load(f), 0) << out;
    expect_sound();
    EXPECT_STREQ(m.o3d[1].name, "");
    // The file does contain the text "camera", but the name could not be read, so the part must
    // not be taken for the camera.
    EXPECT_EQ(m.camera, 0);
    EXPECT_NE(out.find("NAME READ ERROR in object 1"), std::string::npos) << out;
  }
}

TEST_F(Loader3do, NameStopsAfterALineFeed) {
  ASSERT_EQ(load({part3do("root", 1), part3do("lgun\nrest")}), 0) << out;
  // The line feed is kept as the last character and the rest is dropped. The name still begins
  // with "lgun", so the part is recognised.
  EXPECT_STREQ(m.o3d[1].name, "lgun\n");
  EXPECT_EQ(m.lgun, 1);
}

// Broken beyond repair: the whole model is refused and nothing is kept.
TEST_F(Loader3do, BrokenFilesAreRejected) {
  struct Case { const char* what; int part; int field; int32_t value; };
  // Header fields and polygon fields share one column in the table. Adding 1000 marks a polygon
  // field, and the patching code below subtracts it again.
  enum { PRIM = 1000 };  // field offsets >= PRIM patch polygon 0's record
  const Case cases[] = {
      {"negative vertex count", 1, H_VERTS, -1},
      {"vertex count beyond 16 bits", 1, H_VERTS, 40000},
      {"huge vertex count", 1, H_VERTS, 0x7fffffff},
      {"more vertices than the file holds", 1, H_VERTS, 100},
      {"vertex array at a negative offset", 1, H_VERTARRAY, -8},
      {"vertex array past the end", 1, H_VERTARRAY, 0x7ffffff0},
      {"negative polygon count", 1, H_PRIMS, INT32_MIN},
      {"more polygons than the file holds", 1, H_PRIMS, 3000},
      {"polygon array at a negative offset", 1, H_PRIMARRAY, -32},
      {"polygons without vertices", 1, H_VERTS, 0},
      {"128 corners", 1, PRIM + P_CORNERS, 128},
      {"negative corner count", 1, PRIM + P_CORNERS, -3},
      {"huge corner count", 1, PRIM + P_CORNERS, 0x40000000},
      {"corner indices past the end", 1, PRIM + P_INDEXARRAY, 0x7fffffff},
      {"corner indices at a negative offset", 1, PRIM + P_INDEXARRAY, -2},
      {"root vertices outside", 0, H_VERTARRAY, -100},
  };
  for (const Case& c : cases) {
    // Most cases damage the second part, so the root has already been read when the fault is met,
    // and a refusal has to discard that finished work too.
    std::vector<WPart> parts = {poly_part("root", 3, {{80, {0, 1, 2}}}), poly_part("kid", 4, {{80, {0, 1, 2, 3}}})};
    parts[0].child = 1;
    File3do f = write_3do(parts);
    if (c.field >= PRIM)
      f.put32(f.primitives[c.part] + c.field - PRIM, c.value);
    else
      f.put32(f.header[c.part] + c.field, c.value);
    SCOPED_TRACE(c.what);
    expect_rejected(load(f));
  }
}

TEST_F(Loader3do, TooShortFilesAreRejected) {
  // A header takes 52 bytes, so 51 is the longest file that cannot even hold the root.
  for (int n : {0, 1, 51}) expect_rejected(load_bytes(std::vector<unsigned char>(n, 0)));
  std::vector<unsigned char> root(52, 0);
  ASSERT_EQ(load_bytes(root), 0) << out;  // a bare header: one empty part
  expect_sound();
  EXPECT_EQ(m.obj_anz, 1);
}

TEST_F(Loader3do, MissingFileIsReportedOnStderr) {
  // Leftovers of an earlier model. The load fails before it reads anything, and the record must
  // still come out empty. The loader is called directly because load_bytes() would create the
  // file.
  m.obj_anz = 3;
  m.camera = 2;
  m.o3d = nullptr;
  testing::internal::CaptureStderr();
  int r = lese_3do(&m, (dir + "/none.3do").c_str());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, -1);
  EXPECT_EQ(err, " Konnte Quelldatei nicht finden \n");
  EXPECT_TRUE(model_is_empty(m));
}

// Every prefix of a real model: loaded or refused, never a stray index.
// A last, empty part is appended after all arrays: cuts through its header
// only lose that part, every earlier cut loses an array and is refused.
TEST_F(Loader3do, EveryTruncationLoadsSoundOrIsRejected) {
  File3do f = write_3do(sample_ship());
  int last = f.size();
  f.bytes.resize(last + 52, 0);
  // The added header is all zero, so it gets the root's name offset to give it a readable name.
  f.put32(last + H_NAME, f.name[0]);
  f.put32(f.header[4] + H_SIBL, last);  // the engine's sibling
  ASSERT_EQ(load(f), 0) << out;
  expect_sound();
  ASSERT_EQ(m.obj_anz, 6);
  // Stops one byte short of the full file, so each cut at or after last leaves 0 to 51 of the 52
  // header bytes and loses exactly the sixth part.
  for (int n = 0; n < f.size(); n++) {
    std::vector<unsigned char> cut(f.bytes.begin(), f.bytes.begin() + n);
    int r = load_bytes(cut);
    // Asserted instead of expected, so the first bad cut ends the test and does not repeat its
    // message for each later length.
    ASSERT_EQ(check_model(m), "") << "cut at " << n << out;
    if (n >= last) {
      ASSERT_EQ(r, 0) << "cut at " << n << out;
      EXPECT_EQ(m.obj_anz, 5);
      EXPECT_NE(out.find(kOffsetError), std::string::npos) << out;
    } else {
      ASSERT_EQ(r, -1) << "cut at " << n << out;
      ASSERT_TRUE(model_is_empty(m)) << "cut at " << n;
    }
  }
}

// Flipping bytes of a real model: whatever loads is sound.
TEST_F(Loader3do, CorruptedBytesNeverGiveStrayIndices) {
  File3do f = write_3do(sample_ship());
  // Chosen around the sign limits: as the top byte of a number 0x7f makes it very large, and 0x80
  // or 0xff make it negative. As each position is tried, each byte of each field takes these
  // values.
  const unsigned char values[] = {0x00, 0x01, 0x7f, 0x80, 0xff};
  for (int at = 0; at < f.size(); at++) {
    for (unsigned char v : values) {
      std::vector<unsigned char> bad = f.bytes;
      bad[at] = v;
      int r = load_bytes(bad);
      ASSERT_TRUE(r == 0 || r == -1);
      // Also checked after a refusal, because the record must be consistent then as well.
      ASSERT_EQ(check_model(m), "") << "byte " << at << " = " << (int)v << out;
    }
  }
}

TEST_F(Loader3do, EveryPolygonHasRoomForFourIndices) {
  ASSERT_EQ(load({poly_part("p", 3, {{80, {1, 2}}, {80, {2, 1, 0}}})}), 0) << out;
  for (int q = 0; q < 2; q++)
    for (int c = m.o3d[0].poly[q].ind_anz; c < 4; c++) EXPECT_EQ(m.o3d[0].poly[q].i[c], 0);
}

TEST_F(Loader3do, DumpShowsTheModel) {
  ASSERT_EQ(load(write_3do(sample_ship())), 0) << out;
  testing::internal::CaptureStdout();
  // Takes no argument, so the dump depends on the load just before it.
  zeige_daten();
  std::string dump = testing::internal::GetCapturedStdout();
  EXPECT_NE(dump.find("\n Objekte insgesamt: 5\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\n camera= 1\n lemit= 2\n remit= 3\n"), std::string::npos) << dump;
  // The text is compared with its exact column spacing. The engine has 3 points and 3 edges for 2
  // polygons, because edges used by both are listed once.
  EXPECT_NE(dump.find(" \n Name             :        engine \n Objekt-o.       :        4"
                      " \n Punkt-Anzahl     :        3 \n Linien-Anzahl    :        3"
                      " \n Polygon-Anzahl   :        2 \n Nebenobjekt-o.  :        0"
                      " \n Unterobjekt-o.  :        0\n"),
            std::string::npos) << dump;
  EXPECT_NE(dump.find(" X-Ausdehnung     : 0.800000\n"), std::string::npos) << dump;
}

// The game's own sixteen models, as the world set-up loads them.
TEST_F(Loader3do, GameModelsLoadCleanly) {
  const char* files[16] = {"kelpa1", "kelpa2", "font", "kelpa1_col2", "RezuvUdu", "station0",
                           "asteroid01", "asteroid02", "station0_col", "ziffern", "kelpa2_col",
                           "asteroid03", "vantor02", "RezuvUdu1_col", "vantor_col", "shot"};
  for (const char* name : files) {
    // These files are read in place and never entered in the files list, since TearDown() would
    // delete them. That is why the freeing and capturing of load_bytes() is repeated here.
    std::string path = std::string(PARALLAX_DATA_DIR) + "/3do/" + name + ".3do";
    free_3do(&m);
    testing::internal::CaptureStdout();
    int r = lese_3do(&m, path.c_str());
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 0) << path;
    // An empty console text means that nothing in the model had to be repaired.
    EXPECT_EQ(out, "") << path;
    EXPECT_GE(m.obj_anz, 1) << path;
    EXPECT_EQ(check_model(m), "") << path;
  }
}

TEST(Checkstr, WholeFirstArgumentMustStartTheSecond) {
  // The keyword comes first and the part name second. Swapping them would make "cam" match
  // "camera". An empty keyword matches any name.
  EXPECT_EQ(checkstr("camera", "camera_front"), 1);
  EXPECT_EQ(checkstr("camera", "camera"), 1);
  EXPECT_EQ(checkstr("camera", "cam"), 0);
  EXPECT_EQ(checkstr("camera", ""), 0);
  EXPECT_EQ(checkstr("", "x"), 1);
}

TEST(LineOk, RefusesDegenerateAndKnownEdges) {
  // Two edges, 0-1 and 1-2. The first argument is the number of edges and not of array elements.
  short line[] = {0, 1, 1, 2};
  EXPECT_FALSE(line_ok(2, 3, 3, line));
  EXPECT_FALSE(line_ok(2, 0, 1, line));
  EXPECT_FALSE(line_ok(2, 2, 1, line));
  EXPECT_TRUE(line_ok(2, 2, 0, line));
  // With a count of 1 only 0-1 is compared, so 1-2 is accepted although it stands in the array.
  EXPECT_TRUE(line_ok(1, 1, 2, line));  // only the first l edges count
}

}  // namespace
