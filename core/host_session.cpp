/*
 * Drives one effect through a host's calls. Setup checks the rate and block length and sizes the
 * scratch. Enter tracks the life state and restarts the effect whenever it becomes active.
 * TakeValue queues parameter changes, and Run applies them at their frame offsets while routing
 * host buffers of either precision into the effect's double-precision slots. SaveState and
 * LoadState frame the effect's state with four host-bypass bytes placed after the parameter list.
 */
#include "core/host_session.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zalt {

bool SampleRateUsable(double rate) { return std::isfinite(rate) && rate >= kMinSampleRate && rate <= kMaxSampleRate; }

bool BlockLengthUsable(std::int64_t frames) { return frames >= 1 && frames <= kMaxBlockSize; }

// A new session counts every channel as connected, and creates a bypass delay when the effect has
// none.
HostSession::HostSession(std::unique_ptr<PluginBase> effect) : effect_(std::move(effect)) {
    for (InputChannel& c : effect_->Inputs()) c.connected = true;
    for (OutputChannel& c : effect_->Outputs()) c.connected = true;
    if (!effect_->Delay()) effect_->CreateBypassDelay();
}

// Channels 0…count-1 on each side are connected and the rest are not; count 2 on a four-channel
// effect connects two inputs and two outputs.
void HostSession::UseChannels(std::uint32_t count) {
    for (std::size_t j = 0; j < effect_->Inputs().size(); ++j) effect_->Inputs()[j].connected = j < count;
    for (std::size_t j = 0; j < effect_->Outputs().size(); ++j) effect_->Outputs()[j].connected = j < count;
}

// Every slot points back at its channel's own scratch (null if that is empty), so no slot is left
// on a buffer the host withdrew.
void HostSession::DetachChannels() {
    for (InputChannel& c : effect_->Inputs()) {
        c.connected = false;
        *c.slot = c.scratch.empty() ? nullptr : c.scratch.data();
    }
    for (OutputChannel& c : effect_->Outputs()) {
        c.connected = false;
        *c.slot = c.scratch.empty() ? nullptr : c.scratch.data();
        c.singleDestination = nullptr;
    }
}

// Out-of-range values are refused before the lock and leave the life state as it was; a call out
// of order answers kOutOfOrder.
HostSession::SetupResult HostSession::Setup(double rate, std::int32_t maxFrames) {
    if (!SampleRateUsable(rate) || !BlockLengthUsable(maxFrames)) return SetupResult::kRefused;
    LockGuard guard(effect_->Lock());
    if (life_.Enter(LifeCall::kSetup).verdict != Verdict::kGo) return SetupResult::kOutOfOrder;
    effect_->sampleRate = rate;
    try {
        effect_->ChangeBlockSize(maxFrames);
    } catch (const std::bad_alloc&) {
        // No scratch shorter than the block a host would trust it with.
        effect_->ChangeBlockSize(0);
        // The life state records the failed set-up together with a zero block size.
        life_.MarkSetUp(false);
        return SetupResult::kOutOfMemory;
    }
    life_.MarkSetUp(true);
    // A successful set-up clears the effect's state and the bypass delay.
    Restart();
    return SetupResult::kOk;
}

// Only a change between active and inactive touches the effect: it is restarted on becoming active
// and told of either change, both under the lock. A refused step, or one that keeps the activity,
// comes back untouched.
Step HostSession::Enter(LifeCall call) {
    const bool wasActive = IsActive(life_.Current());
    const Step step = life_.Enter(call);
    if (step.verdict != Verdict::kGo) return step;
    const bool active = IsActive(step.next);
    if (active == wasActive) return step;
    LockGuard guard(effect_->Lock());
    if (active) Restart();
    effect_->ActivationChanged(active);
    return step;
}

void HostSession::Restart() {
    LockGuard guard(effect_->Lock());
    effect_->ResetState();
    if (BypassDelay* delay = effect_->Delay()) delay->Clear();
}

