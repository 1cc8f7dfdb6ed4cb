// The audio buses the component publishes.
#pragma once

#include <string>
#include <vector>

#include "vst3/abi/constants.h"
#include "vst3/abi/records.h"
#include "vst3/abi/speakers.h"

namespace zalt::vst3 {

struct AudioBus {
    std::u16string name;
    vst::SpeakerArrangement arrangement = 0;
    vst::BusType type = vst::bus_type::kMain;
    vst::uint32 flags = vst::bus_flags::kDefaultActive;
    bool active = false;  // buses start inactive; the host activates them

    vst::int32 ChannelCount() const { return vst::ChannelCount(arrangement); }
};

// Input and output buses of one media type.
struct BusLists {
    std::vector<AudioBus> inputs, outputs;

    std::vector<AudioBus>* Of(vst::BusDirection dir) {
        if (dir == vst::bus_direction::kInput) return &inputs;
        if (dir == vst::bus_direction::kOutput) return &outputs;
        return nullptr;
    }
    AudioBus* At(vst::BusDirection dir, vst::int32 index) {
        std::vector<AudioBus>* list = Of(dir);
        if (!list || index < 0 || index >= static_cast<vst::int32>(list->size())) return nullptr;
        return &(*list)[static_cast<std::size_t>(index)];
    }
    void Clear() {
        inputs.clear();
        outputs.clear();
    }
};

// The arrangement published for a channel count (0 = none for other counts).
inline vst::SpeakerArrangement ArrangementFor(vst::int32 channels) {
    switch (channels) {
        case 1:
            return vst::arrangement::kMono;
        case 2:
            return vst::arrangement::kStereo;
        case 3:
            return vst::arrangement::k30Music;
        case 4:
            return vst::speaker::ACN(0) | vst::speaker::ACN(1) | vst::speaker::ACN(2) | vst::speaker::ACN(3);
        case 5:
            return vst::arrangement::k50;
        case 6:
            return vst::arrangement::k51;
        default:
            return vst::arrangement::kEmpty;
    }
}

}  // namespace zalt::vst3
