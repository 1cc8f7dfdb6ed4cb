/*
 * Wraps an owned, format-neutral effect, held through a HostSession, as one CLAP plug-in instance.
 * The constructor fills the abi::Plugin record with Entry thunks, which find this object again
 * through From and then call the member methods. Life-cycle calls pass Allows, which asks the
 * shared life-cycle table and names the broken rule through Refusal; then Enter moves the
 * session's stage. Process takes the session's lock and folds the block's transport and parameter
 * events into the session. It then routes the host's buffers, runs the block and pushes the
 * editor's queued edits into the host's output list. The editor's edits arrive through the
 * HostLink methods and wait in edits_ until such a push.
 */
#include "clap/clap_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "clap/boundary.h"
#include "clap/extension_tables.h"
#include "core/float_mode.h"

namespace zalt::clap {

namespace {

// Only validates the record, so a foreign one is recorded; no work is done on the main thread
// here.
void ZALT_CLAP_ABI OnMainThreadCall(const abi::Plugin* plugin) { (void)ClapPlugin::From(plugin); }

// The host's channel pointer, or null when the buffer has none there.
template <typename T>
T* ChannelOf(T* const* table, std::uint32_t channel) {
    // A null table, as in a buffer given only in the other precision, yields null instead of being
    // indexed.
    return table ? table[channel] : nullptr;
}

}  // namespace

// channels_ is the smallest of three values: the asked count raised to at least one, the effect's
// input count and its output count. For example, 2 asked with an effect of one input and two
// outputs gives 1. Effect() is usable here because session_ is declared, and so built, before
// channels_ and editor_.
ClapPlugin::ClapPlugin(const abi::Host* host, const abi::PluginDescriptor* descriptor, std::uint32_t channels,
                       std::unique_ptr<PluginBase> effect)
    : session_(std::move(effect)),
      channels_(std::min<std::uint32_t>({std::max<std::uint32_t>(channels, 1u),
                                         static_cast<std::uint32_t>(Effect().Inputs().size()),
                                         static_cast<std::uint32_t>(Effect().Outputs().size())})),
      editor_(Effect(), Effect().Editor(), this) {
    // The host pointer is only stored here; its extensions are looked up at init.
    host_.host = host;
    record_.desc = descriptor;
    // pluginData leads From back to this object, and From also matches the record's address.
    record_.pluginData = this;
    record_.init = &Entry<&ClapPlugin::Init>::Call;
    record_.destroy = &Entry<&ClapPlugin::Destroy>::Call;
    record_.activate = &Entry<&ClapPlugin::Activate>::Call;
    record_.deactivate = &Entry<&ClapPlugin::Deactivate>::Call;
    record_.startProcessing = &Entry<&ClapPlugin::StartProcessing>::Call;
    record_.stopProcessing = &Entry<&ClapPlugin::StopProcessing>::Call;
    record_.reset = &Entry<&ClapPlugin::Reset>::Call;
    // Only process names its refusal value; the other entries answer false, null or nothing for a
    // foreign record.
    record_.process = &Entry<&ClapPlugin::Process, abi::process_status::kError>::Call;
    record_.getExtension = &Entry<&ClapPlugin::Extension>::Call;
    record_.onMainThread = &OnMainThreadCall;

    session_.UseChannels(channels_);
    Effect().SetHostLink(this);
}

ClapPlugin::~ClapPlugin() {
    // The effect's editor may still hold this run loop; close it while both exist.
    if (guiCreated_) GuiDestroy();
    // Unlinked last, so the effect stops calling into this object before it is freed.
    Effect().SetHostLink(nullptr);
}

ClapPlugin* ClapPlugin::From(const abi::Plugin* plugin) {
    // A null record or null pluginData gives null; so does a pluginData whose instance owns a
    // different record.
    auto* self = plugin ? static_cast<ClapPlugin*>(plugin->pluginData) : nullptr;
    // No host is passed, since the instance, and so its host, is not yet known.
    if (!Require(nullptr, self && self->Record() == plugin, ClapRule::kKnownInstance)) return nullptr;
    return self;
}

bool ClapPlugin::Check(bool holds, const char* rule, const char* file, int line) const {
    // The host reaches Require only after init, because before it the host must not be called. In
    // the created stage a broken rule is therefore recorded but never logged.
    return Require(LifeStage() != Stage::kCreated ? &host_ : nullptr, holds, rule, file, line);
}

// CLAP's calls on the shared life-cycle table: init is initialize, activate
// is set-up and activation in one, destroy is terminate. A call the table
// finds already done is an error in CLAP and refused like one out of order.
const char* ClapPlugin::Refusal(LifeCall call) const {
    const Stage stage = LifeStage();
    switch (call) {
        case LifeCall::kInitialize:
            return ClapRule::kNotInitialised;
        case LifeCall::kActivate:
            // For example, activate in the created stage names the missing init, while activate on
            // an already active plug-in names the need to deactivate.
            return stage == Stage::kCreated ? ClapRule::kInitialised : ClapRule::kInactive;
        case LifeCall::kStartProcessing:
            // Start on an active plug-in can only be refused because processing already started.
            return IsActive() ? ClapRule::kNotProcessing : ClapRule::kActive;
        case LifeCall::kStopProcessing:
        case LifeCall::kProcess:
            return IsActive() ? ClapRule::kProcessing : ClapRule::kActive;
        default:
            return ClapRule::kActive;
    }
}

bool ClapPlugin::Allows(LifeCall call, const char* file, int line) const {
    const Verdict verdict = StepFor(LifeStage(), call).verdict;
    // Audio runs between start and stop only, not merely while active.
    const bool go = verdict == Verdict::kGo && (call != LifeCall::kProcess || LifeStage() == Stage::kProcessing);
    // Even a table verdict of go refuses process outside the processing stage, naming the rule
    // Refusal picks for the current stage.
    return Check(go, Refusal(call), file, line);
}

bool ClapPlugin::Init() {
    if (!Allows(LifeCall::kInitialize)) return false;
    // Runs only once the table allowed init, so a second init never queries again.
    host_.Query();
    session_.Enter(LifeCall::kInitialize);
    // Placed after Query, where the host's extensions are looked up.
    ExpectMainThread(host_);
    // The effect hears of init only after the stage has moved.
    Effect().HostInitialised();
    return true;
}

void ClapPlugin::Destroy() {
    ExpectMainThread(host_);
    // A host that destroys an active plug-in broke the order; the memory is freed all the same.
    if (!Check(!IsActive(), ClapRule::kInactive)) Deactivate();
    session_.Enter(LifeCall::kTerminate);
    // Nothing of this object may be touched after this; the Entry thunk returns at once.
    delete this;
}

bool ClapPlugin::Activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) {
    if (!Allows(LifeCall::kActivate)) return false;
    ExpectMainThread(host_);
    // minFrames is only checked against maxFrames; the session is set up with maxFrames as its
    // block length.
    const bool usable = BlockLengthUsable(maxFrames) && minFrames <= maxFrames;
    const HostSession::SetupResult setUp =
        usable ? session_.Setup(sampleRate, static_cast<std::int32_t>(maxFrames)) : HostSession::SetupResult::kRefused;
    if (!Check(setUp != HostSession::SetupResult::kRefused, ClapRule::kSetupRange)) return false;
    // A result other than kRefused or kOk fails activation without recording a rule.
    if (setUp != HostSession::SetupResult::kOk) return false;
    // The stage moves only after a successful setup, so a failed activate leaves the plug-in
    // inactive.
    session_.Enter(LifeCall::kActivate);
    return true;
}

