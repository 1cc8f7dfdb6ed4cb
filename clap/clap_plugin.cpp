#include "clap/clap_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "clap/boundary.h"
#include "clap/extension_tables.h"

namespace zalt {

namespace {

ClapPlugin* Self(const clap::Plugin* plugin) { return ClapPlugin::From(plugin); }

bool ZALT_CLAP_ABI InitCall(const clap::Plugin* plugin) {
    ClapPlugin* self = Self(plugin);
    return self && self->Init();
}

void ZALT_CLAP_ABI DestroyCall(const clap::Plugin* plugin) {
    if (ClapPlugin* self = Self(plugin)) self->Destroy();
}

bool ZALT_CLAP_ABI ActivateCall(const clap::Plugin* plugin, double rate, std::uint32_t minFrames,
                                std::uint32_t maxFrames) {
    ClapPlugin* self = Self(plugin);
    return self && self->Activate(rate, minFrames, maxFrames);
}

void ZALT_CLAP_ABI DeactivateCall(const clap::Plugin* plugin) {
    if (ClapPlugin* self = Self(plugin)) self->Deactivate();
}

bool ZALT_CLAP_ABI StartProcessingCall(const clap::Plugin* plugin) {
    ClapPlugin* self = Self(plugin);
    return self && self->StartProcessing();
}

void ZALT_CLAP_ABI StopProcessingCall(const clap::Plugin* plugin) {
    if (ClapPlugin* self = Self(plugin)) self->StopProcessing();
}

void ZALT_CLAP_ABI ResetCall(const clap::Plugin* plugin) {
    if (ClapPlugin* self = Self(plugin)) self->Reset();
}

clap::ProcessStatus ZALT_CLAP_ABI ProcessCall(const clap::Plugin* plugin, const clap::Process* process) {
    ClapPlugin* self = Self(plugin);
    return self ? self->Process(process) : clap::process_status::kError;
}

const void* ZALT_CLAP_ABI ExtensionCall(const clap::Plugin* plugin, const char* id) {
    ClapPlugin* self = Self(plugin);
    return self ? self->Extension(id) : nullptr;
}

void ZALT_CLAP_ABI OnMainThreadCall(const clap::Plugin* plugin) { (void)Self(plugin); }

// The host's channel pointer, or null when the buffer has none there.
template <typename T>
T* ChannelOf(T* const* table, std::uint32_t channel) {
    return table ? table[channel] : nullptr;
}

}  // namespace

ClapPlugin::ClapPlugin(const clap::Host* host, const clap::PluginDescriptor* descriptor, std::uint32_t channels,
                       std::unique_ptr<PluginBase> effect)
    : effect_(std::move(effect)),
      channels_(std::min<std::uint32_t>({std::max<std::uint32_t>(channels, 1u),
                                         static_cast<std::uint32_t>(effect_->Inputs().size()),
                                         static_cast<std::uint32_t>(effect_->Outputs().size())})) {
    host_.host = host;
    record_.desc = descriptor;
    record_.pluginData = this;
    record_.init = &InitCall;
    record_.destroy = &DestroyCall;
    record_.activate = &ActivateCall;
    record_.deactivate = &DeactivateCall;
    record_.startProcessing = &StartProcessingCall;
    record_.stopProcessing = &StopProcessingCall;
    record_.reset = &ResetCall;
    record_.process = &ProcessCall;
    record_.getExtension = &ExtensionCall;
    record_.onMainThread = &OnMainThreadCall;

    for (std::size_t j = 0; j < effect_->Inputs().size(); ++j) effect_->Inputs()[j].connected = j < channels_;
    for (std::size_t j = 0; j < effect_->Outputs().size(); ++j) effect_->Outputs()[j].connected = j < channels_;
    effect_->CreateBypassDelay();
    effect_->SetHostLink(this);
}

ClapPlugin::~ClapPlugin() {
    // The effect's editor may still hold this run loop; close it while both exist.
    if (guiCreated_) GuiDestroy();
    effect_->SetHostLink(nullptr);
}

ClapPlugin* ClapPlugin::From(const clap::Plugin* plugin) {
    auto* self = plugin ? static_cast<ClapPlugin*>(plugin->pluginData) : nullptr;
    if (!Require(nullptr, self && self->Record() == plugin, ClapRule::kKnownInstance)) return nullptr;
    return self;
}

bool ClapPlugin::Check(bool holds, ClapRule rule) const {
    return Require(initialised_ ? &host_ : nullptr, holds, rule);
}

bool ClapPlugin::Init() {
    if (!Check(!initialised_, ClapRule::kNotInitialised)) return false;
    host_.Query();
    initialised_ = true;
    ExpectMainThread(host_);
    effect_->HostInitialised();
    return true;
}

void ClapPlugin::Destroy() {
    ExpectMainThread(host_);
    // A host that destroys an active plug-in broke the order; the memory is freed all the same.
    if (!Check(!IsActive(), ClapRule::kInactive)) {
        processing_.store(false, std::memory_order_release);
        Deactivate();
    }
    delete this;
}

bool ClapPlugin::Activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) {
    if (!Check(initialised_, ClapRule::kInitialised) || !Check(!IsActive(), ClapRule::kInactive)) return false;
    ExpectMainThread(host_);
    // The scratch buffers are sized from the largest block and every
    // coefficient from the rate (core/processing_limits.h).
    const bool usable = sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate && maxFrames >= 1 &&
                        maxFrames <= static_cast<std::uint32_t>(kMaxBlockSize) && minFrames <= maxFrames;
    if (!Check(usable, ClapRule::kSetupRange)) return false;
    PluginBase& fx = *effect_;
    {
        LockGuard guard(fx.Lock());
        fx.sampleRate = sampleRate;
        try {
            fx.ChangeBlockSize(static_cast<std::int32_t>(maxFrames));
        } catch (const std::bad_alloc&) {
            fx.ChangeBlockSize(0);
            return false;
        }
        maxFrames_ = maxFrames;
    }
    fx.ResetState();
    fx.ActivationChanged(true);
    active_.store(true, std::memory_order_release);
    return true;
}

