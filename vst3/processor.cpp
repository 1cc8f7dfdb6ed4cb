// IAudioProcessor: buses, set-up and the processing call, translated into
// the host session's terms.
#include "vst3/vst3_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/float_mode.h"
#include "vst3/abi/constants.h"
#include "vst3/abi/param_changes.h"
#include "vst3/boundary.h"

namespace zalt::vst3 {

using namespace abi;

tresult Vst3Plugin::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) {
    ZALT_HOST_CHECK(numIns >= 0 && numOuts >= 0, kInvalidArgument);
    ZALT_HOST_CHECK((numIns == 0 || inputs) && (numOuts == 0 || outputs), kInvalidArgument);
    LockGuard guard(Effect().Lock());
    for (InputChannel& c : Effect().Inputs()) {
        c.connected = false;
        *c.slot = c.scratch.empty() ? nullptr : c.scratch.data();
    }
    for (OutputChannel& c : Effect().Outputs()) {
        c.connected = false;
        *c.slot = c.scratch.empty() ? nullptr : c.scratch.data();
        c.singleDestination = nullptr;
    }
    const int32 i = numIns > 0 ? ChannelCount(inputs[0]) : 0;
    const int32 o = numOuts > 0 ? ChannelCount(outputs[0]) : 0;
    if (!Effect().SupportsChannels(i, o)) return kResultFalse;
    try {
        if (!audioBuses_.inputs.empty() && audioBuses_.inputs[0].ChannelCount() != i) {
            vst3::AudioBus bus;
            bus.name = u"Input";
            bus.arrangement = vst3::ArrangementFor(i);
            audioBuses_.inputs[0] = bus;
        }
        if (!audioBuses_.outputs.empty() && audioBuses_.outputs[0].ChannelCount() != o) {
            vst3::AudioBus bus;
            bus.name = u"Output";
            bus.arrangement = vst3::ArrangementFor(o);
            audioBuses_.outputs[0] = bus;
        }
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return numIns == 1 ? kResultOk : kResultFalse;
}

tresult Vst3Plugin::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) {
    ZALT_HOST_CHECK(arr, kInvalidArgument);
    const vst3::AudioBus* bus = audioBuses_.At(dir, index);
    if (!bus) return kResultFalse;
    *arr = bus->arrangement;
    return kResultOk;
}

tresult Vst3Plugin::canProcessSampleSize(int32 size) {
    return size == sample_size::kSample32 || size == sample_size::kSample64 ? kResultOk : kResultFalse;
}

uint32 Vst3Plugin::getLatencySamples() {
    return static_cast<uint32>(std::max<std::int32_t>(Effect().ReportedLatency(), 0));
}
uint32 Vst3Plugin::getTailSamples() { return tail::kNoTail; }
tresult Vst3Plugin::setProcessing(TBool state) {
    LockGuard guard(Effect().Lock());
    const Verdict processing = session_.Enter(state ? LifeCall::kStartProcessing : LifeCall::kStopProcessing).verdict;
    ZALT_HOST_CHECK(processing != Verdict::kRefuse, kResultFalse);
    // The answer this call has always had: the effect runs the same whether
    // or not the host announces it, and hosts take kNotImplemented as done.
    return kNotImplemented;
}

tresult Vst3Plugin::setupProcessing(ProcessSetup* setup) {
    Effect().watch.MainThreadCall();
    ZALT_HOST_CHECK(setup, kInvalidArgument);
    ZALT_HOST_CHECK(
        setup->symbolicSampleSize == sample_size::kSample32 || setup->symbolicSampleSize == sample_size::kSample64,
        kResultFalse);
    ZALT_HOST_CHECK(BlockLengthUsable(setup->maxSamplesPerBlock), kInvalidArgument);
    ZALT_HOST_CHECK(SampleRateUsable(setup->sampleRate), kInvalidArgument);
    const ProcessSetup copy = *setup;
    LockGuard guard(Effect().Lock());
    const HostSession::SetupResult setUp = session_.Setup(copy.sampleRate, copy.maxSamplesPerBlock);
    ZALT_HOST_CHECK(setUp != HostSession::SetupResult::kOutOfOrder, kResultFalse);
    if (setUp != HostSession::SetupResult::kOk) return kOutOfMemory;
    setup_ = copy;
    return kResultOk;
}

void Vst3Plugin::ApplyParameterChanges(IParameterChanges* changes) {
    session_.ClearChanges();
    if (!changes) return;
    const int32 queues = changes->getParameterCount();
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const int32 points = queue->getPointCount();
        if (points <= 0) continue;
        const ParamID id = queue->getParameterId();
        if (id == kHostBypassId || id == kPresetId) {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (queue->getPoint(points - 1, &offset, &value) != kResultOk) continue;
            if (std::isnan(value)) continue;
            if (id == kHostBypassId) {
                SetHostBypass(value > 0.5);
                shownBypass_.store(value > 0.5, std::memory_order_relaxed);
            } else {
                const double index = std::trunc(value * Effect().PresetCount());
                if (index >= 0.0 && index < Effect().PresetCount()) Effect().RecallPreset(static_cast<int>(index));
            }
        } else if (id < static_cast<ParamID>(Effect().ParamCount())) {
            for (int32 p = 0; p < points; ++p) {
                int32 offset = 0;
                ParamValue value = 0.0;
                if (queue->getPoint(p, &offset, &value) != kResultOk) continue;
                session_.TakeValue(offset, static_cast<int>(id), value, ValueScale::kNormalised);
            }
        }
    }
}

