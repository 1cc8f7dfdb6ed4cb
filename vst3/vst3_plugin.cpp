#include "vst3/vst3_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "vst3/abi/constants.h"
#include "vst3/abi/context_menu.h"
#include "vst3/abi/param_changes.h"
#include "vst3/boundary.h"
#include "vst3/vst3_editor_view.h"

namespace zalt {

using namespace vst;

Vst3Plugin::Vst3Plugin(std::unique_ptr<PluginBase> effect) : session_(std::move(effect)), effect_(&session_.Effect()) {
    effect_->SetHostLink(this);
    effect_->SetInputBusName(0, "Main Input");
    effect_->SetOutputBusName(0, "Output");
}

Vst3Plugin::~Vst3Plugin() {
    // A host that drops the object without terminate still gets its references back.
    vst3::ReleaseAndClear(handler2_);
    vst3::ReleaseAndClear(handler_);
    vst3::ReleaseAndClear(hostContext_);
    // The effect and its editor go before the host link they hold: the
    // session is a member and goes after this body, so withdraw the link.
    effect_->SetHostLink(nullptr);
}

Stage Vst3Plugin::LifeStage() const {
    LockGuard guard(effect_->Lock());
    return life_.Current();
}

// ---------------------------------------------------------------- IPluginBase

tresult Vst3Plugin::initialize(FUnknown* context) {
    {
        LockGuard guard(effect_->Lock());
        const Verdict initialization = life_.Enter(LifeCall::kInitialize).verdict;
        ZALT_HOST_CHECK(initialization == Verdict::kGo, kResultFalse);
    }
    if (context) {
        context->addRef();
        hostContext_ = context;
    }
    try {
        BuildBusesAndParams();
    } catch (const std::bad_alloc&) {
        LockGuard guard(effect_->Lock());
        audioBuses_.Clear();
        hostParams_.Clear();
        vst3::ReleaseAndClear(hostContext_);
        life_.Enter(LifeCall::kTerminate);
        return kOutOfMemory;
    }
    effect_->HostInitialised();
    return kResultOk;
}

void Vst3Plugin::BuildBusesAndParams() {
    {
        LockGuard guard(effect_->Lock());
        const int32 m = static_cast<int32>(effect_->Inputs().size());
        if (m >= 1 && m <= 6) {
            vst3::AudioBus in;
            in.name =
                vst3::Widen(effect_->InputBusNames().empty() ? "" : effect_->InputBusNames()[0].c_str()).substr(0, 127);
            in.arrangement = vst3::ArrangementFor(m);
            audioBuses_.inputs.push_back(in);
        }
        vst3::AudioBus out;
        out.name =
            vst3::Widen(effect_->OutputBusNames().empty() ? "" : effect_->OutputBusNames()[0].c_str()).substr(0, 127);
        out.arrangement = vst3::ArrangementFor(static_cast<int32>(effect_->Outputs().size()));
        audioBuses_.outputs.push_back(out);
    }

    if (effect_->PresetCount() > 0)
        hostParams_.Add(vst3::HostParam::Basic(kPresetId, "Preset", "", effect_->PresetCount(), 0.0,
                                               param_flags::kIsProgramChange));
    hostParams_.Add(vst3::HostParam::List(kHostBypassId, "Bypass", "", {"off", "on"},
                                          param_flags::kCanAutomate | param_flags::kIsBypass));
    for (int i = 0; i < effect_->ParamCount(); ++i) {
        const PlugParam& p = *effect_->ParamAt(i);
        const int32 flags = p.automatable ? param_flags::kCanAutomate : 0;
        // The units are fixed when the object is made: a value that has its own name needs no unit.
        const double current = p.Value();
        const bool named = std::isfinite(current) && std::fabs(current) < 2147483647.0 &&
                           p.DisplayTextOf(static_cast<std::int32_t>(current))[0] != '\0';
        const char* units = named ? "" : p.unitLabel;
        if (p.kind == ParamKind::Boolean || p.kind == ParamKind::Enumeration) {
            std::vector<std::string> entries;
            for (std::size_t k = 0; k < p.displayTexts.size(); ++k)
                entries.emplace_back(p.DisplayTextOf(static_cast<std::int32_t>(k)));
            hostParams_.Add(vst3::HostParam::List(static_cast<ParamID>(i), p.name, units, std::move(entries), flags));
        } else {
            hostParams_.Add(vst3::HostParam::Range(static_cast<ParamID>(i), p.name, units, p.min, p.max, p.defaultValue,
                                                   p.displayPrecision, flags));
        }
    }
}

tresult Vst3Plugin::terminate() {
    {
        LockGuard guard(effect_->Lock());
        // A host that terminates an active object gets it deactivated on the way.
        const bool wasActive = IsActive(life_.Current());
        life_.Enter(LifeCall::kTerminate);  // never refused
        if (wasActive) effect_->ActivationChanged(false);
        hostParams_.Clear();
        audioBuses_.Clear();
        // A host that initialises the object again sets it up again before processing.
        setup_ = ProcessSetup{};
        context_ = ProcessContext{};
    }
    vst3::ReleaseAndClear(handler2_);
    vst3::ReleaseAndClear(handler_);
    vst3::ReleaseAndClear(hostContext_);
    return kResultOk;
}

// ---------------------------------------------------------------- IComponent

tresult Vst3Plugin::getControllerClassId(TUID) { return kNotImplemented; }
tresult Vst3Plugin::setIoMode(IoMode) { return kNotImplemented; }
tresult Vst3Plugin::getRoutingInfo(RoutingInfo*, RoutingInfo*) { return kNotImplemented; }

int32 Vst3Plugin::getBusCount(MediaType type, BusDirection dir) {
    if (type != media_type::kAudio) return 0;  // no event buses
    const std::vector<vst3::AudioBus>* list = audioBuses_.Of(dir);
    return list ? static_cast<int32>(list->size()) : 0;
}

tresult Vst3Plugin::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* info) {
    ZALT_HOST_CHECK(info, kInvalidArgument);
    const vst3::AudioBus* bus = type == media_type::kAudio ? audioBuses_.At(dir, index) : nullptr;
    ZALT_HOST_CHECK(bus, kInvalidArgument);
    *info = BusInfo{};
    info->mediaType = media_type::kAudio;
    info->direction = dir;
    info->channelCount = bus->ChannelCount();
    std::size_t i = 0;
    for (; i < bus->name.size() && i + 1 < static_cast<std::size_t>(kString128Length); ++i)
        info->name[i] = bus->name[i];
    info->name[i] = 0;
    info->busType = bus->type;
    info->flags = bus->flags;
    return kResultOk;
}

