// The LV2 entry points as a careless host drives them, decoded from the
// input: any rate and block-length option, ports connected in any order, to
// control values, audio buffers or nothing (and port numbers beyond the
// plug-in), control values in and far out of range, runs of any length up to
// the buffers' size, activation in any order. Nothing may crash, finite input
// never gives a non-finite output and the needle stays within 0…1.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/lv2_layout.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"

// The plug-in's LV2 entry. The variant's index picks the descriptor.
extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace {

using namespace zalt;

// The length of every audio buffer, and the most frames a run is given.
constexpr std::uint32_t kMaxFrames = 4096;
// Map gives these three URIs the ids 1 to 3 in this order, and gives every other URI 99.
const char* const kUris[] = {LV2_ATOM__Int, LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength};

// For example, maxBlockLength maps to 2. The options below use 2 and 3 as keys and 1 as the Int
// type.
LV2_URID Map(LV2_URID_Map_Handle, const char* uri) {
    for (std::uint32_t i = 0; i < 3; ++i)
        if (std::string_view(uri) == kUris[i]) return i + 1;
    return 99;
}

// A byte below 200 for a parameter spreads linearly over its range, so 0 gives min and 199 gives
// max. For the enabled port (index equal to the count), bytes below 100 give 0 and the other bytes
// below 200 give 1. Bytes from 200 give any double cast to float, which may become infinite or
// NaN.
float ControlValue(fuzz::FuzzInput& in, int index) {
    const std::uint8_t kind = in.Byte();
    if (kind < 200 && index < kZaltParamCount) {
        const ParamDescriptor& d = kZaltParams[index];
        return static_cast<float>(d.min + (d.max - d.min) * (kind / 199.0));
    }
    if (kind < 200) return kind < 100 ? 0.0f : 1.0f;
    return static_cast<float>(in.Double());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zalt::fuzz::Require;
    fuzz::FuzzInput in(data, size);
    const lv2::Variant& variant = lv2::kVariants[in.Byte() % lv2::kVariantCount];
    // The descriptor index is recovered from the chosen variant's position in the array.
    const LV2_Descriptor* descriptor = lv2_descriptor(static_cast<std::uint32_t>(&variant - lv2::kVariants));
    Require(descriptor != nullptr);
    // The list includes rates that must be refused: zero, negative, 1e7 and NaN.
    static const double kRates[] = {44100.0, 48000.0, 8000.0, 192000.0, 0.0, -1.0, 1e7, NAN};
    const std::uint8_t setup = in.Byte();
    const double rate = kRates[setup % 8];

    LV2_URID_Map map{nullptr, Map};
    std::int32_t maxBlock = in.I32(), nominal = in.I32();
    // Setup bit 0x10 gives maxBlock the type 2 instead of the Int type 1. Both values may be any
    // int. The zeroed last entry ends the list.
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, 2, sizeof maxBlock, (setup & 0x10) ? 2u : 1u, &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, 3, sizeof nominal, 1, &nominal},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature mapFeature{LV2_URID__map, &map}, optionsFeature{LV2_OPTIONS__options, (void*)options};
    const LV2_Feature* withOptions[] = {&mapFeature, &optionsFeature, nullptr};
    // Setup bit 0x08 passes the map and options features; otherwise the feature list is null.
    const LV2_Feature* const* features = (setup & 0x08) ? withOptions : nullptr;

    LV2_Handle handle = descriptor->instantiate(descriptor, rate, "/nonexistent/", features);
    // Rates that are non-finite, below 1000 or above 1e6 must be refused; for example, 8000 is
    // accepted and 1e7 is refused.
    if (!std::isfinite(rate) || rate < 1000.0 || rate > 1e6) {
        Require(handle == nullptr);
        return 0;
    }
    Require(handle != nullptr);

    const std::uint32_t ports = lv2::PortCount(variant);
    std::vector<float> controls(ports, 0.0f);
    // Inputs come first and outputs follow, so output channel c is audio[channels + c].
    std::vector<std::vector<float>> audio(2 * variant.channels, std::vector<float>(kMaxFrames, 0.0f));
    for (const ParamDescriptor& d : kZaltParams)
        controls[lv2::ParamPort(variant, d.id)] = static_cast<float>(d.defaultValue);
    // The enabled port starts at 1.
    controls[lv2::kEnabledPort] = 1.0f;
    bool finiteInput = true;
    // A how value with how % 4 == 0 disconnects the port. Otherwise audio ports get their buffer,
    // other ports below the count get their control slot, and ports beyond the count get null.
    auto connect = [&](std::uint32_t port, std::uint8_t how) {
        void* where = nullptr;
        if (how % 4 != 0) {
            if (port >= lv2::kFirstAudioPort && port < lv2::FirstLaterParamPort(variant))
                where = audio[port - lv2::kFirstAudioPort].data();
            else if (port < ports)
                where = &controls[port];
        }
        descriptor->connect_port(handle, port, where);
    };
    // Every port is connected before the first operation.
    for (std::uint32_t p = 0; p < ports; ++p) connect(p, 1);

    for (int op = 0; op < 64 && !in.Empty(); ++op) {
        switch (in.Byte() % 6) {
            case 0:  // one port, possibly beyond the plug-in's
                // Port numbers reach up to three past the last port.
                connect(in.Byte() % (ports + 4), in.Byte());
                break;
            case 1: {  // every port, in an order the input picks
                std::vector<std::uint32_t> order;
                for (std::uint32_t p = 0; p < ports; ++p) order.push_back(p);
                // A Fisher–Yates shuffle that draws its swap positions from the input.
                for (std::uint32_t p = ports; p > 1; --p) std::swap(order[p - 1], order[in.Byte() % p]);
                for (std::uint32_t p : order) connect(p, 1);
                break;
            }
            case 2: {
                const int index = in.Byte() % (kZaltParamCount + 1);
                // An index equal to the count targets the enabled port instead of a parameter.
                controls[index < kZaltParamCount ? lv2::ParamPort(variant, index) : lv2::kEnabledPort] =
                    ControlValue(in, index);
                break;
            }
            case 3: {
                // Runs take 0 to 4096 frames, within the buffers' length.
                const std::uint32_t frames = (in.Byte() | (in.Byte() << 8)) % (kMaxFrames + 1);
                const std::uint8_t signal = in.Byte();
                for (std::uint32_t c = 0; c < variant.channels; ++c)
                    for (std::uint32_t i = 0; i < frames; ++i) {
                        const float v = signal < 200 ? static_cast<float>(std::sin(0.013 * i) * signal / 100.0)
                                                     : static_cast<float>(in.Double());
                        finiteInput = finiteInput && std::isfinite(v) && std::fabs(v) < 1e30f;
                        audio[c][i] = v;
                    }
                descriptor->run(handle, frames);
                // finiteInput never resets, so after one non-finite sample no later run in this
                // input is checked.
                if (finiteInput && frames > 0) {
                    for (std::uint32_t c = 0; c < variant.channels; ++c)
                        for (std::uint32_t i = 0; i < frames; ++i)
                            Require(std::isfinite(audio[variant.channels + c][i]));
                    const float needle = controls[lv2::kNeedlePort];
                    Require(needle >= 0.0f && needle <= 1.0f);
                }
                break;
            }
            case 4:
                descriptor->activate(handle);
                break;
            case 5:
                descriptor->deactivate(handle);
                break;
        }
    }
    // Cleanup may come while the handle is still active.
    descriptor->cleanup(handle);
    return 0;
}
