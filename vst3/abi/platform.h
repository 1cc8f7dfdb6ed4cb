// Target selection for the VST 3 binary interface.
//
// This is the only place that looks at the target platform. Everything that
// differs between Linux and Windows x64 at the binary boundary (the byte order
// of interface ids, the numeric values of result codes, the platform strings)
// is derived from the constants below.
#pragma once

namespace zalt::vst3::abi {

// How interface ids are laid out in memory and which result-code set applies.
//  kPlain: all four id words big-endian; result codes are small integers.
//  kCom:   GUID byte order for the first two words; result codes are HRESULTs.
enum class AbiForm { kPlain, kCom };

#if defined(_WIN32)
inline constexpr bool kTargetWindows = true;
inline constexpr AbiForm kAbiForm = AbiForm::kCom;
#else
inline constexpr bool kTargetWindows = false;
inline constexpr AbiForm kAbiForm = AbiForm::kPlain;
#endif

}  // namespace zalt::vst3::abi