tresult Vst3Plugin::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    LockGuard guard(effect_->Lock());
    vst3::AudioBus* bus = type == media_type::kAudio ? audioBuses_.At(dir, index) : nullptr;
    if (!bus) return kResultFalse;
    bus->active = state != 0;
    return kResultOk;
}

tresult Vst3Plugin::setActive(TBool state) {
    LockGuard guard(effect_->Lock());
    const Verdict activation = life_.Enter(state ? LifeCall::kActivate : LifeCall::kDeactivate).verdict;
    ZALT_HOST_CHECK(activation != Verdict::kRefuse, kResultFalse);
    if (activation == Verdict::kGo) effect_->ActivationChanged(state != 0);
    return kResultOk;
}

tresult Vst3Plugin::getState(IBStream* stream) {
    ZALT_HOST_CHECK(stream, kInvalidArgument);
    LockGuard guard(effect_->Lock());
    StateChunk frame;
    if (!session_.SaveState(frame)) return kResultFalse;
    // A stream that takes fewer bytes than offered has lost the state: say so.
    int32 written = 0;
    if (stream->write(frame.Data(), frame.Size(), &written) != kResultOk || written != frame.Size())
        return kResultFalse;
    return kResultOk;
}

tresult Vst3Plugin::setState(IBStream* stream) {
    ZALT_HOST_CHECK(stream, kInvalidArgument);
    LockGuard guard(effect_->Lock());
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
    // Without its flag the state still sets the values; the host's bypass stays as it is.
    std::uint8_t* flag = frame.Data() + length;
    const std::uint8_t keep[kStateFlagBytes] = {flag[0], flag[1], flag[2], flag[3]};
    std::fill_n(flag, kStateFlagBytes, 0);
    const bool flagRead = stream->read(flag, kStateFlagBytes, nullptr) == kResultOk;
    if (!flagRead) std::copy_n(keep, kStateFlagBytes, flag);
    session_.LoadState(frame);
    if (flagRead) shownBypass_.store(session_.HostBypassed(), std::memory_order_relaxed);
    return flagRead ? kResultOk : kResultFalse;
}

// ---------------------------------------------------------------- IAudioProcessor

