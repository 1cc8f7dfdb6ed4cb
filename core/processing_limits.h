// The processing set-ups every binding accepts; outside them a host's set-up
// is refused rather than run.
#pragma once

#include <cstdint>

namespace zalt {

// The filters keep their corners below the Nyquist frequency at any rate
// (a corner the rate cannot hold is designed at 0.45 of the rate instead),
// so every rate from 1 kHz up plays stably; below about 7.5 kHz the treble
// voicing is squeezed into the narrow band.
inline constexpr double kMinSampleRate = 1000.0;

// The chain stays stable far higher, but some of its constants are per
// sample (the DC blocker, the drive smoother), so their corners rise with the
// rate: at 1.5 MHz the DC blocker's corner is 240 Hz and a 1 kHz tone comes
// out within half a decibel of its level at 48 kHz.
inline constexpr double kMaxSampleRate = 1500000.0;

// The scratch buffers are sized from the longest block: a million frames is
// 8 MB per channel, and beyond any host's block.
inline constexpr std::int32_t kMaxBlockSize = 1 << 20;

}  // namespace zalt
