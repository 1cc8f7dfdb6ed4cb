// Two-lane double arithmetic the block loop computes with: a frame's left and right, or two filter chains.
#pragma once
#include <cstdint>
#include <cstring>

// Two-lane double arithmetic: left/right of a stereo frame, or two chains of
// one mono filter. Each lane computes exactly what the scalar expression
// would (IEEE add/sub/mul/div/sqrt are correctly rounded in both forms), so
// vector and scalar code give bit-identical results. SSE2 only, which every
// x86-64 has; any other target gets the plain two-double fallback.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ZALT_LANES2_SSE2 1
#include <emmintrin.h>
#endif

namespace zalt {

#if ZALT_LANES2_SSE2

struct Double2 {
    __m128d v;
};

inline Double2 Set2(double lane0, double lane1) { return {_mm_set_pd(lane1, lane0)}; }
inline Double2 Splat2(double x) { return {_mm_set1_pd(x)}; }
inline Double2 Load2(const double* p) { return {_mm_loadu_pd(p)}; }
inline void Store2(double* p, Double2 a) { _mm_storeu_pd(p, a.v); }
inline double Lane0(Double2 a) { return _mm_cvtsd_f64(a.v); }
inline double Lane1(Double2 a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v)); }
inline Double2 Swap2(Double2 a) { return {_mm_shuffle_pd(a.v, a.v, 1)}; }

inline Double2 operator+(Double2 a, Double2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline Double2 operator-(Double2 a, Double2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline Double2 operator*(Double2 a, Double2 b) { return {_mm_mul_pd(a.v, b.v)}; }
inline Double2 operator/(Double2 a, Double2 b) { return {_mm_div_pd(a.v, b.v)}; }
inline Double2 Sqrt2(Double2 a) { return {_mm_sqrt_pd(a.v)}; }
inline Double2 Abs2(Double2 a) { return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)}; }

// Lane masks: all ones where the comparison holds; NaN compares false.
inline Double2 Greater2(Double2 a, Double2 b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
inline Double2 Less2(Double2 a, Double2 b) { return {_mm_cmplt_pd(a.v, b.v)}; }
inline Double2 GreaterEqual2(Double2 a, Double2 b) { return {_mm_cmpge_pd(a.v, b.v)}; }
inline Double2 And2(Double2 a, Double2 b) { return {_mm_and_pd(a.v, b.v)}; }
// mask ? a : b
inline Double2 Select2(Double2 mask, Double2 a, Double2 b) {
    return {_mm_or_pd(_mm_and_pd(mask.v, a.v), _mm_andnot_pd(mask.v, b.v))};
}
inline Double2 Xor2(Double2 a, Double2 b) { return {_mm_xor_pd(a.v, b.v)}; }
// mask ? a : b, given b and Xor2(a, b): two operations instead of three
// when a and b are fixed.
inline Double2 SelectByDifference(Double2 mask, Double2 b, Double2 aXorB) {
    return {_mm_xor_pd(b.v, _mm_and_pd(mask.v, aXorB.v))};
}
// mask ? a : +0.0
inline Double2 Keep2(Double2 mask, Double2 a) { return {_mm_and_pd(mask.v, a.v)}; }
// mask ? +0.0 : a
inline Double2 Drop2(Double2 mask, Double2 a) { return {_mm_andnot_pd(mask.v, a.v)}; }
// Same choice as the scalar  a > b ? a : b  and  a < b ? a : b  (b on NaN).
inline Double2 Max2(Double2 a, Double2 b) { return {_mm_max_pd(a.v, b.v)}; }
inline Double2 Min2(Double2 a, Double2 b) { return {_mm_min_pd(a.v, b.v)}; }

#else

struct Double2 {
    double v[2];
};

namespace lanes2_detail {
inline double FromBits(std::uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}
inline std::uint64_t Bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}
inline double Mask(bool c) { return FromBits(c ? ~std::uint64_t{0} : 0); }
}  // namespace lanes2_detail