void ClapPlugin::Deactivate() {
    // Deactivate skips the life-cycle table: it only refuses, and records, a call on an inactive
    // plug-in.
    if (!Check(IsActive(), ClapRule::kActive)) return;
    ExpectMainThread(host_);
    session_.Enter(LifeCall::kDeactivate);
}

bool ClapPlugin::StartProcessing() {
    if (!Allows(LifeCall::kStartProcessing)) return false;
    ExpectAudioThread(host_);
    session_.Enter(LifeCall::kStartProcessing);
    return true;
}

void ClapPlugin::StopProcessing() {
    if (!Allows(LifeCall::kStopProcessing)) return;
    ExpectAudioThread(host_);
    session_.Enter(LifeCall::kStopProcessing);
}

void ClapPlugin::Reset() {
    // Reset needs only an active plug-in, processing or not.
    if (!Check(IsActive(), ClapRule::kActive)) return;
    ExpectAudioThread(host_);
    session_.Restart();
}

const void* ClapPlugin::Extension(const char* id) const {
    if (!Check(id != nullptr, ClapRule::kArgument)) return nullptr;
    struct Entry {
        const char* id;
        const void* table;
    };
    // Built on first use and searched by a linear strcmp of the id. Both context-menu ids give the
    // same table, and posix-fd support is left out on Windows.
    static const Entry kEntries[] = {
        {abi::ext::kAudioPorts, &tables::kAudioPorts},
        {abi::ext::kParams, &tables::kParams},
        {abi::ext::kState, &tables::kState},
        {abi::ext::kLatency, &tables::kLatency},
        {abi::ext::kTail, &tables::kTail},
        {abi::ext::kRender, &tables::kRender},
        {abi::ext::kGui, &tables::kGui},
        {abi::ext::kTimerSupport, &tables::kTimerSupport},
        {abi::ext::kContextMenu, &tables::kContextMenu},
        {abi::ext::kContextMenuDraft, &tables::kContextMenu},
#if !defined(_WIN32)
        {abi::ext::kPosixFdSupport, &tables::kPosixFdSupport},
#endif
    };
    for (const Entry& e : kEntries)
        if (std::strcmp(e.id, id) == 0) return e.table;
    return nullptr;
}