void ClapPlugin::Deactivate() {
    if (!Check(IsActive(), ClapRule::kActive)) return;
    ExpectMainThread(host_);
    effect_->ActivationChanged(false);
    processing_.store(false, std::memory_order_release);
    active_.store(false, std::memory_order_release);
}

bool ClapPlugin::StartProcessing() {
    if (!Check(IsActive(), ClapRule::kActive)) return false;
    if (!Check(!processing_.load(std::memory_order_acquire), ClapRule::kNotProcessing)) return false;
    ExpectAudioThread(host_);
    processing_.store(true, std::memory_order_release);
    return true;
}

void ClapPlugin::StopProcessing() {
    if (!Check(IsActive(), ClapRule::kActive)) return;
    if (!Check(processing_.load(std::memory_order_acquire), ClapRule::kProcessing)) return;
    ExpectAudioThread(host_);
    processing_.store(false, std::memory_order_release);
}

void ClapPlugin::Reset() {
    if (!Check(IsActive(), ClapRule::kActive)) return;
    ExpectAudioThread(host_);
    effect_->ResetState();
}

const void* ClapPlugin::Extension(const char* id) const {
    if (!Check(id != nullptr, ClapRule::kArgument)) return nullptr;
    struct Entry {
        const char* id;
        const void* table;
    };
    static const Entry kEntries[] = {
        {clap::ext::kAudioPorts, &clap_tables::kAudioPorts},
        {clap::ext::kParams, &clap_tables::kParams},
        {clap::ext::kState, &clap_tables::kState},
        {clap::ext::kLatency, &clap_tables::kLatency},
        {clap::ext::kTail, &clap_tables::kTail},
        {clap::ext::kRender, &clap_tables::kRender},
        {clap::ext::kGui, &clap_tables::kGui},
        {clap::ext::kTimerSupport, &clap_tables::kTimerSupport},
#if !defined(_WIN32)
        {clap::ext::kPosixFdSupport, &clap_tables::kPosixFdSupport},
#endif
    };
    for (const Entry& e : kEntries)
        if (std::strcmp(e.id, id) == 0) return e.table;
    return nullptr;
}

// ---------------------------------------------------------------- processing

clap::ProcessStatus ClapPlugin::Process(const clap::Process* process) {
    if (!Check(process != nullptr, ClapRule::kArgument)) return clap::process_status::kError;
    // Before activate the scratch buffers may not exist: nothing is written.
    if (!Check(IsActive(), ClapRule::kActive)) return clap::process_status::kError;
    if (!Check(processing_.load(std::memory_order_acquire), ClapRule::kProcessing)) return clap::process_status::kError;
    ExpectAudioThread(host_);
    const std::uint32_t frames = process->framesCount;
    const clap::AudioBuffer* out = process->audioOutputsCount > 0 ? process->audioOutputs : nullptr;
    if (frames > 0 && !Check(out && out->channelCount > 0 && (out->data32 || out->data64), ClapRule::kAudioBuffers))
        return clap::process_status::kError;

    PluginBase& fx = *effect_;
    LockGuard guard(fx.Lock());
    if (process->transport) KeepTransport(*process->transport);
    TakeEvents(process->inEvents);
    if (frames == 0) {
        // Only parameter changes: applied now, as a flush would.
        events_.Prepare(0);
        for (int i = 0; i < events_.Count(); ++i) ApplyParamEvent(fx, events_[i]);
    } else {
        // Each change takes effect at its own sample: the block runs in pieces
        // between the change points, and in parts of the set-up's largest
        // block, which the scratch holds.
        ProcessInPieces(fx, events_, static_cast<std::int32_t>(frames), [&](std::int32_t offset, std::int32_t n) {
            for (std::int32_t done = 0; done < n;) {
                const std::int32_t part = std::min(n - done, static_cast<std::int32_t>(maxFrames_));
                ProcessPiece(*process, static_cast<std::uint32_t>(offset + done), static_cast<std::uint32_t>(part));
                done += part;
            }
        });
    }
    PushQueuedEdits(process->outEvents);
    return clap::process_status::kContinue;
}

