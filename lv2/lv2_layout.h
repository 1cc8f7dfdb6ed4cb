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
// one UI serves both: the first release's parameters in table order, the
// host's enable switch, the needle; then the audio inputs and outputs; then
// the parameters added later, in table order, and the latency the effect
// reports. Nothing a saved session names by index ever moves.
inline constexpr std::uint32_t kFirstParamPort = 0;
inline constexpr int kLeadingParamCount = kFirstReleaseParamCount;
inline constexpr std::uint32_t kEnabledPort = kFirstParamPort + kLeadingParamCount;
inline constexpr std::uint32_t kNeedlePort = kEnabledPort + 1;
inline constexpr std::uint32_t kFirstAudioPort = kNeedlePort + 1;
inline constexpr const char* kEnabledSymbol = "enabled";
inline constexpr const char* kNeedleSymbol = "needle";
inline constexpr const char* kLatencySymbol = "latency";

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

inline constexpr std::uint32_t FirstOutputPort(const Variant& v) { return kFirstAudioPort + v.channels; }
inline constexpr std::uint32_t FirstLaterParamPort(const Variant& v) { return kFirstAudioPort + 2 * v.channels; }
inline constexpr std::uint32_t LatencyPort(const Variant& v) {
    return FirstLaterParamPort(v) + static_cast<std::uint32_t>(kZaltParamCount - kLeadingParamCount);
}
inline constexpr std::uint32_t PortCount(const Variant& v) { return LatencyPort(v) + 1; }

// The port of parameter `id`.
inline constexpr std::uint32_t ParamPort(const Variant& v, int id) {
    return id < kLeadingParamCount ? kFirstParamPort + static_cast<std::uint32_t>(id)
                                   : FirstLaterParamPort(v) + static_cast<std::uint32_t>(id - kLeadingParamCount);
}

// The parameter a port carries, or -1.
inline constexpr int ParamOfPort(const Variant& v, std::uint32_t port) {
    if (port >= kFirstParamPort && port < kFirstParamPort + kLeadingParamCount)
        return static_cast<int>(port - kFirstParamPort);
    if (port >= FirstLaterParamPort(v) && port < LatencyPort(v))
        return kLeadingParamCount + static_cast<int>(port - FirstLaterParamPort(v));
    return -1;
}

}  // namespace zalt::lv2