// ---------------------------------------------------------------- processing

abi::ProcessStatus ClapPlugin::Process(const abi::Process* process) {
    if (!Check(process != nullptr, ClapRule::kArgument)) return abi::process_status::kError;
    // Before activate the scratch buffers may not exist: nothing is written.
    if (!Allows(LifeCall::kProcess)) return abi::process_status::kError;
    ExpectAudioThread(host_);
    const std::uint32_t frames = process->framesCount;
    // Only the first output buffer is ever used.
    const abi::AudioBuffer* out = process->audioOutputsCount > 0 ? process->audioOutputs : nullptr;
    // A zero-frame call needs no buffer. Otherwise the first output needs a channel and 32- or
    // 64-bit data, so a host giving 64 frames and no outputs gets kError.
    if (frames > 0 && !Check(out && out->channelCount > 0 && (out->data32 || out->data64), ClapRule::kAudioBuffers))
        return abi::process_status::kError;

    const FloatModeGuard floatMode;
    // The lock is held across event intake, the audio run and the output push.
    LockGuard guard(session_.Lock());
    // The block's transport is kept before the event list, so a transport event inside the list
    // overrides it.
    if (process->transport) KeepTransport(*process->transport);
    TakeEvents(process->inEvents);
    if (frames == 0) {
        // Only parameter changes: applied now, as a flush would.
        session_.ApplyChangesNow();
    } else {
        SessionAudio audio;
        RouteAudio(*process, audio);
        session_.Run(audio, frames);
    }
    // Edits are pushed on zero-frame calls too.
    PushQueuedEdits(process->outEvents);
    return abi::process_status::kContinue;
}

