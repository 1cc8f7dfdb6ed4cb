// The processing set-ups every binding accepts; outside them a host's set-up
// is refused rather than run.
#pragma once

#include <cstdint>

namespace zalt {

// The shelving filters put corners up to 3374 Hz; with a corner at or above
// the Nyquist frequency their poles leave the unit circle and the output
// grows without bound (every rate up to 6748 Hz). 8 kHz is the lowest
// customary rate above that, with every pole at most 0.975 from the origin.
inline constexpr double kMinSampleRate = 8000.0;

// The chain stays stable far higher, but some of its constants are per
// sample (the DC blocker, the drive smoother), so their corners rise with the
// rate: at 1.5 MHz the DC blocker's corner is 240 Hz and a 1 kHz tone comes
// out within half a decibel of its level at 48 kHz.
inline constexpr double kMaxSampleRate = 1500000.0;

// The scratch buffers are sized from the longest block: a million frames is
// 8 MB per channel, and beyond any host's block.
inline constexpr std::int32_t kMaxBlockSize = 1 << 20;

}  // namespace zalt
