// libFuzzer entry for our picture and sound readers (one program per kind:
// FUZZ_BMP or FUZZ_WAV), differential: every input our reader accepts is
// loaded through the game's own path (media.cpp: the sample made from the
// checked fields, the picture read by the library's BMP reader from the
// same bytes), and what comes out must be exactly what the file holds --
// size, depth and every pixel, at each colour depth the game may run at;
// rate, bits, channels, length and every sample, as a second reading of the
// file's chunks, written apart from the checker, finds them. Every sound
// accepted is played through the library's real mixer (ALSA's null device),
// once and looped, with its data ending at an inaccessible page.  The input is an exact-size copy, so AddressSanitizer stops any
// read past it.  A refusal must come with a reason.
// Built and run by build_and_run.sh.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <allegro.h>
#include <sanitizer/lsan_interface.h>

#include "headercheck.h"
#include "media.h"
#include "mixerplay.h"
#include "cpu_limit.h"

static void fail(const char* what) {
  fprintf(stderr, "fuzz_media: accepted, but %s\n", what);
  abort();
}

#ifdef FUZZ_BMP
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    fprintf(stderr, "fuzz_media: Allegro does not start\n");
    abort();
  }
  set_color_depth(32);
  return 0;
}
#else
// The sound fuzzer plays what it accepts through the library's real mixer
// on ALSA's null device. The library loads its sound drivers only under its
// X system driver, so it needs a display (scripts/test starts one).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!getenv("DISPLAY") || allegro_init() != 0) {
    fprintf(stderr, "fuzz_wav: Allegro does not start (it needs an X display for its sound drivers)\n");
    abort();
  }
  install_timer();
  static const char cfg[] = "[sound]\ndigi_card = ALSA\nalsa_device = null\n";
  override_config_data(cfg, (int)sizeof cfg - 1);
  // What ALSA and the library's driver module keep for the process's life
  // is theirs, not the reader's: the leak checker is not to count it.
  __lsan_disable();
  int installed = install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL);
  __lsan_enable();
  if (installed != 0 || !digi_driver || digi_driver->id == DIGI_NONE || get_mixer_frequency() <= 0) {
    fprintf(stderr, "fuzz_wav: no mixer on ALSA's null device: %s\n", allegro_error);
    abort();
  }
  return 0;
}
#endif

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
  if (depth != (conv == COLORCONV_NONE ? hd.bits : get_color_depth())) fail("the picture's depth is not the asked one");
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
      // At 16 bits the file's colour as the depth holds it.
      int want = makecol_depth(depth, r, g, bl);
      if (getr_depth(depth, c) != getr_depth(depth, want) || getg_depth(depth, c) != getg_depth(depth, want) ||
          getb_depth(depth, c) != getb_depth(depth, want))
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
  set_color_depth(32);
  compare(f, len, hd, COLORCONV_NONE);  // the pixels as stored
  // As the game loads them: at each colour depth init.ini may choose.
  static const int depths[] = {16, 24, 32};
  for (int depth : depths) {
    set_color_depth(depth);
    compare(f, len, hd, COLORCONV_TOTAL);
  }
}
#define CHECK bmp_ok
#else
static uint32_t le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; i--) v = v << 8 | p[i];
  return v;
}

// The sound as read without the checker: the first "fmt " and the first
// "data" chunk found by walking the RIFF chunks (an odd size is followed by
// a pad byte). False when there are none.
struct Reading {
  int channels = 0, rate = 0, bits = 0;
  const uint8_t* data = NULL;
  size_t frames = 0;
};
static bool read_again(const uint8_t* f, size_t len, Reading* r) {
  const uint8_t* fmt = NULL;
  size_t at = 12, end = len < 8 ? 0 : (size_t)le(f + 4, 4) + 8;
  if (end > len) end = len;
  while (at + 8 <= end) {
    size_t size = le(f + at + 4, 4);
    if (!fmt && memcmp(f + at, "fmt ", 4) == 0 && size >= 16) fmt = f + at + 8;
    if (memcmp(f + at, "data", 4) == 0) {
      if (!fmt) return false;
      r->channels = (int)le(fmt + 2, 2);
      r->rate = (int)le(fmt + 4, 4);
      r->bits = (int)le(fmt + 14, 2);
      r->data = f + at + 8;
      r->frames = size / ((size_t)r->channels * (size_t)r->bits / 8);
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

static void differ(const uint8_t* f, size_t len) {
  Reading r;
  if (!read_again(f, len, &r)) fail("a second reading finds no format and data");
  WavSound w;
  if (!wav_read(f, len, &w, NULL)) fail("wav_read and wav_ok disagree");
  if (w.channels < 1 || w.channels > 2 || (w.bits != 8 && w.bits != 16)) fail("not 8/16-bit mono/stereo");
  if (w.rate < MIN_SOUND_RATE || w.rate > MAX_SOUND_RATE) fail("a sample rate outside 4000..96000");
  if (w.frames < 1) fail("no sample frame");
  size_t bytes = w.frames * (size_t)w.channels * (size_t)w.bits / 8;
  if (w.samples < f || w.samples + bytes > f + len) fail("the samples lie outside the file");
  if (r.channels != w.channels || r.rate != w.rate || r.bits != w.bits || r.frames != w.frames || r.data != w.samples)
    fail("the checker's fields are not the second reading's");
  const char* why = NULL;
  SAMPLE* s = sound_from_bytes(f, len, &why);
  if (!s) fail(why ? why : "the sound did not load");
  if (s->freq != r.rate) fail("the sample's rate is not the file's");
  if (s->bits != r.bits) fail("the sample's bits are not the file's");
  if ((s->stereo != 0) != (r.channels == 2)) fail("the sample's channels are not the file's");
  // Whole repeats of the file's frames, long enough for the mixer to loop.
  int mix = get_mixer_frequency();
  if ((size_t)s->len % r.frames != 0) fail("the sample is no whole repeat of the file's frames");
  if ((double)s->len * mix <= (double)r.rate * MAX_SOUND_PITCH / 1000.0) fail("the sample is too short to loop");
  if ((size_t)s->len > r.frames && (size_t)s->len - r.frames >= loop_safe_frames(r.rate, mix))
    fail("the sample was repeated more than needed");
  size_t values = r.frames * (size_t)r.channels;
  for (size_t k = 0; k < (size_t)s->len * r.channels; k++) {
    size_t i = k % values;
    unsigned want = r.bits == 8 ? r.data[i] : (unsigned)((r.data[2 * i] | r.data[2 * i + 1] << 8) ^ 0x8000);
    unsigned got = r.bits == 8 ? ((uint8_t*)s->data)[k] : ((uint16_t*)s->data)[k];
    if (got != want) fail("a sample is not the file's");
  }
  // Once at the recorded pitch, then looped at the highest the game uses,
  // ending right before an inaccessible page.
  if (!play_guarded(s, 1000, false, 1)) fail("the mixer did not play it");
  if (!play_guarded(s, MAX_SOUND_PITCH, true, 1)) fail("the mixer did not loop it");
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
