// The component's state as the host saves it: the session's frame (the
// effect's values, then the host-bypass flag), read and written through
// the host's streams.
#include "vst3/vst3_plugin.h"

#include <algorithm>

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

tresult Vst3Plugin::setState(IBStream* stream) {
    Effect().watch.MainThreadCall();
    ZALT_HOST_CHECK(stream, kInvalidArgument);
    LockGuard guard(Effect().Lock());
    // The current values fix the length to read and fill whatever a short stream leaves out.
    StateChunk frame;
    if (!session_.SaveState(frame)) return kResultFalse;
    const int32 length = frame.Size() - kStateFlagBytes;
    // A stream may hand over its bytes in parts; stop at the first read that brings nothing.
    int32 have = 0;
    while (have < length) {
        int32 got = 0;
        if (stream->read(frame.Data() + have, length - have, &got) != kResultOk || got <= 0) break;
        have += std::min(got, length - have);
    }
    // Without its flag the state still sets the values, and the frame keeps
    // the current flag: the host's bypass stays as it is.
    std::uint8_t flag[kStateFlagBytes] = {};
    const bool flagRead = stream->read(flag, kStateFlagBytes, nullptr) == kResultOk;
    if (flagRead) std::copy_n(flag, kStateFlagBytes, frame.Data() + length);
    session_.LoadState(frame);
    if (flagRead) shownBypass_.store(session_.HostBypassed(), std::memory_order_relaxed);
    return flagRead ? kResultOk : kResultFalse;
}

}  // namespace zalt::vst3
