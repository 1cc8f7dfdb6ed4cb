// The state extension: the same bytes as the other formats' state (the
// session's frame: the effect's values, the host-bypass flag, the block of
// later settings).
#include <cstring>
#include <new>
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
    // Every byte arrives before anything changes: the stream to its end.
    std::vector<std::uint8_t> bytes;
    if (!MakeStateBuffer(bytes)) return false;
    std::uint64_t have = 0;
    for (;;) {
        const std::uint64_t room = bytes.size() - have;
        if (room == 0) break;
        const std::int64_t got = stream->read(stream, bytes.data() + have, room);
        if (!Check(got >= 0 && static_cast<std::uint64_t>(got) <= room, ClapRule::kStream)) return false;
        if (got == 0) break;
        have += static_cast<std::uint64_t>(got);
    }
    const auto size = static_cast<std::int32_t>(have);
    // Nothing short of the list and the flag is taken.
    if (!Check(size <= kMaxStateBytes && size >= Effect().StateListBytes() + kStateFlagBytes, ClapRule::kStream))
        return false;
    const FrameLoad load = session_.LoadState(bytes.data(), size);
    if (!HostRule(load.applied, load.refusal)) return false;
    if (host_.params && host_.params->rescan) host_.params->rescan(host_.host, abi::param_rescan::kValues);
    return true;
}

namespace tables {
const abi::PluginState kState = {&Entry<&ClapPlugin::SaveState>::Call, &Entry<&ClapPlugin::LoadState>::Call};
}

}  // namespace zalt::clap
