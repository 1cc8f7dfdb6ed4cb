// IAudioProcessor: buses, set-up and the processing call, translated into
// the host session's terms.
#include "vst3/vst3_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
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
    session_.DetachChannels();
    const int32 i = numIns > 0 ? ChannelCount(inputs[0]) : 0;
    const int32 o = numOuts > 0 ? ChannelCount(outputs[0]) : 0;
    if (!Effect().SupportsChannels(i, o)) return kResultFalse;
    // A bus whose channel count changes is made anew, with the default name.
    auto rebuild = [](std::vector<vst3::AudioBus>& buses, const char* name, int32 channels) {
        if (!buses.empty() && buses[0].ChannelCount() != channels) buses[0] = vst3::AudioBus({name}, channels);
    };
    try {
        rebuild(audioBuses_.inputs, "Input", i);
        rebuild(audioBuses_.outputs, "Output", o);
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
            if (queue->getPoint(points - 1, &offset, &value) != kResultOk || std::isnan(value)) continue;
            if (id == kHostBypassId) {
                session_.SetHostBypass(value > 0.5);
                shownBypass_.store(value > 0.5, std::memory_order_relaxed);
            } else {
                if (const int index = PresetIndexOf(value); index >= 0) Effect().RecallPreset(index);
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

namespace {

// A host channel in the call's sample size (the two tables share one
// pointer); zeros written there are 0.0 in either size.
void* HostChannel(const AudioBusBuffers& bus, int32 k) { return bus.channelBuffers32[k]; }
void Zero(void* channel, int32 frames, bool single) {
    if (channel) std::memset(channel, 0, static_cast<std::size_t>(frames) * (single ? sizeof(float) : sizeof(double)));
}

}  // namespace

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
            if (j >= ours)
                Zero(HostChannel(bus, k), data.numSamples, single);
            else if (single && bus.channelBuffers32[k])
                audio.out32[j] = bus.channelBuffers32[k];
            else if (!single && bus.channelBuffers64[k])
                audio.out64[j] = bus.channelBuffers64[k];
        }
        first += n;
    }
}

// Nothing can be processed safely: every output buffer the host passed gets zeros.
void Vst3Plugin::WriteSilence(const ProcessData& data, bool single) {
    if (!data.outputs || data.numSamples <= 0) return;
    for (int32 b = 0; b < data.numOutputs; ++b) {
        const AudioBusBuffers& bus = data.outputs[b];
        for (int32 k = 0; bus.channelBuffers32 && k < bus.numChannels; ++k)
            Zero(HostChannel(bus, k), data.numSamples, single);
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
    const int32 declared = data->symbolicSampleSize;
    const bool single = declared == sample_size::kSample32;
    const bool sized = single || declared == sample_size::kSample64;
    // A flush or buffers of no known size: parameter changes only. A call
    // that may not run also gets silence in every buffer.
    if (data->numSamples <= 0 || !sized || !AudioRuns(declared)) {
        session_.ApplyChangesNow();
        if (data->numSamples > 0 && sized) WriteSilence(*data, single);
        return kResultOk;
    }
    SessionAudio audio;
    RouteAudio(*data, single, audio);
    session_.Run(audio, static_cast<std::uint32_t>(data->numSamples));
    return kResultOk;
}

}  // namespace zalt::vst3
