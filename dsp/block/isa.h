// Which build of the block loop runs (SSE2 or AVX), chosen once at run time.
#pragma once

// Which build of the saturation block loop runs. All builds evaluate the
// same IEEE operations on the same operands, so they give identical results;
// the AVX build puts four lanes through each instruction where the SSE2
// build has two (this matters most for the shaper's square roots and
// divisions: the divider takes one instruction per turn, whatever its
// width). No FMA in either: a fused multiply-add rounds once where the
// formulas round twice.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define ZALT_BLOCK_AVX 1
#else
#define ZALT_BLOCK_AVX 0
#endif

namespace zalt {
namespace block {

enum class Isa { kBaseline, kAvx };

// Whether this processor and operating system can run that build.
bool IsaAvailable(Isa isa);
// The build chosen from now on. The processor is asked once, on first use
// (a few cpuid instructions: no allocation, no lock); afterwards the choice
// is one relaxed atomic load per block.
Isa ActiveIsa();
// Forces a build (tests and benchmarks compare them); returns false and
// changes nothing when the processor cannot run it.
bool ForceIsa(Isa isa);
// Back to the best build the processor supports.
void ChooseBestIsa();
const char* IsaName(Isa isa);

}  // namespace block
}  // namespace zalt
