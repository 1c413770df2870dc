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

  int k = 0;
  for (const auto& parts : models) {
    std::string path = dir + "/seed" + std::to_string(k++) + ".3do";
    if (!save_3do(write_3do(parts).bytes, path)) {
      perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
