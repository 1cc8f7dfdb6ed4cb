#include "core/host_session.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zalt {

bool SampleRateUsable(double rate) { return std::isfinite(rate) && rate >= kMinSampleRate && rate <= kMaxSampleRate; }

bool BlockLengthUsable(std::int64_t frames) { return frames >= 1 && frames <= kMaxBlockSize; }

HostSession::HostSession(std::unique_ptr<PluginBase> effect) : effect_(std::move(effect)) {
    for (InputChannel& c : effect_->Inputs()) c.connected = true;
    for (OutputChannel& c : effect_->Outputs()) c.connected = true;
    if (!effect_->Delay()) effect_->CreateBypassDelay();
}

HostSession::SetupResult HostSession::Setup(double rate, std::int32_t maxFrames) {
    if (!SampleRateUsable(rate) || !BlockLengthUsable(maxFrames)) return SetupResult::kRefused;
    {
        LockGuard guard(effect_->Lock());
        effect_->sampleRate = rate;
        try {
            effect_->ChangeBlockSize(maxFrames);
        } catch (const std::bad_alloc&) {
            // No scratch shorter than the block a host would trust it with.
            effect_->ChangeBlockSize(0);
            return SetupResult::kOutOfMemory;
        }
    }
    effect_->ResetState();
    return SetupResult::kOk;
}

bool HostSession::TakeValue(std::int32_t offset, int index, double value, ValueScale scale) {
    const PlugParam* p = effect_->ParamAt(index);
    if (!p || std::isnan(value)) return false;
    if (scale == ValueScale::kNormalised) return events_.Add(offset, index, value, true);
    if (p->kind == ParamKind::Continuous) return events_.Add(offset, index, value, false);
    return events_.Add(offset, index, p->ToNormalised(value), true);
}

void HostSession::ApplyChangesNow() {
    events_.Prepare(0);
    for (int i = 0; i < events_.Count(); ++i) ApplyParamEvent(*effect_, events_[i]);
    events_.Clear();
}

void HostSession::RoutePart(const SessionAudio& audio, std::uint32_t offset, std::int32_t frames) {
    PluginBase& e = *effect_;
    const int inputs = std::min(static_cast<int>(e.Inputs().size()), SessionAudio::kMaxChannels);
    for (int j = 0; j < inputs; ++j) {
        InputChannel& c = e.Inputs()[static_cast<std::size_t>(j)];
        c.connected = audio.inUsed[j] || audio.in64[j] || audio.in32[j];
        if (audio.in64[j]) {
            // The effect reads its inputs and never writes them.
            *c.slot = const_cast<double*>(audio.in64[j]) + offset;
        } else if (audio.in32[j]) {
            float* from = const_cast<float*>(audio.in32[j]) + offset;
            e.LoadInputsFromSingle(j, 1, &from, frames);
        } else {
            std::fill_n(c.scratch.begin(), frames, 0.0);
            *c.slot = c.scratch.data();
        }
    }
    const int outputs = std::min(static_cast<int>(e.Outputs().size()), SessionAudio::kMaxChannels);
    for (int j = 0; j < outputs; ++j) {
        OutputChannel& c = e.Outputs()[static_cast<std::size_t>(j)];
        c.connected = audio.out64[j] || audio.out32[j];
        c.singleDestination = !audio.out64[j] && audio.out32[j] ? audio.out32[j] + offset : nullptr;
        *c.slot = audio.out64[j] ? audio.out64[j] + offset : c.scratch.data();
    }
}

void HostSession::Run(const SessionAudio& audio, std::uint32_t frames) {
    PluginBase& e = *effect_;
    if (e.blockSize <= 0) return;
    const bool bypassed = HostBypassed();
    // The change list counts in 32-bit frames: a longer call goes in runs of
    // the largest block, the changes applied in the first.
    std::uint32_t done = 0;
    do {
        const auto run = static_cast<std::int32_t>(std::min<std::uint32_t>(frames - done, kMaxBlockSize));
        ProcessInPieces(e, events_, run, [&](std::int32_t offset, std::int32_t count) {
            // The scratch holds one set-up block: a longer piece goes in parts.
            for (std::int32_t part = 0; part < count;) {
                const std::int32_t n = std::min(count - part, e.blockSize);
                RoutePart(audio, done + static_cast<std::uint32_t>(offset + part), n);
                if (bypassed)
                    e.RunBypassed(n);
                else
                    e.RunEffect(n);
                part += n;
            }
        });
        events_.Clear();
        done += static_cast<std::uint32_t>(run);
    } while (done < frames);
}

bool HostSession::SaveState(StateChunk& frame) {
    LockGuard guard(effect_->Lock());
    frame.Clear();
    if (!effect_->WriteState(frame) || frame.Size() <= 0) return false;
    const std::uint8_t flag[kStateFlagBytes] = {static_cast<std::uint8_t>(HostBypassed() ? 1 : 0), 0, 0, 0};
    return frame.Append(flag, kStateFlagBytes);
}

bool HostSession::LoadState(const StateChunk& frame) {
    if (frame.Size() <= kStateFlagBytes) return false;
    {
        LockGuard guard(effect_->Lock());
        effect_->ReadState(frame, 0);
        const std::uint8_t* flag = frame.Data() + frame.Size() - kStateFlagBytes;
        const std::uint32_t on = static_cast<std::uint32_t>(flag[0]) | static_cast<std::uint32_t>(flag[1]) << 8 |
                                 static_cast<std::uint32_t>(flag[2]) << 16 | static_cast<std::uint32_t>(flag[3]) << 24;
        SetHostBypass(on != 0);
    }
    effect_->RefreshEditorControls();
    return true;
}

}  // namespace zalt
