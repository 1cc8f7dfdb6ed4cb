// The effect's whole chain (ZaltChain), N frames at a time.
#pragma once
#include <cstdint>

#include "dsp/zalt_chain.h"

namespace zalt {
namespace block {

// The same run as ZaltChain::ProcessMono / ProcessStereo, with the same
// results bit for bit, in the block loop of engine_loop.h.
void ProcessMono(ZaltChain& chain, const double* in, double* out, std::int32_t frames, const ZaltGains& to);
void ProcessStereo(ZaltChain& chain, const double* inL, const double* inR, double* outL, double* outR,
                   std::int32_t frames, const ZaltGains& to);

}  // namespace block
}  // namespace zalt