void ClapPlugin::RouteAudio(const abi::Process& process, SessionAudio& audio) const {
    // Safe to index because Process already checked this output.
    const abi::AudioBuffer& out = process.audioOutputs[0];
    const abi::AudioBuffer* in =
        process.audioInputsCount > 0 && process.audioInputs ? &process.audioInputs[0] : nullptr;
    // Double precision is used only when 64-bit data comes without 32-bit data; with both present,
    // the 32-bit channels are used.
    const bool inDouble = in && in->data64 && !in->data32;
    const bool outDouble = out.data64 && !out.data32;
    // An input with neither data pointer counts as zero channels, so the effect gets no input
    // pointer there.
    const std::uint32_t inChannels = in && (in->data32 || in->data64) ? in->channelCount : 0;
    // Stereo only for the stereo plug-in with two channels on both sides;
    // otherwise the effect runs mono on the first channel and any further
    // host output channel gets silence, whatever the ports announced.
    const std::uint32_t used = channels_ >= 2 && inChannels >= 2 && out.channelCount >= 2 ? 2u : 1u;
    for (std::uint32_t k = 0; k < used; ++k) {
        audio.inUsed[k] = true;
        if (k < inChannels) {
            if (inDouble)
                audio.in64[k] = ChannelOf(in->data64, k);
            else
                audio.in32[k] = ChannelOf(in->data32, k);
        }
        if (k < out.channelCount) {
            if (outDouble)
                audio.out64[k] = ChannelOf(out.data64, k);
            else
                audio.out32[k] = ChannelOf(out.data32, k);
        }
    }
    const std::size_t sampleBytes = outDouble ? sizeof(double) : sizeof(float);
    // Silence covers framesCount samples in the output's precision, so 256 float frames clear 1024
    // bytes; channels without a pointer are skipped.
    for (std::uint32_t k = used; k < out.channelCount; ++k)
        if (void* dst = outDouble ? static_cast<void*>(ChannelOf(out.data64, k)) : ChannelOf(out.data32, k))
            std::memset(dst, 0, process.framesCount * sampleBytes);
}

void ClapPlugin::TakeEvents(const abi::InputEvents* in) {
    // The previous block's changes are cleared first, so they are never applied again.
    session_.ClearChanges();
    // A null list, or one missing size or get, counts as empty.
    const std::uint32_t count = in && in->size && in->get ? in->size(in) : 0;
    for (std::uint32_t i = 0; i < count; ++i) TakeEvent(in->get(in, i));
}

void ClapPlugin::TakeEvent(const abi::EventHeader* event) {
    if (!event) return;
    abi::EventHeader header;
    // Only the header is copied at first; the full event is copied only once its declared size
    // covers the type.
    std::memcpy(&header, event, sizeof header);
    // Events outside the core space are ignored without a refusal.
    if (header.spaceId != abi::kCoreEventSpaceId) return;
    // Events may sit at 4-byte boundaries in the host's list: copied out, never read in place.
    if (header.type == abi::event_type::kParamValue) {
        if (!Check(header.size >= sizeof(abi::EventParamValue), ClapRule::kEventSize)) return;
        abi::EventParamValue e;
        std::memcpy(&e, event, sizeof e);
        TakeParamValue(header.time, e.paramId, e.value);
    } else if (header.type == abi::event_type::kTransport) {
        if (!Check(header.size >= sizeof(abi::EventTransport), ClapRule::kEventSize)) return;
        abi::EventTransport e;
        std::memcpy(&e, event, sizeof e);
        KeepTransport(e);
    }
}

void ClapPlugin::TakeParamValue(std::uint32_t time, abi::Id id, double plain) {
    // NaN and infinite values are dropped before any use.
    if (!std::isfinite(plain)) return;
    if (id == kHostBypassId) {
        // Bypass turns on at 0.5 and above, so 0.49 leaves it off. It applies to the whole block,
        // not from the event's sample.
        session_.SetHostBypass(plain >= 0.5);
        return;
    }
    // Ids past the effect's parameter count are refused; the bypass id was handled above.
    if (!Check(id < static_cast<abi::Id>(Effect().ParamCount()), ClapRule::kKnownParam)) return;
    // Sample times are clamped to INT32_MAX, so 0xFFFFFFFF becomes 2147483647 rather than a
    // negative offset.
    const auto offset = static_cast<std::int32_t>(std::min<std::uint32_t>(time, 0x7FFFFFFF));
    session_.TakeValue(offset, static_cast<int>(id), plain, ValueScale::kPlain);
}

