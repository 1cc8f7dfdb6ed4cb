#pragma once
// The floating-point mode the effect computes in during a host's audio call.
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
#define ZALT_FLOAT_MODE_MXCSR 1
#include <xmmintrin.h>
#else
#define ZALT_FLOAT_MODE_MXCSR 0
#endif

namespace zalt {

// Flush-to-zero and denormals-are-zero for as long as the object lives, and
// then the host's control and status word back exactly as it was (flags the
// effect raised included, so the host sees none of them). The filters flush
// their own state already; this covers what a host hands over (denormal
// samples) and a transient product on its way to a flush, each of which
// would cost a hundred cycles or, under a host that traps denormals, stop
// the process. Where there is no MXCSR it does nothing.
// Audio thread; no allocation; no lock; no system call.
class FloatModeGuard {
public:
    static constexpr std::uint32_t kDenormalsAreZero = 0x0040;
    static constexpr std::uint32_t kFlushToZero = 0x8000;

#if ZALT_FLOAT_MODE_MXCSR
    FloatModeGuard() : host_(_mm_getcsr()) { _mm_setcsr(host_ | kDenormalsAreZero | kFlushToZero); }
    ~FloatModeGuard() { _mm_setcsr(host_); }
#else
    FloatModeGuard() {}
    ~FloatModeGuard() {}  // user-provided, so an unused guard draws no warning
#endif
    FloatModeGuard(const FloatModeGuard&) = delete;
    FloatModeGuard& operator=(const FloatModeGuard&) = delete;

private:
#if ZALT_FLOAT_MODE_MXCSR
    std::uint32_t host_;
#endif
};

}  // namespace zalt