tresult Vst3Plugin::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) {
    ZALT_HOST_CHECK(numIns >= 0 && numOuts >= 0, kInvalidArgument);
    ZALT_HOST_CHECK((numIns == 0 || inputs) && (numOuts == 0 || outputs), kInvalidArgument);
    LockGuard guard(effect_->Lock());
    for (InputChannel& c : effect_->Inputs()) {
        c.connected = false;
        *c.slot = c.scratch.empty() ? nullptr : c.scratch.data();
    }
    for (OutputChannel& c : effect_->Outputs()) {
        c.connected = false;
        *c.slot = c.scratch.empty() ? nullptr : c.scratch.data();
        c.singleDestination = nullptr;
    }
    const int32 i = numIns > 0 ? ChannelCount(inputs[0]) : 0;
    const int32 o = numOuts > 0 ? ChannelCount(outputs[0]) : 0;
    if (!effect_->SupportsChannels(i, o)) return kResultFalse;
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

uint32 Vst3Plugin::getLatencySamples() { return 0; }
uint32 Vst3Plugin::getTailSamples() { return tail::kNoTail; }
tresult Vst3Plugin::setProcessing(TBool state) {
    LockGuard guard(effect_->Lock());
    const Verdict processing = life_.Enter(state ? LifeCall::kStartProcessing : LifeCall::kStopProcessing).verdict;
    ZALT_HOST_CHECK(processing != Verdict::kRefuse, kResultFalse);
    // The answer this call has always had: the effect runs the same whether
    // or not the host announces it, and hosts take kNotImplemented as done.
    return kNotImplemented;
}

tresult Vst3Plugin::setupProcessing(ProcessSetup* setup) {
    ZALT_HOST_CHECK(setup, kInvalidArgument);
    ZALT_HOST_CHECK(
        setup->symbolicSampleSize == sample_size::kSample32 || setup->symbolicSampleSize == sample_size::kSample64,
        kResultFalse);
    ZALT_HOST_CHECK(BlockLengthUsable(setup->maxSamplesPerBlock), kInvalidArgument);
    ZALT_HOST_CHECK(SampleRateUsable(setup->sampleRate), kInvalidArgument);
    const ProcessSetup copy = *setup;
    LockGuard guard(effect_->Lock());
    const Verdict setUp = life_.Enter(LifeCall::kSetup).verdict;
    ZALT_HOST_CHECK(setUp == Verdict::kGo, kResultFalse);
    SetHostBypass(false);
    if (session_.Setup(copy.sampleRate, copy.maxSamplesPerBlock) != HostSession::SetupResult::kOk) {
        life_.MarkSetUp(false);
        return kOutOfMemory;
    }
    setup_ = copy;
    life_.MarkSetUp(true);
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
                const double index = std::trunc(value * effect_->PresetCount());
                if (index >= 0.0 && index < effect_->PresetCount()) effect_->RecallPreset(static_cast<int>(index));
            }
        } else if (id < static_cast<ParamID>(effect_->ParamCount())) {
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
    const int32 ins = std::min(static_cast<int32>(effect_->Inputs().size()), hostInputs);
    for (int32 k = 0; k < ins && k < SessionAudio::kMaxChannels; ++k) {
        if (single)
            audio.in32[k] = in->channelBuffers32[k];
        else
            audio.in64[k] = in->channelBuffers64[k];
    }
    if (!data.outputs) return;
    const int32 ours = std::min(static_cast<int32>(effect_->Outputs().size()), SessionAudio::kMaxChannels);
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
    const Verdict audio = StepFor(life_.Current(), LifeCall::kProcess).verdict;
    ZALT_HOST_CHECK(audio == Verdict::kGo, false);
    // Buffers of another sample size than the set-up, or no set-up at all:
    // the scratch buffers cannot be trusted for them.
    ZALT_HOST_CHECK(life_.SetUp() && effect_->blockSize > 0 && sampleSize == setup_.symbolicSampleSize, false);
    return true;
}

