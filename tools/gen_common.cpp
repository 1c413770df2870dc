// Small helpers shared by every part of the data generator.
#include "gen_common.h"

#include <math.h>
#include <stdio.h>

// Implements the vector, random and byte-buffer helpers that the data generator shares. The random
// functions build on rng_next and keep their state in the caller's Rng, so equal seeds give equal
// sequences.
double v_len(Vec3 a) { return sqrt(v_dot(a, a)); }

Vec3 v_norm(Vec3 a) {
  double l = v_len(a);
  // A zero vector comes back unchanged, which avoids dividing by zero.
  return l > 0 ? v_scale(a, 1.0 / l) : a;
}

// The state must not start at 0, or it stays 0 for good.
uint32_t rng_next(Rng* r) {
  r->s ^= r->s >> 12;
  r->s ^= r->s << 25;
  r->s ^= r->s >> 27;
  return (uint32_t)((r->s * 2685821657736338717ULL) >> 32);
}

double rng_unit(Rng* r) { return rng_next(r) / 4294967296.0; }

double rng_range(Rng* r, double lo, double hi) { return lo + (hi - lo) * rng_unit(r); }

void put_u16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back((uint8_t)(v & 0xff));
  b->push_back((uint8_t)((v >> 8) & 0xff));
}

void put_u32(std::vector<uint8_t>* b, uint32_t v) {
  put_u16(b, v & 0xffff);
  put_u16(b, v >> 16);
}

void set_u32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) (*b)[at + k] = (uint8_t)((v >> (8 * k)) & 0xff);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    perror(path.c_str());
    return false;
  }
  size_t n = data.empty() ? 0 : fwrite(data.data(), 1, data.size(), f);
  bool ok = n == data.size();
  // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
  if (fclose(f) != 0) ok = false;
  if (!ok) printf("could not write %s\n", path.c_str());
  return ok;
}