inline Double2 Set2(double lane0, double lane1) { return {{lane0, lane1}}; }
inline Double2 Splat2(double x) { return {{x, x}}; }
inline Double2 Load2(const double* p) { return {{p[0], p[1]}}; }
inline void Store2(double* p, Double2 a) {
    p[0] = a.v[0];
    p[1] = a.v[1];
}
inline double Lane0(Double2 a) { return a.v[0]; }
inline double Lane1(Double2 a) { return a.v[1]; }
inline Double2 Swap2(Double2 a) { return {{a.v[1], a.v[0]}}; }

inline Double2 operator+(Double2 a, Double2 b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
inline Double2 operator-(Double2 a, Double2 b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
inline Double2 operator*(Double2 a, Double2 b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
inline Double2 operator/(Double2 a, Double2 b) { return {{a.v[0] / b.v[0], a.v[1] / b.v[1]}}; }
Double2 Sqrt2(Double2 a);  // defined below, after <cmath>
inline Double2 Abs2(Double2 a) {
    using namespace lanes2_detail;
    const std::uint64_t m = ~(std::uint64_t{1} << 63);
    return {{FromBits(Bits(a.v[0]) & m), FromBits(Bits(a.v[1]) & m)}};
}
inline Double2 Greater2(Double2 a, Double2 b) {
    using lanes2_detail::Mask;
    return {{Mask(a.v[0] > b.v[0]), Mask(a.v[1] > b.v[1])}};
}
inline Double2 Less2(Double2 a, Double2 b) {
    using lanes2_detail::Mask;
    return {{Mask(a.v[0] < b.v[0]), Mask(a.v[1] < b.v[1])}};
}
inline Double2 GreaterEqual2(Double2 a, Double2 b) {
    using lanes2_detail::Mask;
    return {{Mask(a.v[0] >= b.v[0]), Mask(a.v[1] >= b.v[1])}};
}
inline Double2 And2(Double2 a, Double2 b) {
    using namespace lanes2_detail;
    return {{FromBits(Bits(a.v[0]) & Bits(b.v[0])), FromBits(Bits(a.v[1]) & Bits(b.v[1]))}};
}
inline Double2 Select2(Double2 mask, Double2 a, Double2 b) {
    using namespace lanes2_detail;
    return {{Bits(mask.v[0]) ? a.v[0] : b.v[0], Bits(mask.v[1]) ? a.v[1] : b.v[1]}};
}
inline Double2 Xor2(Double2 a, Double2 b) {
    using namespace lanes2_detail;
    return {{FromBits(Bits(a.v[0]) ^ Bits(b.v[0])), FromBits(Bits(a.v[1]) ^ Bits(b.v[1]))}};
}
inline Double2 SelectByDifference(Double2 mask, Double2 b, Double2 aXorB) { return Xor2(b, And2(mask, aXorB)); }
inline Double2 Keep2(Double2 mask, Double2 a) { return Select2(mask, a, Splat2(0.0)); }
inline Double2 Drop2(Double2 mask, Double2 a) { return Select2(mask, Splat2(0.0), a); }
inline Double2 Max2(Double2 a, Double2 b) {
    return {{a.v[0] > b.v[0] ? a.v[0] : b.v[0], a.v[1] > b.v[1] ? a.v[1] : b.v[1]}};
}
inline Double2 Min2(Double2 a, Double2 b) {
    return {{a.v[0] < b.v[0] ? a.v[0] : b.v[0], a.v[1] < b.v[1] ? a.v[1] : b.v[1]}};
}

#endif

// +0.0 where the exponent field is zero (±0 and subnormals), otherwise the
// lane unchanged; NaN and infinities pass. Matches FlushSubnormal per lane:
// |v| < DBL_MIN holds exactly for those encodings.
inline Double2 Flush2(Double2 a) { return Drop2(Less2(Abs2(a), Splat2(2.2250738585072014e-308)), a); }

}  // namespace zalt

#if !ZALT_LANES2_SSE2
#include <cmath>
namespace zalt {
inline Double2 Sqrt2(Double2 a) { return {{std::sqrt(a.v[0]), std::sqrt(a.v[1])}}; }
}  // namespace zalt
#endif
