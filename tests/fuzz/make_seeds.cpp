// Writes a few small files made here into a directory: the fuzzers' seeds
// beside the game's own files, covering what the game's data does not use.
//   make_seeds <directory>        3DO models made with the test writer
//   make_seeds <directory> bmp    8-bit pictures with short and full palettes
//   make_seeds <directory> wav    8-bit and stereo sounds, a padded odd chunk,
//                                 chunks after the first data chunk
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "model3do_writer.h"

// Builds each seed in memory as a byte vector and writes it out once complete. Pictures come from
// paletted() in one call; sounds are put together by chunk(), with format() giving the "fmt "
// body, and riff() goes last because its size field covers all chunks. Models pass through
// write_3do(), and one of them has its bytes patched afterwards. main() makes one kind per run and
// returns 0 when all is written, 1 at the first failed write and 2 for a wrong argument count.
typedef std::vector<unsigned char> Bytes;

// Low byte first, over four bytes that must already be there: nothing is appended and the range is
// not checked. 54 + 4 * 16 = 118 is stored as 76 00 00 00 in hex.
static void put32(Bytes* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*b)[at + i] = (unsigned char)(v >> (8 * i));
}

static bool save(const std::string& path, const Bytes& b) {
  FILE* f = fopen(path.c_str(), "wb");
  bool ok = f && fwrite(b.data(), 1, b.size(), f) == b.size();
  // Buffered bytes may reach the disk only at the close, so a failed fclose counts as a failed
  // write.
  if (f && fclose(f) != 0) ok = false;
  if (!ok) perror(path.c_str());
  return ok;
}

// An 8-bit picture carrying `entries` entries, saying it uses `used`.
static Bytes paletted(int w, int h, int entries, uint32_t used) {
  // BMP rows are padded to a multiple of four bytes: widths 9, 5 and 3 give rows of 12, 8 and 4.
  int stride = (w + 3) & ~3;
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(&b, 10, 54 + 4 * (uint32_t)entries);
  put32(&b, 14, 40);
  put32(&b, 18, (uint32_t)w);
  put32(&b, 22, (uint32_t)h);
  b[26] = 1;
  b[28] = 8;
  put32(&b, 46, used);
  // Entries are stored blue, green, red, zero; the products wrap at 256, so in the full palette
  // colours differ from i * 5 once i reaches 52.
  for (int i = 0; i < entries; i++) b.insert(b.end(), {(unsigned char)(i * 5), (unsigned char)(i * 9), (unsigned char)i, 0});
  for (int y = 0; y < h; y++)
    for (int x = 0; x < stride; x++) b.push_back((unsigned char)((x + y) % entries));
  // The file size is known only now: 54 + 64 + 12 * 4 = 166 bytes for the 9 x 4 picture with 16
  // entries.
  put32(&b, 2, (uint32_t)b.size());
  return b;
}

// The size field holds the body's length without the pad byte: a body of 5 says 5 but takes 6
// bytes, which keeps the next chunk at an even offset.
static void chunk(Bytes* b, const char* id, const Bytes& body) {
  b->insert(b->end(), id, id + 4);
  size_t at = b->size();
  b->resize(at + 4);
  put32(b, at, (uint32_t)body.size());
  b->insert(b->end(), body.begin(), body.end());
  if (body.size() % 2) b->push_back(0);
}

static Bytes format(int channels, uint32_t rate, int bits) {
  Bytes f(16, 0);
  f[0] = 1;
  f[2] = (unsigned char)channels;
  put32(&f, 4, rate);
  // Bytes per second: 44100 * 2 * 16 / 8 = 176400 for the stereo seed.
  put32(&f, 8, rate * channels * bits / 8);
  f[12] = (unsigned char)(channels * bits / 8);
  f[14] = (unsigned char)bits;
  return f;
}