// False for an unknown index or NaN. Normalised values are queued as they are; plain values stay
// plain for continuous parameters and are converted to normalised for every other kind.
bool HostSession::TakeValue(std::int32_t offset, int index, double value, ValueScale scale) {
    const PlugParam* p = effect_->ParamAt(index);
    if (!p || std::isnan(value)) return false;
    if (scale == ValueScale::kNormalised) return events_.Add(offset, index, value, true);
    if (p->kind == ParamKind::Continuous) return events_.Add(offset, index, value, false);
    return events_.Add(offset, index, p->ToNormalised(value), true);
}

// Applies every pending change at once, outside any block, and then empties the queue.
void HostSession::ApplyChangesNow() {
    events_.Prepare(0);
    for (int i = 0; i < events_.Count(); ++i) ApplyParamEvent(*effect_, events_[i]);
    events_.Clear();
}

void HostSession::RoutePart(const SessionAudio& audio, std::uint32_t offset, std::int32_t frames) {
    PluginBase& e = *effect_;
    // Only the first kMaxChannels channels are routed; any beyond them keep their previous slots.
    const int inputs = std::min(static_cast<int>(e.Inputs().size()), SessionAudio::kMaxChannels);
    for (int j = 0; j < inputs; ++j) {
        InputChannel& c = e.Inputs()[static_cast<std::size_t>(j)];
        // A channel counts as connected when the host marks it used or hands over a buffer of
        // either width.
        c.connected = audio.inUsed[j] || audio.in64[j] || audio.in32[j];
        if (audio.in64[j]) {
            // The effect reads its inputs and never writes them.
            *c.slot = const_cast<double*>(audio.in64[j]) + offset;
        } else if (audio.in32[j]) {
            // A single-precision input is loaded into the channel through LoadInputsFromSingle,
            // frames samples from the part's offset.
            float* from = const_cast<float*>(audio.in32[j]) + offset;
            e.LoadInputsFromSingle(j, 1, &from, frames);
        } else {
            // Without a buffer, the input reads silence from its scratch.
            std::fill_n(c.scratch.begin(), frames, 0.0);
            *c.slot = c.scratch.data();
        }
    }
    const int outputs = std::min(static_cast<int>(e.Outputs().size()), SessionAudio::kMaxChannels);
    for (int j = 0; j < outputs; ++j) {
        OutputChannel& c = e.Outputs()[static_cast<std::size_t>(j)];
        c.connected = audio.out64[j] || audio.out32[j];
        // A float output keeps the scratch as its slot and records the float buffer at this
        // offset; a double output is written in place.
        c.singleDestination = !audio.out64[j] && audio.out32[j] ? audio.out32[j] + offset : nullptr;
        *c.slot = audio.out64[j] ? audio.out64[j] + offset : c.scratch.data();
    }
}

void HostSession::Run(const SessionAudio& audio, std::uint32_t frames) {
    PluginBase& e = *effect_;
    if (!Ready()) return;
    // Read once, so a whole call is either bypassed or processed.
    const bool bypassed = HostBypassed();
    // The change list counts in 32-bit frames: a longer call goes in runs of
    // the largest block, the changes applied in the first.
    std::uint32_t done = 0;
    do {
        // A frames value of 0 still makes one pass with a run of 0, after which the queue is
        // cleared.
        const auto run = static_cast<std::int32_t>(std::min<std::uint32_t>(frames - done, kMaxBlockSize));
        ProcessInPieces(e, events_, run, [&](std::int32_t offset, std::int32_t count) {
            // The scratch holds one set-up block: a longer piece goes in parts.
            for (std::int32_t part = 0; part < count;) {
                // A piece of 1000 frames with blockSize 256 goes as parts of 256, 256, 256 and
                // 232, each routed at its own offset.
                const std::int32_t n = std::min(count - part, e.blockSize);
                RoutePart(audio, done + static_cast<std::uint32_t>(offset + part), n);
                if (bypassed)
                    e.RunBypassed(n);
                else
                    e.RunEffect(n);
                part += n;
            }
        });
        // The changes are consumed in the first run, so later runs of a long call see an empty
        // list.
        events_.Clear();
        done += static_cast<std::uint32_t>(run);
    } while (done < frames);
}