void ClapPlugin::ProcessPiece(const clap::Process& process, std::uint32_t offset, std::uint32_t frames) {
    PluginBase& fx = *effect_;
    const clap::AudioBuffer& out = process.audioOutputs[0];
    const clap::AudioBuffer* in =
        process.audioInputsCount > 0 && process.audioInputs ? &process.audioInputs[0] : nullptr;
    const bool inDouble = in && in->data64 && !in->data32;
    const bool outDouble = out.data64 && !out.data32;
    const std::uint32_t inChannels = in && (in->data32 || in->data64) ? in->channelCount : 0;
    // Stereo only for the stereo plug-in with two channels on both sides;
    // otherwise the effect runs mono on the first channel and any further
    // host output channel gets silence, whatever the ports announced.
    const std::uint32_t used = channels_ >= 2 && inChannels >= 2 && out.channelCount >= 2 ? 2u : 1u;
    const auto n = static_cast<std::int32_t>(frames);

    for (std::size_t j = 0; j < fx.Inputs().size(); ++j) {
        InputChannel& c = fx.Inputs()[j];
        const auto k = static_cast<std::uint32_t>(j);
        void* source = nullptr;
        if (k < used && k < inChannels)
            source =
                inDouble ? static_cast<void*>(ChannelOf(in->data64, k)) : static_cast<void*>(ChannelOf(in->data32, k));
        c.connected = k < used;
        if (!source) {
            std::fill_n(c.scratch.begin(), n, 0.0);
            *c.slot = c.scratch.data();
        } else if (inDouble) {
            *c.slot = static_cast<double*>(source) + offset;
        } else {
            float* from = static_cast<float*>(source) + offset;
            fx.LoadInputsFromSingle(static_cast<int>(j), 1, &from, n);
        }
    }
    for (std::size_t j = 0; j < fx.Outputs().size(); ++j) {
        OutputChannel& c = fx.Outputs()[j];
        const auto k = static_cast<std::uint32_t>(j);
        c.connected = false;
        c.singleDestination = nullptr;
        *c.slot = c.scratch.data();
        if (k >= used || k >= out.channelCount) continue;
        if (outDouble) {
            if (double* dst = ChannelOf(out.data64, k)) {
                c.connected = true;
                *c.slot = dst + offset;
            }
        } else if (float* dst = ChannelOf(out.data32, k)) {
            c.connected = true;
            c.singleDestination = dst + offset;
        }
    }
    for (std::uint32_t k = used; k < out.channelCount; ++k) {
        if (outDouble) {
            if (double* dst = ChannelOf(out.data64, k)) std::fill_n(dst + offset, n, 0.0);
        } else if (float* dst = ChannelOf(out.data32, k)) {
            std::fill_n(dst + offset, n, 0.0f);
        }
    }
    if (fx.hostBypass.load(std::memory_order_relaxed))
        fx.RunBypassed(n);
    else
        fx.RunEffect(n);
}

void ClapPlugin::TakeEvents(const clap::InputEvents* in) {
    events_.Clear();
    const std::uint32_t count = in && in->size && in->get ? in->size(in) : 0;
    for (std::uint32_t i = 0; i < count; ++i) TakeEvent(in->get(in, i));
}

void ClapPlugin::TakeEvent(const clap::EventHeader* event) {
    if (!event) return;
    clap::EventHeader header;
    std::memcpy(&header, event, sizeof header);
    if (header.spaceId != clap::kCoreEventSpaceId) return;
    // Events may sit at 4-byte boundaries in the host's list: copied out, never read in place.
    if (header.type == clap::event_type::kParamValue) {
        if (!Check(header.size >= sizeof(clap::EventParamValue), ClapRule::kEventSize)) return;
        clap::EventParamValue e;
        std::memcpy(&e, event, sizeof e);
        TakeParamValue(header.time, e.paramId, e.value);
    } else if (header.type == clap::event_type::kTransport) {
        if (!Check(header.size >= sizeof(clap::EventTransport), ClapRule::kEventSize)) return;
        clap::EventTransport e;
        std::memcpy(&e, event, sizeof e);
        KeepTransport(e);
    }
}

