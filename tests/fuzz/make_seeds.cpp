// Writes a few small 3DO models made with the test writer into a
// directory: the fuzzer's seeds when the game's own models are not built.
#include <stdio.h>

#include <string>
#include <vector>

#include "model3do_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  std::vector<std::vector<WPart>> models;
  models.push_back(sample_ship());

  WPart quad = part3do("quad");
  quad.verts = {{0, 0, 0}, {fix(1), 0, 0}, {fix(1), fix(1), 0}, {0, fix(1), 0}};
  quad.polys = {{80, {0, 1, 2, 3}}};
  models.push_back({quad});

  std::vector<WPart> tree = {part3do("root", 1), part3do("A", 2, 3), part3do("C"), part3do("B")};
  tree[2].verts = {{0, 0, 0}, {fix(2), 0, 0}, {0, fix(2), fix(-1)}};
  tree[2].polys = {{95, {0, 1, 2}}, {88, {2, 1, 0}}};
  models.push_back(tree);

  // Right at the drawing budget: 32 polygons of 127 corners sharing one
  // index list and one of 32 corners, so that a mutated count or corner
  // number crosses the budget.
  WPart fan = part3do("fan");
  for (int v = 0; v < 127; v++) fan.verts.push_back({fix(v % 7), fix(v % 5), fix(v % 3)});
  WPoly big = {80, {}};
  for (int c = 0; c < 127; c++) big.idx.push_back((int16_t)c);
  WPoly tail = {81, {}};
  for (int c = 0; c < 32; c++) tail.idx.push_back((int16_t)c);
  fan.polys = {big, tail};
  File3do shared = write_3do({fan});
  std::vector<unsigned char> record(shared.bytes.begin() + shared.primitives[0],
                                    shared.bytes.begin() + shared.primitives[0] + 32);
  std::vector<unsigned char> last(shared.bytes.begin() + shared.primitives[0] + 32,
                                  shared.bytes.begin() + shared.primitives[0] + 64);
  int array = shared.size();
  for (int q = 0; q < 32; q++) shared.bytes.insert(shared.bytes.end(), record.begin(), record.end());
  shared.bytes.insert(shared.bytes.end(), last.begin(), last.end());
  shared.put32(H_PRIMS, 33);
  shared.put32(H_PRIMARRAY, array);

  int k = 0;
  if (!save_3do(shared.bytes, dir + "/seed_budget.3do")) {
    perror("seed_budget.3do");
    return 1;
  }
  for (const auto& parts : models) {
    std::string path = dir + "/seed" + std::to_string(k++) + ".3do";
    if (!save_3do(write_3do(parts).bytes, path)) {
      perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
