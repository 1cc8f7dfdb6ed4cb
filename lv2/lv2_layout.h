#pragma once
#include <cstdint>

#include "core/param_table.h"

namespace zalt::lv2 {

// The bundle's names. The URIs are the plug-ins' identity in every saved
// session: they never change.
inline constexpr const char* kProjectUri = "urn:mardlow:zalt";
inline constexpr const char* kStereoUri = "urn:mardlow:zalt:stereo";
inline constexpr const char* kMonoUri = "urn:mardlow:zalt:mono";
inline constexpr const char* kUiUri = "urn:mardlow:zalt:ui";
inline constexpr const char* kDspBinary = "Zalt.so";
inline constexpr const char* kUiBinary = "Zalt_ui.so";
inline constexpr const char* kDescriptionFile = "zalt.ttl";

// Port indices. Control ports come first so both variants share them and
// one UI serves both: the effect's parameters in table order, the host's
// enable switch, the needle; then the audio inputs and outputs.
inline constexpr std::uint32_t kFirstParamPort = 0;
inline constexpr std::uint32_t kEnabledPort = kZaltParamCount;
inline constexpr std::uint32_t kNeedlePort = kEnabledPort + 1;
inline constexpr std::uint32_t kFirstAudioPort = kNeedlePort + 1;
inline constexpr const char* kEnabledSymbol = "enabled";
inline constexpr const char* kNeedleSymbol = "needle";

struct Variant {
    const char* uri;
    const char* name;
    std::uint32_t channels;  // audio inputs, and as many outputs
};

inline constexpr Variant kVariants[] = {
    {kStereoUri, "Zalt", 2},
    {kMonoUri, "Zalt Mono", 1},
};
inline constexpr int kVariantCount = 2;

inline constexpr std::uint32_t PortCount(const Variant& v) { return kFirstAudioPort + 2 * v.channels; }
inline constexpr std::uint32_t FirstOutputPort(const Variant& v) { return kFirstAudioPort + v.channels; }

}  // namespace zalt::lv2
