// The audio call's floating-point mode: flush-to-zero and denormals-are-zero
// inside, the host's word back exactly afterwards.
#include "core/float_mode.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>

namespace {

#if ZALT_FLOAT_MODE_MXCSR

constexpr std::uint32_t kBoth = zalt::FloatModeGuard::kDenormalsAreZero | zalt::FloatModeGuard::kFlushToZero;

TEST(FloatModeGuard, FlushesInsideAndGivesTheHostItsWordBack) {
    const std::uint32_t before = _mm_getcsr();
    struct Host {
        const char* what;
        std::uint32_t word;
    };
    const Host hosts[] = {
        {"defaults", 0x1F80},
        {"flush-to-zero already set", 0x9F80},
        {"denormals-are-zero already set", 0x1FC0},
        {"both already set", 0x9FC0},
        {"rounding towards zero", 0x7F80},
        {"status flags raised", 0x1FBF},
        // A host trapping denormal operands, as plugin-torture -d does.
        {"denormal operands trap", 0x1F80 & ~0x0100u},
    };
    for (const Host& h : hosts) {
        SCOPED_TRACE(h.what);
        _mm_setcsr(h.word);
        {
            zalt::FloatModeGuard guard;
            EXPECT_EQ(_mm_getcsr() & ~0x3Fu, (h.word | kBoth) & ~0x3Fu);
            volatile double tiny = 1e-310, smallest = DBL_MIN, one = 1.0, half = 0.5;
            EXPECT_EQ(tiny * one, 0.0);          // a denormal operand reads as zero
            EXPECT_EQ(smallest * half, 0.0);     // a denormal result becomes zero
            EXPECT_EQ(smallest * one, DBL_MIN);  // normal numbers are untouched
        }
        const std::uint32_t after = _mm_getcsr();
        _mm_setcsr(before);
        EXPECT_EQ(after, h.word);
    }
}

#endif

}  // namespace
