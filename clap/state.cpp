// The state extension: the same bytes as the other formats' state (the
// effect's chunk, then a four-byte little-endian host-bypass flag).
#include <cstring>
#include <vector>

#include "clap/boundary.h"
#include "clap/clap_plugin.h"
#include "clap/extension_tables.h"

namespace zalt::clap {

bool ClapPlugin::SaveState(const abi::OStream* stream) {
    if (!Check(stream != nullptr && stream->write != nullptr, ClapRule::kArgument)) return false;
    ExpectMainThread(host_);
    StateChunk frame;
    if (!session_.SaveState(frame)) return false;
    // A stream may take fewer bytes than offered; one that takes none has failed.
    std::uint64_t done = 0;
    const auto size = static_cast<std::uint64_t>(frame.Size());
    while (done < size) {
        const std::int64_t wrote = stream->write(stream, frame.Data() + done, size - done);
        if (!Check(wrote > 0 && static_cast<std::uint64_t>(wrote) <= size - done, ClapRule::kStream)) return false;
        done += static_cast<std::uint64_t>(wrote);
    }
    return true;
}

bool ClapPlugin::LoadState(const abi::IStream* stream) {
    if (!Check(stream != nullptr && stream->read != nullptr, ClapRule::kArgument)) return false;
    ExpectMainThread(host_);
    // The current state fixes the length; every byte arrives before anything changes.
    StateChunk frame;
    if (!session_.SaveState(frame)) return false;
    const auto total = static_cast<std::uint64_t>(frame.Size());
    std::uint64_t have = 0;
    while (have < total) {
        const std::int64_t got = stream->read(stream, frame.Data() + have, total - have);
        if (!Check(got > 0 && static_cast<std::uint64_t>(got) <= total - have, ClapRule::kStream)) return false;
        have += static_cast<std::uint64_t>(got);
    }
    session_.LoadState(frame);
    if (host_.params && host_.params->rescan) host_.params->rescan(host_.host, abi::param_rescan::kValues);
    return true;
}

namespace {

bool ZALT_CLAP_ABI Save(const abi::Plugin* plugin, const abi::OStream* stream) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    return self && self->SaveState(stream);
}

bool ZALT_CLAP_ABI Load(const abi::Plugin* plugin, const abi::IStream* stream) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    return self && self->LoadState(stream);
}

}  // namespace

namespace tables {
const abi::PluginState kState = {&Save, &Load};
}

}  // namespace zalt::clap
