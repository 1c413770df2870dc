// Shared helpers of the data generator: a fixed-seed random source, little
// vector maths and byte output. The generator must give the same bytes on
// every run, so nothing here reads the clock or the C library's rand().
#ifndef GEN_COMMON_H
#define GEN_COMMON_H

#include <stdint.h>
#include <string>
#include <vector>

struct Vec3 {
  double x, y, z;
};

inline Vec3 v_add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 v_sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 v_scale(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double v_dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 v_cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double v_len(Vec3 a);
Vec3 v_norm(Vec3 a);

// xorshift64*: small, fast and identical on every platform.
struct Rng {
  uint64_t s;
};
uint32_t rng_next(Rng* r);
double rng_unit(Rng* r);                 // [0, 1)
double rng_range(Rng* r, double lo, double hi);

// Byte buffers written little-endian.
void put_u16(std::vector<uint8_t>* b, uint32_t v);
void put_u32(std::vector<uint8_t>* b, uint32_t v);
void set_u32(std::vector<uint8_t>* b, size_t at, uint32_t v);

// Writes a whole file; on failure prints the reason and returns false.
bool write_file(const std::string& path, const std::vector<uint8_t>& data);

// The four groups of data, each writing into the data directory `dir`.
bool write_models(const std::string& dir);
bool write_sounds(const std::string& dir);
bool write_pictures(const std::string& dir);
bool write_ini(const std::string& dir);
// The menu icon, in icons/<N>x<N>/parallax.png; not read by the game.
bool write_icons(const std::string& dir);

#endif
