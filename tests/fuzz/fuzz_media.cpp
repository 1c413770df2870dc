// libFuzzer entry for our picture and sound readers (one program per kind:
// FUZZ_BMP or FUZZ_WAV), differential: every input our reader accepts is
// loaded through the game's own path (media.cpp: the sample made from the
// checked fields, the picture read by the library's BMP reader from the
// same bytes), and what comes out must be exactly what the reader saw --
// size, depth and every pixel; rate, bits, channels, length and every
// sample.  The input is an exact-size copy, so AddressSanitizer stops any
// read past it.  A refusal must come with a reason.
// Built and run by build_and_run.sh.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <allegro.h>

#include "headercheck.h"
#include "media.h"
#include "cpu_limit.h"

static void fail(const char* what) {
  fprintf(stderr, "fuzz_media: accepted, but %s\n", what);
  abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    fprintf(stderr, "fuzz_media: Allegro does not start\n");
    abort();
  }
  set_color_depth(32);
  return 0;
}

#ifdef FUZZ_BMP
// Loads the picture with the library converting (conv) or not, and checks
// it against the header and the file's own pixels and palette.
static void compare(const uint8_t* f, size_t len, const BmpHeader& hd, int conv) {
  set_color_conversion(conv);
  const char* why = NULL;
  BITMAP* b = picture_from_bytes(f, len, &why);
  if (!b) fail(why ? why : "the picture did not load");
  if (b->w != hd.width || b->h != hd.height) fail("the picture's size is not the header's");
  int depth = bitmap_color_depth(b);
  if (depth != (conv == COLORCONV_NONE ? hd.bits : 32)) fail("the picture's depth is not the header's");
  for (int y = 0; y < hd.height; y++) {
    const uint8_t* row = f + hd.pixels + (size_t)(hd.height - 1 - y) * hd.stride;
    for (int x = 0; x < hd.width; x++) {
      int c = getpixel(b, x, y);
      int r, g, bl;
      if (hd.bits == 8) {
        if (row[x] >= hd.palette) fail("a pixel indexes past the palette");
        if (depth == 8) {
          if (c != row[x]) fail("an 8-bit pixel is not the file's");
          continue;
        }
        const uint8_t* e = f + 54 + 4 * (size_t)row[x];
        r = _rgb_scale_6[e[2] / 4];
        g = _rgb_scale_6[e[1] / 4];
        bl = _rgb_scale_6[e[0] / 4];
      } else {
        const uint8_t* p = row + (size_t)x * (hd.bits / 8);
        r = p[2];
        g = p[1];
        bl = p[0];
      }
      if (getr_depth(depth, c) != r || getg_depth(depth, c) != g || getb_depth(depth, c) != bl)
        fail("a pixel's colour is not the file's");
    }
  }
  destroy_bitmap(b);
}

static void differ(const uint8_t* f, size_t len) {
  BmpHeader hd;
  if (!bmp_read(f, len, &hd, NULL)) fail("bmp_read and bmp_ok disagree");
  if (hd.width < 1 || hd.width > 4096 || hd.height < 1 || hd.height > 4096) fail("a size the game cannot use");
  if (hd.bits != 8 && hd.bits != 24 && hd.bits != 32) fail("a depth that is not 8, 24 or 32 bits");
  compare(f, len, hd, COLORCONV_NONE);   // the pixels as stored
  compare(f, len, hd, COLORCONV_TOTAL);  // as the game loads them: at 32 bits
}
#define CHECK bmp_ok
#else
static void differ(const uint8_t* f, size_t len) {
  WavSound w;
  if (!wav_read(f, len, &w, NULL)) fail("wav_read and wav_ok disagree");
  if (w.channels < 1 || w.channels > 2 || (w.bits != 8 && w.bits != 16)) fail("not 8/16-bit mono/stereo");
  if (w.rate < MIN_SOUND_RATE || w.rate > MAX_SOUND_RATE) fail("a sample rate outside 4000..96000");
  if (w.frames < 1) fail("no sample frame");
  size_t bytes = w.frames * (size_t)w.channels * (size_t)w.bits / 8;
  if (w.samples < f || w.samples + bytes > f + len) fail("the samples lie outside the file");
  const char* why = NULL;
  SAMPLE* s = sound_from_bytes(f, len, &why);
  if (!s) fail(why ? why : "the sound did not load");
  if (s->freq != w.rate) fail("the sample's rate is not the one read");
  if (s->bits != w.bits) fail("the sample's bits are not the ones read");
  if ((s->stereo != 0) != (w.channels == 2)) fail("the sample's channels are not the ones read");
  if ((size_t)s->len != w.frames) fail("the sample's length is not the one read");
  for (size_t k = 0; k < w.frames * (size_t)w.channels; k++) {
    unsigned want = w.bits == 8 ? w.samples[k] : (unsigned)((w.samples[2 * k] | w.samples[2 * k + 1] << 8) ^ 0x8000);
    unsigned got = w.bits == 8 ? ((uint8_t*)s->data)[k] : ((uint16_t*)s->data)[k];
    if (got != want) fail("a sample is not the file's");
  }
  destroy_sample(s);
}
#define CHECK wav_ok
#endif

static int one_input(const uint8_t* data, size_t size) {
  // An exact-size copy: one byte past the input is a heap overflow.
  uint8_t* copy = (uint8_t*)malloc(size ? size : 1);
  if (size) memcpy(copy, data, size);
  const char* why = NULL;
  if (CHECK(copy, size, &why)) {
    differ(copy, size);
  } else if (!why || !*why) {
    fprintf(stderr, "fuzz_media: refused without a reason\n");
    abort();
  }
  free(copy);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cpu_limit_start();
  int r = one_input(data, size);
  cpu_limit_stop();
  return r;
}
