// Both plug-ins run by a host that traps every arithmetic on a denormal
// operand (as plugin-torture -d does): signal, denormal samples and a long
// silence must go through run() without a trap, and the host's floating-point
// word must be as it left it after every call.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "core/float_mode.h"
#include "lilv_host.h"

using namespace zalt;
using namespace zalt::testing;

namespace {

#if ZALT_FLOAT_MODE_MXCSR

constexpr std::uint32_t kDenormalMask = 0x0100;

// Runs in a child process: a trap ends it with SIGFPE.
void RunUnderTrappingHost(const lv2::Variant& v, float mix) {
    Lv2World world;
    constexpr std::uint32_t kBlock = 256;
    Lv2Instance instance(world.Plugin(v.uri), v, 44100, kBlock);
    if (!instance.Ok()) std::_Exit(3);
    instance.Control(lv2::ParamPort(v, kMix)) = mix;
    const std::uint32_t host = _mm_getcsr() & ~kDenormalMask;
    _mm_setcsr(host);
    long frame = 0;
    // Half a second of signal with denormal samples in it, then 3 s of silence.
    for (int b = 0; b < 14 * 44100 / static_cast<int>(kBlock) / 4; ++b) {
        for (std::uint32_t c = 0; c < v.channels; ++c) {
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                const long n = frame + i;
                float x = n < 22050 ? static_cast<float>(0.5 * std::sin(0.03 * n + c)) : 0.0f;
                if (n % 97 == 0) x = c ? -1e-41f : 1e-40f;
                instance.In(c)[i] = x;
            }
        }
        instance.Run(kBlock);
        frame += kBlock;
        if ((_mm_getcsr() & ~0x3Fu) != (host & ~0x3Fu)) std::_Exit(4);
    }
    _mm_setcsr(host | kDenormalMask);
    std::_Exit(0);
}

TEST(Lv2Denormals, RunNeverComputesOnADenormalAndRestoresTheHostsMode) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const lv2::Variant& v : lv2::kVariants) {
        for (float mix : {100.0f, 50.0f}) {
            SCOPED_TRACE(std::string(v.uri) + " at Mix " + std::to_string(mix));
            EXPECT_EXIT(RunUnderTrappingHost(v, mix), ::testing::ExitedWithCode(0), "");
        }
    }
}

#endif

}  // namespace