tresult Vst3Plugin::process(ProcessData* data) {
    ZALT_HOST_CHECK(data, kInvalidArgument);
    LockGuard guard(effect_->Lock());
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

// ---------------------------------------------------------------- IEditController

tresult Vst3Plugin::setComponentState(IBStream* state) {
    ZALT_HOST_CHECK(state, kInvalidArgument);
    return kResultOk;
}

int32 Vst3Plugin::getParameterCount() { return hostParams_.Count(); }

tresult Vst3Plugin::getParameterInfo(int32 index, ParameterInfo* info) {
    ZALT_HOST_CHECK(info, kInvalidArgument);
    const vst3::HostParam* p = hostParams_.At(index);
    if (!p) return kResultFalse;
    *info = p->Info();
    return kResultOk;
}

tresult Vst3Plugin::getParamStringByValue(ParamID id, ParamValue v, String128 string) {
    ZALT_HOST_CHECK(string, kInvalidArgument);
    const PlugParam* p =
        id < static_cast<ParamID>(effect_->ParamCount()) ? effect_->ParamAt(static_cast<int>(id)) : nullptr;
    if (!p) return kResultFalse;
    const double plain = p->PlainOf(v);
    vst3::WidenInto128(string, p->ValueText(plain).c_str());
    return kResultOk;
}

tresult Vst3Plugin::getParamValueByString(ParamID id, TChar* string, ParamValue* value) {
    ZALT_HOST_CHECK(string && value, kInvalidArgument);
    const vst3::HostParam* p = hostParams_.Find(id);
    if (!p) return kResultFalse;
    double n = 0.0;
    if (!p->FromText(vst3::ReadText16(string), n)) return kResultFalse;
    *value = n;
    return kResultOk;
}

ParamValue Vst3Plugin::normalizedParamToPlain(ParamID id, ParamValue v) {
    const vst3::HostParam* p = hostParams_.Find(id);
    return p ? p->ToPlain(v) : v;
}

ParamValue Vst3Plugin::plainParamToNormalized(ParamID id, ParamValue plain) {
    const PlugParam* p =
        id < static_cast<ParamID>(effect_->ParamCount()) ? effect_->ParamAt(static_cast<int>(id)) : nullptr;
    return p ? p->ToNormalised(plain) : plain;
}

ParamValue Vst3Plugin::getParamNormalized(ParamID id) {
    if (id == kHostBypassId) return shownBypass_.load(std::memory_order_relaxed) ? 1.0 : 0.0;
    const PlugParam* p =
        id < static_cast<ParamID>(effect_->ParamCount()) ? effect_->ParamAt(static_cast<int>(id)) : nullptr;
    return p ? p->Normalised() : 0.0;
}

tresult Vst3Plugin::setParamNormalized(ParamID id, ParamValue value) {
    // A host sets its bypass on the controller and sends the same change to
    // the processor's queue; until that arrives, the controller answers with
    // what it was told, and the audio keeps following the queue alone.
    if (id == kHostBypassId && hostParams_.Find(id)) {
        if (!std::isnan(value)) shownBypass_.store(value > 0.5, std::memory_order_relaxed);
        return kResultOk;
    }
    PlugParam* p = id < static_cast<ParamID>(effect_->ParamCount()) ? effect_->ParamAt(static_cast<int>(id)) : nullptr;
    if (!p) return kResultFalse;
    p->SetFromNormalised(value);
    return kResultOk;
}

tresult Vst3Plugin::setComponentHandler(IComponentHandler* handler) {
    if (handler == handler_) return kResultOk;
    vst3::ReleaseAndClear(handler2_);
    vst3::ReleaseAndClear(handler_);
    if (handler) {
        handler->addRef();
        handler_ = handler;
        void* h2 = nullptr;
        if (handler->queryInterface(IComponentHandler2::iid, &h2) == kResultOk && h2)
            handler2_ = static_cast<IComponentHandler2*>(h2);
    }
    return kResultOk;
}

IPlugView* Vst3Plugin::createView(FIDString name) {
    if (!name || std::strcmp(name, "editor") != 0) return nullptr;
    return new (std::nothrow) Vst3EditorView(*this);
}

tresult Vst3Plugin::setKnobMode(KnobMode) { return kResultOk; }
tresult Vst3Plugin::openHelp(TBool) { return kResultFalse; }
tresult Vst3Plugin::openAboutBox(TBool) { return kResultFalse; }

// ---------------------------------------------------------------- IUnitInfo

int32 Vst3Plugin::getUnitCount() { return 1; }

tresult Vst3Plugin::getUnitInfo(int32 index, UnitInfo* info) {
    ZALT_HOST_CHECK(info, kInvalidArgument);
    if (index != 0) return kResultFalse;
    *info = UnitInfo{};
    info->id = unit::kRootUnitId;
    info->parentUnitId = unit::kNoParentUnitId;
    vst3::WidenInto(info->name, "Root Unit");
    info->programListId = unit::kNoProgramListId;
    return kResultOk;
}

// The list exists (getProgramListInfo answers it) but is not announced here.
int32 Vst3Plugin::getProgramListCount() { return 0; }

tresult Vst3Plugin::getProgramListInfo(int32 index, ProgramListInfo* info) {
    ZALT_HOST_CHECK(info, kInvalidArgument);
    if (index != 0) return kResultFalse;
    *info = ProgramListInfo{};
    info->id = static_cast<ProgramListID>(kPresetId);
    vst3::WidenInto(info->name, "Factory Presets");
    info->programCount = effect_->PresetCount();
    return kResultOk;
}

tresult Vst3Plugin::getProgramName(ProgramListID listId, int32 programIndex, String128 name) {
    ZALT_HOST_CHECK(name, kInvalidArgument);
    if (listId != static_cast<ProgramListID>(kPresetId)) return kResultFalse;
    const PlugPreset* preset = effect_->PresetAt(programIndex);
    vst3::WidenInto128(name, preset ? preset->name : "");
    return kResultOk;
}

tresult Vst3Plugin::getProgramInfo(ProgramListID, int32, CString, String128) { return kNotImplemented; }
tresult Vst3Plugin::hasProgramPitchNames(ProgramListID, int32) { return kNotImplemented; }
tresult Vst3Plugin::getProgramPitchName(ProgramListID, int32, int16, String128) { return kNotImplemented; }
UnitID Vst3Plugin::getSelectedUnit() { return unit::kRootUnitId; }
tresult Vst3Plugin::selectUnit(UnitID) { return kNotImplemented; }
tresult Vst3Plugin::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID*) { return kNotImplemented; }
tresult Vst3Plugin::setUnitProgramData(int32, int32, IBStream*) { return kNotImplemented; }

