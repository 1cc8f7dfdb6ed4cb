// The audio buses the component publishes.
#pragma once

#include <string>
#include <vector>

#include "vst3/abi/constants.h"
#include "vst3/abi/records.h"
#include "vst3/abi/speakers.h"

namespace zalt::vst3 {

// The arrangement published for a channel count (0 = none for other counts).
inline abi::SpeakerArrangement ArrangementFor(abi::int32 channels) {
    switch (channels) {
        case 1:
            return abi::arrangement::kMono;
        case 2:
            return abi::arrangement::kStereo;
        case 3:
            return abi::arrangement::k30Music;
        case 4:
            return abi::speaker::ACN(0) | abi::speaker::ACN(1) | abi::speaker::ACN(2) | abi::speaker::ACN(3);
        case 5:
            return abi::arrangement::k50;
        case 6:
            return abi::arrangement::k51;
        default:
            return abi::arrangement::kEmpty;
    }
}

struct AudioBus {
    std::string name;  // as the effect names it; widened for the host
    abi::SpeakerArrangement arrangement = 0;
    abi::BusType type = abi::bus_type::kMain;
    abi::uint32 flags = abi::bus_flags::kDefaultActive;
    bool active = false;  // buses start inactive; the host activates them

    AudioBus() = default;
    // The effect's first name for the buses of this side, if it has one.
    AudioBus(const std::vector<std::string>& names, abi::int32 channels)
        : name(names.empty() ? std::string() : names[0]), arrangement(ArrangementFor(channels)) {}

    abi::int32 ChannelCount() const { return abi::ChannelCount(arrangement); }
};

// Input and output buses of one media type.
struct BusLists {
    std::vector<AudioBus> inputs, outputs;

    std::vector<AudioBus>* Of(abi::BusDirection dir) {
        if (dir == abi::bus_direction::kInput) return &inputs;
        if (dir == abi::bus_direction::kOutput) return &outputs;
        return nullptr;
    }
    AudioBus* At(abi::BusDirection dir, abi::int32 index) {
        std::vector<AudioBus>* list = Of(dir);
        if (!list || index < 0 || index >= static_cast<abi::int32>(list->size())) return nullptr;
        return &(*list)[static_cast<std::size_t>(index)];
    }
    void Clear() {
        inputs.clear();
        outputs.clear();
    }
};

}  // namespace zalt::vst3