void ClapPlugin::TakeParamValue(std::uint32_t time, clap::Id id, double plain) {
    if (!std::isfinite(plain)) return;
    PluginBase& fx = *effect_;
    if (id == kHostBypassId) {
        fx.hostBypass.store(plain >= 0.5, std::memory_order_relaxed);
        return;
    }
    if (!Check(id < static_cast<clap::Id>(fx.ParamCount()), ClapRule::kKnownParam)) return;
    const int index = static_cast<int>(id);
    const std::int32_t offset = static_cast<std::int32_t>(std::min<std::uint32_t>(time, 0x7FFFFFFF));
    const PlugParam& p = *fx.ParamAt(index);
    // A stepped value goes to its nearest step through the parameter's own
    // mapping; a continuous one is taken as given.
    if (p.kind == ParamKind::Continuous)
        events_.Add(offset, index, plain, false);
    else
        events_.Add(offset, index, p.ToNormalised(plain), true);
}

void ClapPlugin::KeepTransport(const clap::EventTransport& t) {
    if (t.flags & clap::transport_flags::kHasTempo) tempo_.store(t.tempo, std::memory_order_relaxed);
    if (t.flags & clap::transport_flags::kHasSecondsTimeline)
        songSeconds_.store(static_cast<double>(t.songPosSeconds) / static_cast<double>(clap::kSecTimeFactor),
                           std::memory_order_relaxed);
    if (t.flags & clap::transport_flags::kHasTimeSignature) {
        tsigNum_.store(t.tsigNum, std::memory_order_relaxed);
        tsigDenom_.store(t.tsigDenom, std::memory_order_relaxed);
    }
    playing_.store((t.flags & clap::transport_flags::kIsPlaying) != 0, std::memory_order_relaxed);
}

void ClapPlugin::PushQueuedEdits(const clap::OutputEvents* out) {
    if (!out || !out->tryPush) return;
    QueuedEdit edit;
    while (edits_.Peek(edit)) {
        bool pushed = false;
        if (edit.kind == QueuedEdit::Kind::kValue) {
            clap::EventParamValue e{};
            e.header = {sizeof e, 0, clap::kCoreEventSpaceId, clap::event_type::kParamValue, 0};
            e.paramId = edit.paramId;
            e.noteId = -1;
            e.portIndex = e.channel = e.key = -1;
            e.value = edit.plain;
            pushed = out->tryPush(out, &e.header);
        } else {
            clap::EventParamGesture e{};
            const std::uint16_t type = edit.kind == QueuedEdit::Kind::kBegin ? clap::event_type::kParamGestureBegin
                                                                             : clap::event_type::kParamGestureEnd;
            e.header = {sizeof e, 0, clap::kCoreEventSpaceId, type, 0};
            e.paramId = edit.paramId;
            pushed = out->tryPush(out, &e.header);
        }
        // A host queue that is full takes the rest at the next call.
        if (!pushed) return;
        edits_.Pop();
    }
}

// ---------------------------------------------------------------- HostLink

void ClapPlugin::BeginEdit(int index) {
    if (index < 0) return;
    edits_.Push({QueuedEdit::Kind::kBegin, static_cast<std::uint32_t>(index), 0.0});
}

void ClapPlugin::PerformEdit(int index, double normalised) {
    (void)normalised;
    const PlugParam* p = effect_->ParamAt(index);
    if (!p) return;
    // The effect holds the edited value already; the host is told it in plain units.
    edits_.Push({QueuedEdit::Kind::kValue, static_cast<std::uint32_t>(index), p->Value()});
    if (host_.params && host_.params->requestFlush) host_.params->requestFlush(host_.host);
}

void ClapPlugin::EndEdit(int index) {
    if (index < 0) return;
    edits_.Push({QueuedEdit::Kind::kEnd, static_cast<std::uint32_t>(index), 0.0});
    if (host_.params && host_.params->requestFlush) host_.params->requestFlush(host_.host);
}

bool ClapPlugin::RequestEditorSize(std::int32_t width, std::int32_t height) {
    if (!guiCreated_ || width <= 0 || height <= 0 || !host_.gui || !host_.gui->requestResize) return false;
    return host_.gui->requestResize(host_.host, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

HostTransport ClapPlugin::TransportInfo() const {
    HostTransport t;
    t.tempo = tempo_.load(std::memory_order_relaxed);
    t.samplePosition = songSeconds_.load(std::memory_order_relaxed) * effect_->sampleRate;
    t.numerator = tsigNum_.load(std::memory_order_relaxed);
    t.denominator = tsigDenom_.load(std::memory_order_relaxed);
    t.playing = playing_.load(std::memory_order_relaxed);
    return t;
}

}  // namespace zalt
