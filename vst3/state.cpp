// The component's state as the host saves it: the session's frame (the
// effect's values, the host-bypass flag, the block of later settings),
// read and written through the host's streams.
#include "vst3/vst3_plugin.h"

#include <algorithm>
#include <new>
#include <vector>

#include "vst3/boundary.h"

namespace zalt::vst3 {

using namespace abi;

tresult Vst3Plugin::getState(IBStream* stream) {
    Effect().watch.MainThreadCall();
    ZALT_HOST_CHECK(stream, kInvalidArgument);
    LockGuard guard(Effect().Lock());
    StateChunk frame;
    if (!session_.SaveState(frame)) return kResultFalse;
    // A stream that takes fewer bytes than offered has lost the state: say so.
    int32 written = 0;
    if (stream->write(frame.Data(), frame.Size(), &written) != kResultOk || written != frame.Size())
        return kResultFalse;
    return kResultOk;
}

namespace {

// Reads up to `want` bytes, stopping at the first read that brings nothing.
int32 ReadUpTo(IBStream* stream, std::uint8_t* into, int32 want) {
    int32 have = 0;
    while (have < want) {
        int32 got = 0;
        if (stream->read(into + have, want - have, &got) != kResultOk || got <= 0) break;
        have += std::min(got, want - have);
    }
    return have;
}

}  // namespace

tresult Vst3Plugin::setState(IBStream* stream) {
    Effect().watch.MainThreadCall();
    ZALT_HOST_CHECK(stream, kInvalidArgument);
    LockGuard guard(Effect().Lock());
    // The values, the flag, then whatever follows (a newer state's block).
    std::vector<std::uint8_t> bytes;
    if (!MakeStateBuffer(bytes)) return kOutOfMemory;
    const int32 list = Effect().StateListBytes();
    int32 have = ReadUpTo(stream, bytes.data(), list);
    // Without its flag the state still sets the values; the host's bypass
    // stays as it is.
    const bool flagRead = have == list && stream->read(bytes.data() + list, kStateFlagBytes, nullptr) == kResultOk;
    if (flagRead) {
        have += kStateFlagBytes;
        have += ReadUpTo(stream, bytes.data() + have, kMaxStateBytes + 1 - have);
    }
    ZALT_HOST_CHECK(have <= kMaxStateBytes, kResultFalse);
    const FrameLoad load = session_.LoadState(bytes.data(), have);
    if (!HostRule(load.applied, load.refusal)) return kResultFalse;
    if (load.flagRead) shownBypass_.store(session_.HostBypassed(), std::memory_order_relaxed);
    return load.flagRead ? kResultOk : kResultFalse;
}

}  // namespace zalt::vst3