// ---------------------------------------------------------------- host link

void Vst3Plugin::BeginEdit(int index) {
    if (handler_ && index >= 0) handler_->beginEdit(static_cast<ParamID>(index));
}

void Vst3Plugin::PerformEdit(int index, double normalised) {
    if (handler_ && index >= 0) handler_->performEdit(static_cast<ParamID>(index), normalised);
}

void Vst3Plugin::EndEdit(int index) {
    if (handler_ && index >= 0) handler_->endEdit(static_cast<ParamID>(index));
}

void Vst3Plugin::ShowParamMenu(int index, int x, int y) {
    if (!handler_ || openViews_.empty() || index < 0) return;
    void* found = nullptr;
    if (handler_->queryInterface(IComponentHandler3::iid, &found) != kResultOk || !found) return;
    auto* handler3 = static_cast<IComponentHandler3*>(found);
    const ParamID id = static_cast<ParamID>(index);
    if (IContextMenu* menu = handler3->createContextMenu(openViews_.front(), &id)) {
        menu->popup(x, y);
        menu->release();
    }
    handler3->release();
}

void Vst3Plugin::RegisterView(IPlugView* view) {
    if (view && std::find(openViews_.begin(), openViews_.end(), view) == openViews_.end()) openViews_.push_back(view);
}

void Vst3Plugin::UnregisterView(IPlugView* view) {
    openViews_.erase(std::remove(openViews_.begin(), openViews_.end(), view), openViews_.end());
}

bool Vst3Plugin::IsRenderingOffline() const { return setup_.processMode == process_mode::kOffline; }

HostTransport Vst3Plugin::TransportInfo() const {
    HostTransport t;
    t.samplePosition = static_cast<double>(context_.projectTimeSamples);
    t.tempo = context_.tempo;
    t.numerator = context_.timeSigNumerator;
    t.denominator = context_.timeSigDenominator;
    t.playing = (context_.state & context_state::kPlaying) != 0;
    return t;
}

bool Vst3Plugin::RequestEditorSize(std::int32_t width, std::int32_t height) {
    if (!effect_->Editor() || openViews_.empty()) return false;
    auto* view = dynamic_cast<Vst3EditorView*>(openViews_.front());
    return view && view->RequestSize(width, height);
}

void Vst3Plugin::LatencyChanging(std::int32_t) {
    if (handler_) handler_->restartComponent(restart_flags::kLatencyChanged);
}

bool Vst3Plugin::HostBypassed() const { return session_.HostBypassed(); }

void Vst3Plugin::SetHostBypass(bool on) { session_.SetHostBypass(on); }

}  // namespace zalt