static Bytes riff(const Bytes& chunks) {
  Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  b.insert(b.end(), chunks.begin(), chunks.end());
  // The RIFF size leaves out the eight bytes of the tag and the size field itself.
  put32(&b, 4, (uint32_t)b.size() - 8);
  return b;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: %s <directory> [bmp|wav]\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1], kind = argc == 3 ? argv[2] : "3do";
  if (kind == "bmp") {
    bool ok = save(dir + "/seed-pal16.bmp", paletted(9, 4, 16, 16)) &&
              save(dir + "/seed-pal256.bmp", paletted(5, 3, 256, 0)) &&
              save(dir + "/seed-pal2.bmp", paletted(3, 2, 2, 2));
    return ok ? 0 : 1;
  }
  if (kind == "wav") {
    Bytes mono8, stereo16, padded, tail;
    chunk(&mono8, "fmt ", format(1, 11025, 8));
    chunk(&mono8, "data", Bytes(33, 0x80));
    chunk(&stereo16, "fmt ", format(2, 44100, 16));
    chunk(&stereo16, "data", Bytes(40, 0x12));
    chunk(&padded, "LIST", Bytes(5, 'a'));
    chunk(&padded, "fmt ", format(2, 8000, 8));
    chunk(&padded, "data", Bytes(10, 0x70));
    chunk(&tail, "fmt ", format(1, 22050, 16));
    chunk(&tail, "data", Bytes(8, 0x01));
    // This second pair contradicts the first in rate, channels and bits, so a reader that does not
    // stop at the first data chunk gives a visibly different sound.
    chunk(&tail, "fmt ", format(2, 96000, 8));
    chunk(&tail, "data", Bytes(4, 0x02));
    bool ok = save(dir + "/seed-mono8.wav", riff(mono8)) && save(dir + "/seed-stereo16.wav", riff(stereo16)) &&
              save(dir + "/seed-padded.wav", riff(padded)) && save(dir + "/seed-tail.wav", riff(tail));
    return ok ? 0 : 1;
  }
  std::vector<std::vector<WPart>> models;
  models.push_back(sample_ship());

  WPart quad = part3do("quad");
  quad.verts = {{0, 0, 0}, {fix(1), 0, 0}, {fix(1), fix(1), 0}, {0, fix(1), 0}};
  quad.polys = {{80, {0, 1, 2, 3}}};
  models.push_back({quad});

  std::vector<WPart> tree = {part3do("root", 1), part3do("A", 2, 3), part3do("C"), part3do("B")};
  tree[2].verts = {{0, 0, 0}, {fix(2), 0, 0}, {0, fix(2), fix(-1)}};
  // The second polygon is the same triangle with its corners in reverse order, so it faces the
  // other way.
  tree[2].polys = {{95, {0, 1, 2}}, {88, {2, 1, 0}}};
  models.push_back(tree);

  // Right at the drawing budget: 32 polygons of 127 corners sharing one
  // index list and one of 32 corners, so that a mutated count or corner
  // number crosses the budget.
  WPart fan = part3do("fan");
  // The coordinates repeat after 7 * 5 * 3 = 105 vertices, so the last 22 coincide with the first
  // ones.
  for (int v = 0; v < 127; v++) fan.verts.push_back({fix(v % 7), fix(v % 5), fix(v % 3)});
  WPoly big = {80, {}};
  for (int c = 0; c < 127; c++) big.idx.push_back((int16_t)c);
  WPoly tail = {81, {}};
  for (int c = 0; c < 32; c++) tail.idx.push_back((int16_t)c);
  // In all 32 * 127 + 32 = 4096 corners, once the first polygon's record is repeated below.
  fan.polys = {big, tail};
  File3do shared = write_3do({fan});
  // Both 32-byte records are copied out first, because inserting into the vector they lie in would
  // invalidate iterators to it.
  std::vector<unsigned char> record(shared.bytes.begin() + shared.primitives[0],
                                    shared.bytes.begin() + shared.primitives[0] + 32);
  std::vector<unsigned char> last(shared.bytes.begin() + shared.primitives[0] + 32,
                                  shared.bytes.begin() + shared.primitives[0] + 64);
  // Taken before the appending, as this is where the new record array begins.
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
