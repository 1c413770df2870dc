// Picture and sound header readers; all arithmetic in 64 bits, so no field
// of a hostile file can overflow it.
#include "headercheck.h"

#include <stdint.h>
#include <string.h>

static uint32_t u32(const unsigned char* b)
{
  return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

static unsigned u16(const unsigned char* b)
{
  return (unsigned)b[0] | (unsigned)b[1] << 8;
}

static bool refuse(const char** why, const char* text)
{
  if (why)
    *why = text;
  return false;
}

enum { BMP_FILE_HEADER = 14, BMP_INFO_HEADER = 40, BMP_PALETTE_MAX = 256 };

// True when every pixel of an 8-bit picture indexes one of its `entries`.
static bool indices_inside(const unsigned char* rows, int64_t w, int64_t h, int64_t stride, int64_t entries)
{
  if (entries >= BMP_PALETTE_MAX)
    return true;
  for (int64_t y = 0; y < h; y++)
    for (int64_t x = 0; x < w; x++)
      if (rows[y * stride + x] >= entries)
        return false;
  return true;
}

bool bmp_read(const unsigned char* file, size_t len, BmpHeader* header, const char** why)
{
  if (len < BMP_FILE_HEADER + BMP_INFO_HEADER)
    return refuse(why, "too short for a BMP header");
  if (file[0] != 'B' || file[1] != 'M')
    return refuse(why, "not a BMP file");
  // The library reads the 40-byte header only; the longer (V4, V5) and the
  // OS/2 ones it refuses or reads differently.
  if (u32(file + 14) != BMP_INFO_HEADER)
    return refuse(why, "not a 40-byte BITMAPINFOHEADER");
  int64_t w = (int32_t)u32(file + 18);
  int64_t h = (int32_t)u32(file + 22);
  if (w < 1 || w > MAX_PICTURE_SIDE)
    return refuse(why, "width outside 1..4096");
  // A negative height (rows stored top-down) is not read by the library.
  if (h < 1 || h > MAX_PICTURE_SIDE)
    return refuse(why, "height outside 1..4096");
  if (u16(file + 26) != 1)
    return refuse(why, "not one colour plane");
  unsigned bits = u16(file + 28);
  if (bits != 8 && bits != 24 && bits != 32)
    return refuse(why, "not 8, 24 or 32 bits per pixel");
  if (u32(file + 30) != 0)
    return refuse(why, "compressed");
  // The library takes everything between the header and the pixel data as
  // palette entries of four bytes and starts the pixels right after them.
  int64_t off = u32(file + 10);
  int64_t palette = off - (BMP_FILE_HEADER + BMP_INFO_HEADER);
  if (palette < 0 || palette % 4 != 0 || palette / 4 > BMP_PALETTE_MAX)
    return refuse(why, "pixel data offset does not follow a palette of at most 256 entries");
  int64_t entries = palette / 4;
  int64_t stride = (w * bits / 8 + 3) / 4 * 4;
  if (off + stride * h > (int64_t)len)
    return refuse(why, "pixel data runs past the end of the file");
  if (bits == 8) {
    // The library makes the picture's colours from all 256 entries, so an
    // entry the file does not carry would be whatever lay in memory.
    int64_t used = u32(file + 46);
    if (used > BMP_PALETTE_MAX)
      return refuse(why, "uses more than 256 colours");
    if (entries < (used == 0 ? (int64_t)BMP_PALETTE_MAX : used))
      return refuse(why, "palette has fewer entries than the picture uses");
    if (!indices_inside(file + off, w, h, stride, entries))
      return refuse(why, "a pixel's colour lies outside the palette");
  }
  if (header)
    *header = BmpHeader{(int)w, (int)h, (int)bits, (int)entries, (size_t)off, (size_t)stride};
  return true;
}

bool bmp_ok(const unsigned char* file, size_t len, const char** why)
{
  return bmp_read(file, len, NULL, why);
}

enum { CHUNK_HEADER = 8, PCM = 1 };

// Reads a "fmt " chunk's body of `size` bytes into *s.
static bool read_format(const unsigned char* f, int64_t size, WavSound* s, const char** why)
{
  if (size < 16)
    return refuse(why, "format chunk too short");
  unsigned channels = u16(f + 2), bits = u16(f + 14);
  uint32_t rate = u32(f + 4);
  if (u16(f) != PCM)
    return refuse(why, "not PCM");
  if (channels < 1 || channels > 2)
    return refuse(why, "not 1 or 2 channels");
  if (bits != 8 && bits != 16)
    return refuse(why, "not 8 or 16 bits per sample");
  if (rate < MIN_SOUND_RATE || rate > MAX_SOUND_RATE)
    return refuse(why, "sample rate outside 4000..96000 Hz");
  if (u16(f + 12) != channels * bits / 8)
    return refuse(why, "block size does not match channels and bits");
  s->channels = (int)channels;
  s->bits = (int)bits;
  s->rate = (int)rate;
  return true;
}

bool wav_read(const unsigned char* file, size_t len, WavSound* sound, const char** why)
{
  if (len < 12)
    return refuse(why, "too short for a WAV header");
  if (memcmp(file, "RIFF", 4) != 0 || memcmp(file + 8, "WAVE", 4) != 0)
    return refuse(why, "not a RIFF WAVE file");
  int64_t end = (int64_t)u32(file + 4) + 8;
  if (end > (int64_t)len)
    return refuse(why, "RIFF size runs past the end of the file");
  WavSound s = {0, 0, 0, 0, NULL};
  int64_t at = 12;
  while (at + CHUNK_HEADER <= end) {
    const unsigned char* c = file + at;
    int64_t size = u32(c + 4);
    if (at + CHUNK_HEADER + size > end)
      return refuse(why, "a chunk runs past the end of the RIFF data");
    if (memcmp(c, "data", 4) == 0) {
      if (s.channels == 0)
        return refuse(why, "sound data before its format");
      // A partial frame at the end is no sample: it is left out.
      s.frames = (size_t)(size / (s.channels * s.bits / 8));
      if (s.frames == 0)
        return refuse(why, "no sound data");
      s.samples = c + CHUNK_HEADER;
      if (sound)
        *sound = s;
      return true;
    }
    if (memcmp(c, "fmt ", 4) == 0) {
      if (s.channels != 0)
        return refuse(why, "two formats");
      if (!read_format(c + CHUNK_HEADER, size, &s, why))
        return false;
    }
    // Chunks start on even offsets: an odd-sized one is followed by a pad byte.
    at += CHUNK_HEADER + size + (size & 1);
  }
  return refuse(why, "no sound data");
}

bool wav_ok(const unsigned char* file, size_t len, const char** why)
{
  return wav_read(file, len, NULL, why);
}