// What the event leaves out keeps its last value; the position is in the
// samples of the rate the block runs at.
void ClapPlugin::KeepTransport(const abi::EventTransport& t) {
    HostTransport kept = transport_.Load();
    if (t.flags & abi::transport_flags::kHasTempo) kept.tempo = t.tempo;
    // Fixed-point song seconds become samples at the effect's rate, so 2.5 s at 48000 Hz gives
    // 120000.
    if (t.flags & abi::transport_flags::kHasSecondsTimeline)
        kept.samplePosition =
            static_cast<double>(t.songPosSeconds) / static_cast<double>(abi::kSecTimeFactor) * Effect().sampleRate;
    if (t.flags & abi::transport_flags::kHasTimeSignature) {
        kept.numerator = t.tsigNum;
        kept.denominator = t.tsigDenom;
    }
    // The playing state is always taken from the event, whether its flag is set or clear.
    kept.playing = (t.flags & abi::transport_flags::kIsPlaying) != 0;
    transport_.Store(kept);
}

void ClapPlugin::PushQueuedEdits(const abi::OutputEvents* out) {
    if (!out || !out->tryPush) return;
    QueuedEdit edit;
    // Peek before Pop: an edit leaves the queue only after the host has taken it, so nothing is
    // lost and the order is kept.
    while (edits_.Peek(edit)) {
        bool pushed = false;
        if (edit.kind == QueuedEdit::Kind::kValue) {
            abi::EventParamValue e{};
            // Sized to the event and placed at sample 0, since the editor's edits carry no sample
            // position.
            e.header = {sizeof e, 0, abi::kCoreEventSpaceId, abi::event_type::kParamValue, 0};
            e.paramId = edit.paramId;
            // -1 on note, port, channel and key ties the value to none of them.
            e.noteId = -1;
            e.portIndex = e.channel = e.key = -1;
            e.value = edit.plain;
            pushed = out->tryPush(out, &e.header);
        } else {
            abi::EventParamGesture e{};
            const std::uint16_t type = edit.kind == QueuedEdit::Kind::kBegin ? abi::event_type::kParamGestureBegin
                                                                             : abi::event_type::kParamGestureEnd;
            e.header = {sizeof e, 0, abi::kCoreEventSpaceId, type, 0};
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
    // Negative indices are dropped; a begin alone does not ask the host for a flush.
    if (index < 0) return;
    edits_.Push({QueuedEdit::Kind::kBegin, static_cast<std::uint32_t>(index), 0.0});
}

void ClapPlugin::PerformEdit(int index, double normalised) {
    (void)normalised;
    // An unknown index yields no parameter and queues nothing.
    const PlugParam* p = Effect().ParamAt(index);
    if (!p) return;
    // The effect holds the edited value already; the host is told it in plain units.
    edits_.Push({QueuedEdit::Kind::kValue, static_cast<std::uint32_t>(index), p->Value()});
    // The flush request lets a host that is not processing collect the edit.
    if (host_.params && host_.params->requestFlush) host_.params->requestFlush(host_.host);
}

void ClapPlugin::EndEdit(int index) {
    if (index < 0) return;
    edits_.Push({QueuedEdit::Kind::kEnd, static_cast<std::uint32_t>(index), 0.0});
    if (host_.params && host_.params->requestFlush) host_.params->requestFlush(host_.host);
}

bool ClapPlugin::RequestEditorSize(std::int32_t width, std::int32_t height) {
    // Refused while no gui exists, for a non-positive size, or when the host lacks the resize
    // call; otherwise the host's own answer is returned.
    if (!guiCreated_ || width <= 0 || height <= 0 || !host_.gui || !host_.gui->requestResize) return false;
    return host_.gui->requestResize(host_.host, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

}  // namespace zalt::clap
