// The audio-ports extension: one main input and one main output of the
// plug-in's channel count (stereo, or mono for the mono plug-in), in-place
// capable, 32- and 64-bit. A host that hands the stereo plug-in one channel
// on either side gets the effect's mono processing.
#include <cstring>

#include "clap/boundary.h"
#include "clap/clap_plugin.h"
#include "clap/extension_tables.h"

namespace zalt::clap {

namespace {

constexpr abi::Id kMainInputId = 0;
constexpr abi::Id kMainOutputId = 0;

std::uint32_t ZALT_CLAP_ABI Count(const abi::Plugin* plugin, bool) { return ClapPlugin::From(plugin) ? 1 : 0; }

bool ZALT_CLAP_ABI Get(const abi::Plugin* plugin, std::uint32_t index, bool isInput, abi::AudioPortInfo* info) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    if (!self || !self->Check(info != nullptr, ClapRule::kArgument) || !self->Check(index == 0, ClapRule::kArgument))
        return false;
    ExpectMainThread(self->Host());
    std::memset(info, 0, sizeof *info);
    info->id = isInput ? kMainInputId : kMainOutputId;
    const char* name = isInput ? "Main Input" : "Output";
    std::memcpy(info->name, name, std::strlen(name) + 1);
    info->flags = abi::audio_port_flags::kIsMain | abi::audio_port_flags::kSupports64Bits;
    const std::uint32_t channels = self->Channels();
    info->channelCount = channels;
    info->portType = channels == 1 ? abi::kPortMono : abi::kPortStereo;
    info->inPlacePair = isInput ? kMainOutputId : kMainInputId;
    return true;
}

}  // namespace

namespace tables {
const abi::PluginAudioPorts kAudioPorts = {&Count, &Get};
}

}  // namespace zalt::clap
