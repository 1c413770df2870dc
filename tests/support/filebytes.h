// The bytes of the small files the reader tests make by hand: numbers in
// the little-endian order of BMP and WAV, RIFF chunks, 8-bit pictures.
#ifndef FILEBYTES_H
#define FILEBYTES_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <vector>

typedef std::vector<unsigned char> Bytes;

// Appends v as `bytes` little-endian bytes (2 or 4).
inline void put_le(Bytes* b, uint32_t v, int bytes = 4)
{
  for (int i = 0; i < bytes; i++)
    b->push_back((unsigned char)(v >> (8 * i)));
}

// Writes v over the `bytes` little-endian bytes at `at`.
inline void set_le(Bytes* b, size_t at, uint32_t v, int bytes = 4)
{
  for (int i = 0; i < bytes; i++)
    (*b)[at + i] = (unsigned char)(v >> (8 * i));
}

// Appends a RIFF chunk: its id, the size of its body, the body (no pad byte).
inline void put_chunk(Bytes* b, const char* id, const Bytes& body)
{
  b->insert(b->end(), id, id + 4);
  put_le(b, (uint32_t)body.size());
  b->insert(b->end(), body.begin(), body.end());
}

// An uncompressed, bottom-up 8-bit BMP of w x h pixels: a header with only
// the fields a reader needs (the others zero), then `palette` (4 bytes an
// entry), saying it uses `used` colours (0: all 256), then the rows, pixel
// (x, y) of the file holding pixel(x, y) and each row padded with zeros to
// a multiple of 4 bytes.
inline Bytes bmp8_file(int w, int h, const Bytes& palette, uint32_t used,
                       const std::function<unsigned char(int x, int y)>& pixel)
{
  int stride = (w + 3) & ~3;
  Bytes b(54, 0);
  b.reserve(54 + palette.size() + (size_t)stride * h);
  b[0] = 'B';
  b[1] = 'M';
  set_le(&b, 10, 54 + (uint32_t)palette.size());
  set_le(&b, 14, 40);
  set_le(&b, 18, (uint32_t)w);
  set_le(&b, 22, (uint32_t)h);
  set_le(&b, 26, 1, 2);  // planes
  set_le(&b, 28, 8, 2);  // bits a pixel
  set_le(&b, 46, used);
  b.insert(b.end(), palette.begin(), palette.end());
  for (int y = 0; y < h; y++)
    for (int x = 0; x < stride; x++)
      b.push_back(x < w ? pixel(x, y) : 0);
  set_le(&b, 2, (uint32_t)b.size());
  return b;
}

#endif
