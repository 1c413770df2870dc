// The same lanes as lanes_sse2.h in plain C++, one element after another,
// for compilers and processors without SSE2. Only such a build uses it
// (it makes one copy of the walks). Included through lanes.h.
#ifndef COLDET_LANES_PLAIN_H
#define COLDET_LANES_PLAIN_H

#include <cmath>

namespace coldet {

// Does the walks' lane arithmetic on ordinary arrays, one lane at a time. Comparisons come back in
// two forms: gt4, le4 and lt2 give an unsigned with lane i's answer in bit i, while eq2 gives a D2
// that select2 chooses by and mask2 packs into such bits.
struct F4 {
  float v[4];
};
// Any address works here, but the SSE2 form needs p 16-byte aligned, so callers must keep to that.
inline F4 load4(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline F4 all4(float f) { return {{f, f, f, f}}; }
#define COLDET_LANES(expr) \
  F4 r;                    \
  for (int i = 0; i < 4; i++) r.v[i] = expr; \
  return r
inline F4 operator+(F4 a, F4 b) { COLDET_LANES(a.v[i] + b.v[i]); }
inline F4 operator-(F4 a, F4 b) { COLDET_LANES(a.v[i] - b.v[i]); }
inline F4 operator*(F4 a, F4 b) { COLDET_LANES(a.v[i] * b.v[i]); }
// A comparison with NaN is false, so b's lane is taken; swapping the operands changes the result.
inline F4 min4(F4 a, F4 b) { COLDET_LANES(a.v[i] < b.v[i] ? a.v[i] : b.v[i]); }
inline F4 max4(F4 a, F4 b) { COLDET_LANES(a.v[i] > b.v[i] ? a.v[i] : b.v[i]); }
inline F4 abs4(F4 a) { COLDET_LANES(std::fabs(a.v[i])); }
#undef COLDET_LANES
// With a = {5, 1, 7, 0} and b all 3, bits 0 and 2 are set, giving 5. A NaN lane leaves its bit
// clear.
inline unsigned gt4(F4 a, F4 b) {
  unsigned m = 0;
  for (int i = 0; i < 4; i++) m |= (unsigned)(a.v[i] > b.v[i]) << i;
  return m;
}
// Not the complement of gt4: a NaN lane is clear in both.
inline unsigned le4(F4 a, F4 b) {
  unsigned m = 0;
  for (int i = 0; i < 4; i++) m |= (unsigned)(a.v[i] <= b.v[i]) << i;
  return m;
}
inline void store4(float* p, F4 a) {
  for (int i = 0; i < 4; i++) p[i] = a.v[i];
}

struct D2 {
  double v[2];
};
inline D2 load2(const double* p) { return {{p[0], p[1]}}; }
inline D2 load2a(const double* p) { return {{p[0], p[1]}}; }
inline D2 load2f(const float* p) { return {{p[0], p[1]}}; }
inline D2 all2(double f) { return {{f, f}}; }
inline D2 lo2(D2 a) { return {{a.v[0], a.v[0]}}; }
inline D2 hi2(D2 a) { return {{a.v[1], a.v[1]}}; }
inline D2 operator+(D2 a, D2 b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
inline D2 operator-(D2 a, D2 b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
inline D2 operator*(D2 a, D2 b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
inline D2 operator/(D2 a, D2 b) { return {{a.v[0] / b.v[0], a.v[1] / b.v[1]}}; }
inline D2 abs2(D2 a) { return {{std::fabs(a.v[0]), std::fabs(a.v[1])}}; }
inline D2 max2(D2 a, D2 b) {
  return {{a.v[0] > b.v[0] ? a.v[0] : b.v[0], a.v[1] > b.v[1] ? a.v[1] : b.v[1]}};
}
// Masks hold 1 or 0 per lane here.
inline D2 select2(D2 m, D2 a, D2 b) {
  return {{m.v[0] != 0 ? a.v[0] : b.v[0], m.v[1] != 0 ? a.v[1] : b.v[1]}};
}
inline D2 eq2(D2 a, D2 b) { return {{(double)(a.v[0] == b.v[0]), (double)(a.v[1] == b.v[1])}}; }
inline unsigned lt2(D2 a, D2 b) {
  return (unsigned)(a.v[0] < b.v[0]) | (unsigned)(a.v[1] < b.v[1]) << 1;
}
inline unsigned mask2(D2 m) { return (unsigned)(m.v[0] != 0) | (unsigned)(m.v[1] != 0) << 1; }
inline void store2(double* p, D2 a) {
  p[0] = a.v[0];
  p[1] = a.v[1];
}
// Leaves p[1] untouched.
inline void store1(double* p, D2 a) { p[0] = a.v[0]; }
inline F4 floats4(D2 a, D2 b) { return {{(float)a.v[0], (float)a.v[1], (float)b.v[0], (float)b.v[1]}}; }
// The lane is a template argument because the SSE2 shuffle needs a compile-time constant; i must
// be 0 to 3.
template <int i>
inline F4 lane4(F4 a) {
  return all4(a.v[i]);
}

}  // namespace coldet

#endif