void Vst3Plugin::ApplyEventsNow() { session_.ApplyChangesNow(); }

// A channel the host gives no buffer for reads silence. Inactive or
// undeclared output buses and missing buffers are not written: the effect
// then writes into scratch and the host's memory is left alone. Host
// channels beyond the effect's own on an active bus are given silence.
void Vst3Plugin::RouteAudio(const ProcessData& data, bool single, SessionAudio& audio) {
    const AudioBusBuffers* in = data.numInputs > 0 && data.inputs ? &data.inputs[0] : nullptr;
    const int32 hostInputs = in && in->channelBuffers32 ? std::max(in->numChannels, 0) : 0;
    const int32 ins = std::min(static_cast<int32>(Effect().Inputs().size()), hostInputs);
    for (int32 k = 0; k < ins && k < SessionAudio::kMaxChannels; ++k) {
        if (single)
            audio.in32[k] = in->channelBuffers32[k];
        else
            audio.in64[k] = in->channelBuffers64[k];
    }
    if (!data.outputs) return;
    const int32 ours = std::min(static_cast<int32>(Effect().Outputs().size()), SessionAudio::kMaxChannels);
    int32 first = 0;
    for (int32 b = 0; b < data.numOutputs; ++b) {
        const AudioBusBuffers& bus = data.outputs[b];
        const int32 n = std::max(bus.numChannels, 0);
        const vst3::AudioBus* declared = audioBuses_.At(bus_direction::kOutput, b);
        const bool active = declared && declared->active && bus.channelBuffers32;
        for (int32 k = 0; active && k < n; ++k) {
            const int32 j = first + k;
            if (single) {
                float* dst = bus.channelBuffers32[k];
                if (dst && j >= ours) std::fill_n(dst, data.numSamples, 0.0f);
                if (dst && j < ours) audio.out32[j] = dst;
            } else {
                double* dst = bus.channelBuffers64[k];
                if (dst && j >= ours) std::fill_n(dst, data.numSamples, 0.0);
                if (dst && j < ours) audio.out64[j] = dst;
            }
        }
        first += n;
    }
}

// Nothing can be processed safely: every output buffer the host passed gets zeros.
void Vst3Plugin::WriteSilence(const ProcessData& data, bool single) {
    if (!data.outputs || data.numSamples <= 0) return;
    for (int32 b = 0; b < data.numOutputs; ++b) {
        const AudioBusBuffers& bus = data.outputs[b];
        if (!bus.channelBuffers32) continue;
        for (int32 k = 0; k < bus.numChannels; ++k) {
            if (single) {
                if (bus.channelBuffers32[k]) std::fill_n(bus.channelBuffers32[k], data.numSamples, 0.0f);
            } else {
                if (bus.channelBuffers64[k]) std::fill_n(bus.channelBuffers64[k], data.numSamples, 0.0);
            }
        }
    }
}

bool Vst3Plugin::AudioRuns(int32 sampleSize) const {
    // Before setActive(true) or after setActive(false) the host is not
    // running the effect: its state stays as the last run left it.
    const Verdict audio = StepFor(session_.LifeStage(), LifeCall::kProcess).verdict;
    ZALT_HOST_CHECK(audio == Verdict::kGo, false);
    // Buffers of another sample size than the set-up, or no set-up at all:
    // the scratch buffers cannot be trusted for them.
    ZALT_HOST_CHECK(session_.Ready() && sampleSize == setup_.symbolicSampleSize, false);
    return true;
}

tresult Vst3Plugin::process(ProcessData* data) {
    ZALT_HOST_CHECK(data, kInvalidArgument);
    const FloatModeGuard floatMode;
    LockGuard guard(Effect().Lock());
    if (data->processContext) std::memcpy(&context_, data->processContext, sizeof context_);
    ApplyParameterChanges(data->inputParameterChanges);
    if (data->numSamples <= 0) {  // a flush: parameter changes only
        ApplyEventsNow();
        return kResultOk;
    }

    const int32 declared = data->symbolicSampleSize;
    if (declared != sample_size::kSample32 && declared != sample_size::kSample64) {
        ApplyEventsNow();
        return kResultOk;
    }
    const bool single = declared == sample_size::kSample32;
    if (!AudioRuns(declared)) {
        ApplyEventsNow();
        WriteSilence(*data, single);
        return kResultOk;
    }
    SessionAudio audio;
    RouteAudio(*data, single, audio);
    session_.Run(audio, static_cast<std::uint32_t>(data->numSamples));
    return kResultOk;
}

}  // namespace zalt::vst3
