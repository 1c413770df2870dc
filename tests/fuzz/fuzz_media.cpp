// libFuzzer entry for our picture and sound header checks (one program per
// check: FUZZ_BMP or FUZZ_WAV).  Every input is checked; an accepted input is
// then walked the way the graphics library reads it -- palette, every pixel
// row; every chunk up to the last sample -- from a buffer of exactly the
// input's size, so AddressSanitizer stops any accepted file whose parts do
// not lie inside it, and the fields must hold what the game was promised.
// Built and run by build_and_run.sh.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "headercheck.h"

static uint32_t u32(const uint8_t* b) {
  return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}
static unsigned u16(const uint8_t* b) { return (unsigned)b[0] | (unsigned)b[1] << 8; }

static void fail(const char* what) {
  fprintf(stderr, "fuzz_media: accepted, but %s\n", what);
  abort();
}

static volatile unsigned sink;

#ifdef FUZZ_BMP
static void walk(const uint8_t* f, size_t len) {
  int32_t w = (int32_t)u32(f + 18), h = (int32_t)u32(f + 22);
  unsigned bits = u16(f + 28);
  if (w < 1 || w > 4096 || h < 1 || h > 4096) fail("the size is not one the game can use");
  if (bits != 8 && bits != 24 && bits != 32) fail("the depth is not 8, 24 or 32 bits");
  if (u32(f + 30) != 0) fail("the picture is compressed");
  // Palette entries from the header's end to the pixel data, then the rows.
  size_t at = 54, off = u32(f + 10), sum = 0;
  if ((off - 54) / 4 > 256) fail("the palette has more than 256 entries");
  for (; at + 4 <= off; at += 4) sum += f[at] + f[at + 1] + f[at + 2];
  size_t stride = ((size_t)w * bits / 8 + 3) & ~(size_t)3;
  for (int32_t y = 0; y < h; y++)
    for (size_t x = 0; x < stride; x++) sum += f[at + (size_t)y * stride + x];
  sink = (unsigned)sum;
  (void)len;
}
#define CHECK bmp_ok
#else
static void walk(const uint8_t* f, size_t len) {
  size_t at = 12, end = (size_t)u32(f + 4) + 8;
  unsigned frame = 0, sum = 0;
  if (end > len) fail("the RIFF size runs past the file");
  while (at + 8 <= end) {
    uint32_t size = u32(f + at + 4);
    if (memcmp(f + at, "fmt ", 4) == 0) {
      const uint8_t* fmt = f + at + 8;
      unsigned channels = u16(fmt + 2), bits = u16(fmt + 14);
      uint32_t rate = u32(fmt + 4);
      if (u16(fmt) != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16)) fail("not 8/16-bit PCM mono/stereo");
      if (rate < 4000 || rate > 96000) fail("a sample rate outside 4000..96000");
      frame = channels * bits / 8;
    }
    if (memcmp(f + at, "data", 4) == 0) {
      if (frame == 0) fail("data without a format");
      // The library reads size / frame whole frames.
      for (size_t k = 0; k < size / frame * frame; k++) sum += f[at + 8 + k];
      if (size / frame == 0) fail("no sample frame");
      sink = sum;
      return;
    }
    // As the library skips a chunk: no pad byte.
    at += 8 + (size_t)size;
  }
  fail("no data chunk where the library looks for it");
}
#define CHECK wav_ok
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy: one byte past the input is a heap overflow.
  uint8_t* copy = (uint8_t*)malloc(size ? size : 1);
  if (size) memcpy(copy, data, size);
  const char* why = NULL;
  if (CHECK(copy, size, &why)) {
    walk(copy, size);
  } else if (!why || !*why) {
    fprintf(stderr, "fuzz_media: refused without a reason\n");
    abort();
  }
  free(copy);
  return 0;
}
