// Which build of the block loop runs: the processor is asked once.
#include "dsp/block/isa.h"

#include <atomic>

namespace zalt {
namespace block {

namespace {

// 0: not asked yet; otherwise 1 + the Isa value. Constant-initialised, so it
// is valid before any static constructor runs.
std::atomic<int> chosenIsa{0};

Isa BestIsa() {
#if ZALT_BLOCK_AVX
    // Also covers the operating system: the compiler's run-time support
    // reports AVX only when XGETBV shows the YMM state is saved across
    // context switches.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx")) return Isa::kAvx;
#endif
    return Isa::kBaseline;
}

}  // namespace

bool IsaAvailable(Isa isa) { return static_cast<int>(isa) <= static_cast<int>(BestIsa()); }

Isa ActiveIsa() {
    int v = chosenIsa.load(std::memory_order_relaxed);
    if (v == 0) {
        v = 1 + static_cast<int>(BestIsa());
        chosenIsa.store(v, std::memory_order_relaxed);
    }
    return static_cast<Isa>(v - 1);
}

bool ForceIsa(Isa isa) {
    if (!IsaAvailable(isa)) return false;
    chosenIsa.store(1 + static_cast<int>(isa), std::memory_order_relaxed);
    return true;
}

void ChooseBestIsa() { chosenIsa.store(1 + static_cast<int>(BestIsa()), std::memory_order_relaxed); }

const char* IsaName(Isa isa) {
    switch (isa) {
        case Isa::kAvx:
            return "AVX";
        case Isa::kBaseline:
            break;
    }
    return "SSE2";
}

}  // namespace block

}  // namespace zalt
