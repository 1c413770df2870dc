// Four floats and two doubles at once, in SSE2 registers: the lanes the
// box steps, the float looks at the leaves and the ray's set-up are written
// in. Part of every copy of the walks: the baseline copy runs these as
// SSE2, the AVX2 and AVX-512 copies (see copies.h) have the compiler encode
// the same operations in their wider forms. Included through lanes.h.
#ifndef COLDET_LANES_SSE2_H
#define COLDET_LANES_SSE2_H

#include <emmintrin.h>

#include <cstdint>

namespace coldet {

struct F4 {
  __m128 v;
};
inline F4 load4(const float* p) { return {_mm_load_ps(p)}; }
inline F4 all4(float f) { return {_mm_set1_ps(f)}; }
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
// Of a NaN and a number these give the second operand, like the scalar
// forms below.
inline F4 min4(F4 a, F4 b) { return {_mm_min_ps(a.v, b.v)}; }
inline F4 max4(F4 a, F4 b) { return {_mm_max_ps(a.v, b.v)}; }
inline F4 abs4(F4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
inline unsigned gt4(F4 a, F4 b) { return (unsigned)_mm_movemask_ps(_mm_cmpgt_ps(a.v, b.v)); }
inline unsigned le4(F4 a, F4 b) { return (unsigned)_mm_movemask_ps(_mm_cmple_ps(a.v, b.v)); }
inline void store4(float* p, F4 a) { _mm_storeu_ps(p, a.v); }

struct D2 {
  __m128d v;
};
inline D2 load2(const double* p) { return {_mm_loadu_pd(p)}; }
inline D2 load2a(const double* p) { return {_mm_load_pd(p)}; }  // p 16-byte aligned
// Two floats, widened.
inline D2 load2f(const float* p) {
  return {_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)p)))};
}
inline D2 all2(double f) { return {_mm_set1_pd(f)}; }
inline D2 lo2(D2 a) { return {_mm_unpacklo_pd(a.v, a.v)}; }  // lane 0 in both
inline D2 hi2(D2 a) { return {_mm_unpackhi_pd(a.v, a.v)}; }  // lane 1 in both
inline D2 operator+(D2 a, D2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline D2 operator-(D2 a, D2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline D2 operator*(D2 a, D2 b) { return {_mm_mul_pd(a.v, b.v)}; }
inline D2 operator/(D2 a, D2 b) { return {_mm_div_pd(a.v, b.v)}; }
// And with a constant (not andnot): the constant can stay in memory.
inline D2 abs2(D2 a) { return {_mm_and_pd(a.v, _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX)))}; }
inline D2 max2(D2 a, D2 b) { return {_mm_max_pd(a.v, b.v)}; }
// Lane by lane: where m's lane is set a's, else b's.
inline D2 select2(D2 m, D2 a, D2 b) {
  return {_mm_or_pd(_mm_and_pd(m.v, a.v), _mm_andnot_pd(m.v, b.v))};
}
inline D2 eq2(D2 a, D2 b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
inline unsigned lt2(D2 a, D2 b) { return (unsigned)_mm_movemask_pd(_mm_cmplt_pd(a.v, b.v)); }
inline unsigned mask2(D2 m) { return (unsigned)_mm_movemask_pd(m.v); }
inline void store2(double* p, D2 a) { _mm_storeu_pd(p, a.v); }
inline void store1(double* p, D2 a) { _mm_store_sd(p, a.v); }  // lane 0
// The two pairs' lanes narrowed to floats, side by side: a0, a1, b0, b1.
inline F4 floats4(D2 a, D2 b) { return {_mm_movelh_ps(_mm_cvtpd_ps(a.v), _mm_cvtpd_ps(b.v))}; }
template <int i>
inline F4 lane4(F4 a) {
  return {_mm_shuffle_ps(a.v, a.v, i * 0x55)};
}

}  // namespace coldet

#endif
