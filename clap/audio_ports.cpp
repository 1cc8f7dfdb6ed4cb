// The audio-ports extension: one main input and one main output of the
// plug-in's channel count (stereo, or mono for the mono plug-in), in-place
// capable, 32- and 64-bit. A host that hands the stereo plug-in one channel
// on either side gets the effect's mono processing.
#include <cstring>

#include "clap/boundary.h"
#include "clap/clap_plugin.h"
#include "clap/extension_tables.h"

namespace zalt {

namespace {

constexpr clap::Id kMainInputId = 0;
constexpr clap::Id kMainOutputId = 0;

std::uint32_t ZALT_CLAP_ABI Count(const clap::Plugin* plugin, bool) { return ClapPlugin::From(plugin) ? 1 : 0; }

bool ZALT_CLAP_ABI Get(const clap::Plugin* plugin, std::uint32_t index, bool isInput, clap::AudioPortInfo* info) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    if (!self || !self->Check(info != nullptr, ClapRule::kArgument) || !self->Check(index == 0, ClapRule::kArgument))
        return false;
    ExpectMainThread(self->Host());
    std::memset(info, 0, sizeof *info);
    info->id = isInput ? kMainInputId : kMainOutputId;
    const char* name = isInput ? "Main Input" : "Output";
    std::memcpy(info->name, name, std::strlen(name) + 1);
    info->flags = clap::audio_port_flags::kIsMain | clap::audio_port_flags::kSupports64Bits;
    const std::uint32_t channels = self->Channels();
    info->channelCount = channels;
    info->portType = channels == 1 ? clap::kPortMono : clap::kPortStereo;
    info->inPlacePair = isInput ? kMainOutputId : kMainInputId;
    return true;
}

}  // namespace

namespace clap_tables {
const clap::PluginAudioPorts kAudioPorts = {&Count, &Get};
}

}  // namespace zalt