// Sizes the buffer to kMaxStateBytes plus one, filled with zeros; answers false instead of
// throwing when the allocation fails.
bool MakeStateBuffer(std::vector<std::uint8_t>& bytes) {
    try {
        bytes.assign(static_cast<std::size_t>(kMaxStateBytes) + 1, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The frame is the chunk's first StateListBytes bytes (or the whole chunk, if shorter), then four
// flag bytes whose first is 1 when the host bypasses, then the rest of the chunk. A 40-byte chunk
// with a 32-byte list gives 32 + 4 + 8 = 44 bytes.
bool BuildStateFrame(PluginBase& effect, bool hostBypass, StateChunk& frame) {
    StateChunk chunk;
    if (!effect.WriteState(chunk) || chunk.Size() <= 0) return false;
    const std::int32_t list = std::min(effect.StateListBytes(), chunk.Size());
    const std::uint8_t flag[kStateFlagBytes] = {static_cast<std::uint8_t>(hostBypass ? 1 : 0), 0, 0, 0};
    frame.Clear();
    return frame.Append(chunk.Data(), list) && frame.Append(flag, kStateFlagBytes) &&
           frame.Append(chunk.Data() + list, chunk.Size() - list);
}

FrameLoad ApplyStateFrame(PluginBase& effect, const std::uint8_t* bytes, std::int32_t size, bool& hostBypass) {
    FrameLoad result;
    if (!bytes || size <= 0) {
        result.refusal = "the state is empty";
        return result;
    }
    LockGuard guard(effect.Lock());
    // The current values under the list fill what a short frame leaves out.
    StateChunk chunk;
    if (!effect.WriteState(chunk)) {
        result.refusal = "out of memory";
        return result;
    }
    const std::int32_t list = std::min(effect.StateListBytes(), chunk.Size());
    StateChunk merged;
    // With list 32 and size 44, merged is the current 32 list bytes plus frame bytes 36…43; the
    // frame's first 32 bytes then overwrite the list part.
    const std::int32_t afterFlag = list + kStateFlagBytes;
    if (!merged.Append(chunk.Data(), list) ||
        (size > afterFlag && !merged.Append(bytes + afterFlag, size - afterFlag))) {
        result.refusal = "out of memory";
        return result;
    }
    // A frame shorter than the list overwrites only the bytes it has, keeping current values for
    // the rest.
    std::copy_n(bytes, std::min(size, list), merged.Data());
    // A refused state changes nothing, because ReadState runs only after StateRefusal accepts the
    // merged chunk.
    if (const char* refusal = effect.StateRefusal(merged, 0)) {
        result.refusal = refusal;
        return result;
    }
    effect.ReadState(merged, 0);
    result.applied = true;
    // The flag counts only when all four of its bytes arrived; any nonzero byte means bypassed,
    // and otherwise hostBypass keeps the caller's value.
    result.flagRead = size >= afterFlag;
    if (result.flagRead) {
        const std::uint8_t* flag = bytes + list;
        hostBypass = (flag[0] | flag[1] | flag[2] | flag[3]) != 0;
    }
    return result;
}

bool HostSession::SaveState(StateChunk& frame) {
    LockGuard guard(effect_->Lock());
    return BuildStateFrame(*effect_, HostBypassed(), frame);
}

FrameLoad HostSession::LoadState(const std::uint8_t* bytes, std::int32_t size) {
    // Starts from the current setting, so a frame without a flag leaves the bypass as it is.
    bool bypass = HostBypassed();
    const FrameLoad result = ApplyStateFrame(*effect_, bytes, size, bypass);
    if (!result.applied) return result;
    SetHostBypass(bypass);
    // Editor controls are refreshed only after a state was applied.
    effect_->RefreshEditorControls();
    return result;
}

}  // namespace zalt
