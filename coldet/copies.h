// Which copies of the walks are built: the markers put before the
// functions that are compiled once per instruction set.
#ifndef COLDET_COPIES_H
#define COLDET_COPIES_H

// The two walks, the ray's and the pair's, the bulk of the queries' time,
// are built three times: for the x86-64 baseline (SSE2), for processors
// with AVX2 and fused multiply-add (x86-64-v3) and for those with AVX-512
// as well (x86-64-v4), the one to use picked when the program starts. The
// wider encoding saves register moves (with its 32 vector registers the
// AVX-512 copy's rays take 3 % to 5 % less time than the AVX2 copy's on
// the AMD EPYC we measure on), and a fused product and sum rounds once
// where the walks' rounding bounds allow for two roundings, so every
// bound holds in all of them. Whether two meshes touch and whether a ray
// hits does not depend on which one runs: the ray is carried into model
// space, the other mesh's triangles into ours (carry_triangle), and the
// exact evaluations made (coldet_tri.cpp) outside the walks, by the same
// code for all, and every decision taken in double inside a walk is one
// its error bound makes certain. Where along the ray a hit lies comes
// from the plane test inside the ray walk, so its last bits may differ
// between them. COLDET_BASELINE_ONLY builds the baseline copy alone, so
// that a test run can exercise it.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(COLDET_BASELINE_ONLY)
#define COLDET_WALK_VERSIONS \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
// The same for code whose numbers must come out the same in every copy
// (a ray carried into model space, a hit point): products and sums stay
// apart, so the wider copies only gain the wider encoding.
#define COLDET_EXACT_VERSIONS                                                   \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"), \
                 optimize("fp-contract=off")))
#else
#define COLDET_WALK_VERSIONS
#define COLDET_EXACT_VERSIONS
#endif

#endif
