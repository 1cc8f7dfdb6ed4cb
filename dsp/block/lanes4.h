// Four-lane double arithmetic for the AVX build of the block loop.
#pragma once
#include "dsp/block/isa.h"
#include "dsp/block/lanes2.h"

// Four-lane double arithmetic for the AVX builds of the block loop: a pair
// of Double2 side by side (low half, high half). As with Double2, every lane
// is the correctly rounded IEEE result of its scalar expression, so the
// wide code matches the scalar formulas bit for bit. Only AVX (no FMA) is
// asked for, so nothing can be fused. These functions may only be called
// from code compiled for AVX: the block loop's AVX builds, chosen at run
// time after the processor has been asked.
#if ZALT_BLOCK_AVX
#include <immintrin.h>

#define ZALT_AVX __attribute__((target("avx")))

namespace zalt {

struct Double4 {
    __m256d v;
};

ZALT_AVX inline Double4 Join4(Double2 low, Double2 high) { return {_mm256_set_m128d(high.v, low.v)}; }
ZALT_AVX inline Double4 Splat4(double x) { return {_mm256_set1_pd(x)}; }
ZALT_AVX inline Double4 Splat4(Double2 x) { return Join4(x, x); }
ZALT_AVX inline Double2 Low(Double4 a) { return {_mm256_castpd256_pd128(a.v)}; }
ZALT_AVX inline Double2 High(Double4 a) { return {_mm256_extractf128_pd(a.v, 1)}; }

ZALT_AVX inline Double4 operator+(Double4 a, Double4 b) { return {_mm256_add_pd(a.v, b.v)}; }
ZALT_AVX inline Double4 operator-(Double4 a, Double4 b) { return {_mm256_sub_pd(a.v, b.v)}; }
ZALT_AVX inline Double4 operator*(Double4 a, Double4 b) { return {_mm256_mul_pd(a.v, b.v)}; }
ZALT_AVX inline Double4 operator/(Double4 a, Double4 b) { return {_mm256_div_pd(a.v, b.v)}; }
ZALT_AVX inline Double4 Sqrt4(Double4 a) { return {_mm256_sqrt_pd(a.v)}; }
// All ones where a > b (ordered: NaN compares false, as in scalar code).
ZALT_AVX inline Double4 Greater4(Double4 a, Double4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)}; }
// mask ? a : b, given b and the bit difference a ^ b.
ZALT_AVX inline Double4 SelectByDifference(Double4 mask, Double4 b, Double4 aXorB) {
    return {_mm256_xor_pd(b.v, _mm256_and_pd(mask.v, aXorB.v))};
}

}  // namespace zalt

#endif
