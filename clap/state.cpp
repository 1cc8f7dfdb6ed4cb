// The state extension: the same bytes as the other formats' state (the
// effect's chunk, then a four-byte little-endian host-bypass flag).
#include <cstring>
#include <vector>

#include "clap/boundary.h"
#include "clap/clap_plugin.h"
#include "clap/extension_tables.h"

namespace zalt {

bool ClapPlugin::SaveState(const clap::OStream* stream) {
    if (!Check(stream != nullptr && stream->write != nullptr, ClapRule::kArgument)) return false;
    ExpectMainThread(host_);
    PluginBase& fx = *effect_;
    StateChunk chunk;
    {
        LockGuard guard(fx.Lock());
        if (!fx.WriteState(chunk)) return false;
    }
    const std::uint8_t flag[kStateFlagBytes] = {static_cast<std::uint8_t>(fx.hostBypass.load() ? 1 : 0), 0, 0, 0};
    if (!chunk.Append(flag, kStateFlagBytes)) return false;
    // A stream may take fewer bytes than offered; one that takes none has failed.
    std::uint64_t done = 0;
    const auto size = static_cast<std::uint64_t>(chunk.Size());
    while (done < size) {
        const std::int64_t wrote = stream->write(stream, chunk.Data() + done, size - done);
        if (!Check(wrote > 0 && static_cast<std::uint64_t>(wrote) <= size - done, ClapRule::kStream)) return false;
        done += static_cast<std::uint64_t>(wrote);
    }
    return true;
}

bool ClapPlugin::LoadState(const clap::IStream* stream) {
    if (!Check(stream != nullptr && stream->read != nullptr, ClapRule::kArgument)) return false;
    ExpectMainThread(host_);
    PluginBase& fx = *effect_;
    // The current state fixes the length; every byte arrives before anything changes.
    StateChunk chunk;
    if (!fx.WriteState(chunk) || chunk.Size() <= 0) return false;
    const auto length = static_cast<std::uint64_t>(chunk.Size());
    std::uint8_t flag[kStateFlagBytes] = {};
    const std::uint64_t total = length + kStateFlagBytes;
    std::uint64_t have = 0;
    while (have < total) {
        std::uint8_t* to = have < length ? chunk.Data() + have : flag + (have - length);
        const std::uint64_t want = have < length ? length - have : total - have;
        const std::int64_t got = stream->read(stream, to, want);
        if (!Check(got > 0 && static_cast<std::uint64_t>(got) <= want, ClapRule::kStream)) return false;
        have += static_cast<std::uint64_t>(got);
    }
    {
        LockGuard guard(fx.Lock());
        fx.ReadState(chunk, 0);
        const std::uint32_t on = static_cast<std::uint32_t>(flag[0]) | static_cast<std::uint32_t>(flag[1]) << 8 |
                                 static_cast<std::uint32_t>(flag[2]) << 16 | static_cast<std::uint32_t>(flag[3]) << 24;
        fx.hostBypass.store(on != 0);
    }
    fx.RefreshEditorControls();
    if (host_.params && host_.params->rescan) host_.params->rescan(host_.host, clap::param_rescan::kValues);
    return true;
}

namespace {

bool ZALT_CLAP_ABI Save(const clap::Plugin* plugin, const clap::OStream* stream) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    return self && self->SaveState(stream);
}

bool ZALT_CLAP_ABI Load(const clap::Plugin* plugin, const clap::IStream* stream) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    return self && self->LoadState(stream);
}

}  // namespace

namespace clap_tables {
const clap::PluginState kState = {&Save, &Load};
}

}  // namespace zalt
