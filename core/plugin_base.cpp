/*
 * Implements the effect base that format wrappers drive. It owns the parameters, presets, channel
 * tables and editor, and saves and restores parameter state under the processing lock. It passes
 * edits and requests on to the host through hostLink_ whenever one is set. Audio moves from host
 * buffers into per-channel scratch, through the pointer tables into ProcessBlock or the bypass
 * path, and back out to single-precision destinations. State is a list of doubles for the first
 * stateListCount_ parameters; when later parameters exist, a block of id/value records follows,
 * and it is checked before any value changes.
 */
#include "core/plugin_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/state_block.h"

namespace zalt {

PluginBase::PluginBase(int paramCount, const char* channelText, int presetCount, const Identity& identity,
                       std::int32_t latencySamples, std::int32_t bindingKind, bool instrument)
    : isInstrument(instrument),
      latency(latencySamples),
      uniqueId_(identity.uniqueId),
      makerId_(identity.makerId),
      version_(identity.version),
      bindingKind_(bindingKind) {
    for (int i = 0; i < paramCount; ++i) {
        params_.push_back(std::make_unique<PlugParam>());
        // Every parameter raises the one shared counter on each SetValue, whether the change comes
        // from the host, the editor or restored state.
        params_.back()->CountChangesIn(&valueChanges_);
    }
    // By default every parameter goes into the plain list; SetStateListCount can shorten the list
    // so that later parameters travel in the block.
    stateListCount_ = ParamCount();
    for (int i = 0; i < presetCount; ++i) {
        auto preset = std::make_unique<PlugPreset>();
        std::snprintf(preset->name, sizeof preset->name, "%s", "empty");
        presets_.push_back(std::move(preset));
    }
    CopyText(effectName_, identity.effectName);
    CopyText(productName_, identity.productName);
    CopyText(makerName_, identity.makerName);

    // "1-1 2-2": one configuration per blank-separated item; an unreadable
    // number counts as 0, so a trailing blank yields an extra (0, 0).
    std::int32_t maxIn = 0, maxOut = 0;
    // A null channel text reads as an empty one, which yields the single configuration (0, 0).
    const char* p = channelText ? channelText : "";
    for (;;) {
        ChannelIOConfig config;
        int in = 0, out = 0;
        // A field sscanf cannot read keeps 0: "2" alone gives (2, 0).
        std::sscanf(p, "%d-%d", &in, &out);
        config.inputs = in;
        config.outputs = out;
        channelConfigs_.push_back(config);
        maxIn = std::max(maxIn, config.inputs);
        maxOut = std::max(maxOut, config.outputs);
        const char* blank = std::strchr(p, ' ');
        if (!blank) break;
        p = blank + 1;
    }
    // The tables are sized for the widest configuration: "1-1 2-2" gives 2 inputs and 2 outputs.
    inputTable_.assign(static_cast<std::size_t>(maxIn), nullptr);
    outputTable_.assign(static_cast<std::size_t>(maxOut), nullptr);
    inputChannels_.resize(inputTable_.size());
    outputChannels_.resize(outputTable_.size());
    // Each channel keeps the address of its own table slot, which stays valid as long as the
    // tables are not resized.
    for (std::size_t j = 0; j < inputChannels_.size(); ++j) inputChannels_[j].slot = &inputTable_[j];
    for (std::size_t j = 0; j < outputChannels_.size(); ++j) outputChannels_[j].slot = &outputTable_[j];
}

PluginBase::~PluginBase() {
    editor_.reset();
    params_.clear();
    presets_.clear();
    inputChannels_.clear();
    outputChannels_.clear();
    channelConfigs_.clear();
    inputBusNames_.clear();
    outputBusNames_.clear();
    bypassDelay_.reset();
}

// The base versions only take and release the processing lock.
void PluginBase::ResetState() { LockGuard guard(lock_); }

void PluginBase::ParameterChanged(int) { LockGuard guard(lock_); }

void PluginBase::ActivationChanged(bool) { LockGuard guard(lock_); }

template <typename Sample>
static void PassThrough(Sample* const* inputs, Sample* const* outputs, std::size_t inCount, std::size_t outCount,
                        std::int32_t frames) {
    if (!outputs || frames <= 0) return;
    for (std::size_t j = 0; j < outCount; ++j) {
        if (!outputs[j]) continue;
        // A matching input is copied unless it is the same buffer (in-place processing); an output
        // without an input is filled with silence.
        if (j < inCount && inputs && inputs[j]) {
            if (inputs[j] != outputs[j]) std::copy(inputs[j], inputs[j] + frames, outputs[j]);
        } else {
            std::fill(outputs[j], outputs[j] + frames, Sample(0));
        }
    }
}

void PluginBase::ProcessBlock(double* const* inputs, double* const* outputs, std::int32_t frames) {
    PassThrough(inputs, outputs, inputChannels_.size(), outputChannels_.size(), frames);
}

void PluginBase::ProcessBlockSingle(float* const* inputs, float* const* outputs, std::int32_t frames) {
    PassThrough(inputs, outputs, inputChannels_.size(), outputChannels_.size(), frames);
}

void PluginBase::SetStateListCount(int count) { stateListCount_ = std::clamp(count, 0, ParamCount()); }

bool PluginBase::WriteState(StateChunk& chunk) {
    LockGuard guard(lock_);
    for (int i = 0; i < stateListCount_; ++i)
        if (!PutDouble(chunk, params_[i]->Value())) return false;
    // Without later parameters, the chunk holds the list alone.
    if (stateListCount_ == ParamCount()) return true;
    StateBlockRecords block;
    for (int i = stateListCount_; i < ParamCount(); ++i)
        block.records[block.count++] = {static_cast<std::uint32_t>(i), params_[i]->Value()};
    return PutStateBlock(chunk, block);
}

namespace {

// The block after the list, its ids checked against the parameters it may
// carry. Null when there is none or it is usable.
const char* ReadBlockAfterList(const StateChunk& chunk, std::int32_t listEnd, int first, int count,
                               StateBlockRecords& block) {
    block.count = 0;
    // A table without later parameters reads its list and nothing more.
    if (listEnd < 0 || chunk.Size() <= listEnd || first == count) return nullptr;
    // ReadStateBlock returns a reason text when the block cannot be read.
    if (const char* reason = ReadStateBlock(chunk.Data() + listEnd, chunk.Size() - listEnd, block)) return reason;
    for (int i = 0; i < block.count; ++i) {
        const std::uint32_t id = block.records[i].id;
        // Only the parameters after the list may appear: with a list of 4 and 6 parameters, ids 4
        // and 5 are accepted.
        if (id < static_cast<std::uint32_t>(first) || id >= static_cast<std::uint32_t>(count)) {
            block.count = 0;
            return "the settings block names a parameter this release does not have";
        }
        // Duplicates are found by comparing each id with the earlier ones, with no allocation.
        for (int k = 0; k < i; ++k)
            if (block.records[k].id == id) {
                block.count = 0;
                return "the settings block names a parameter twice";
            }
    }
    return nullptr;
}

}  // namespace

const char* PluginBase::StateRefusal(const StateChunk& chunk, std::int32_t start) const {
    StateBlockRecords block;
    // The same check ReadState makes, without touching any value, so a caller can learn the
    // refusal reason first.
    return ReadBlockAfterList(chunk, start < 0 ? -1 : start + StateListBytes(), stateListCount_, ParamCount(), block);
}

std::int32_t PluginBase::ReadState(const StateChunk& chunk, std::int32_t start) {
    LockGuard guard(lock_);
    StateBlockRecords block;
    const std::int32_t listEnd = start < 0 ? -1 : start + StateListBytes();
    // The block is checked before anything is set, so a refused chunk leaves every parameter as it
    // was.
    if (ReadBlockAfterList(chunk, listEnd, stateListCount_, ParamCount(), block)) return -1;
    std::int32_t position = start;
    // A negative position from GetDouble ends the list early.
    for (int i = 0; i < stateListCount_ && position >= 0; ++i) {
        double v = 0.0;
        position = GetDouble(chunk, position, v);
        params_[i]->SetValue(params_[i]->ClampStored(v));
    }
    // What a block leaves out (and all of it when there is no block) is
    // what an older release played: the defaults.
    for (int i = stateListCount_; i < ParamCount(); ++i) params_[i]->SetValue(params_[i]->defaultValue);
    // The block is applied after the defaults, so its values win.
    for (int i = 0; i < block.count; ++i) {
        PlugParam& p = *params_[block.records[i].id];
        p.SetValue(p.ClampStored(block.records[i].value));
    }
    // When a block may follow, the rest of the chunk counts as read, so the position moves to at
    // least the chunk's size.
    if (position >= 0 && stateListCount_ < ParamCount()) position = std::max(position, chunk.Size());
    for (int i = 0; i < ParamCount(); ++i) ParameterChanged(i);
    return position;
}

bool PluginBase::StateMatches(const double* values, int start) const {
    for (int i = 0; i < ParamCount(); ++i) {
        // Values are compared at float precision within 0.00001; `values` must hold ParamCount
        // entries from `start` on.
        const double d = static_cast<double>(static_cast<float>(params_[i]->Value())) - values[start + i];
        // The negated test also counts a NaN difference as a mismatch.
        if (!(d <= 0.00001 && d >= -0.00001)) return false;
    }
    return true;
}

void PluginBase::ParameterEditedInEditor(int index, double normalised) {
    PlugParam* param = ParamAt(index);
    if (!param) return;
    // ParameterChanged takes lock_ again while it is held here, so the lock must allow re-entry.
    LockGuard guard(lock_);
    param->SetFromNormalised(normalised);
    HostEdit(index, normalised);
    ParameterChanged(index);
}

bool PluginBase::ResetParamToDefault(int index) {
    PlugParam* param = ParamAt(index);
    if (!param) return false;
    // The default is sent inside one begin/end gesture, so the host sees a single edit.
    HostEditBegin(index);
    ParameterEditedInEditor(index, param->ToNormalised(param->defaultValue));
    if (editor_) editor_->ShowParamValue(index, param->Value(), false);
    HostEditEnd(index);
    return true;
}

void PluginBase::AttachEditor(std::unique_ptr<EditorLink> editor) {
    LockGuard guard(lock_);
    if (!editor) return;
    // The editor gets every current value before its surface is created, and only then is it owned
    // here.
    for (int i = 0; i < ParamCount(); ++i) editor->ShowParamValue(i, params_[i]->Normalised(), true);
    editor->CreateSurface();
    editor_ = std::move(editor);
}

void PluginBase::RefreshEditorControls() {
    if (!editor_) return;
    for (int i = 0; i < ParamCount(); ++i) editor_->ShowParamValue(i, params_[i]->Value(), false);
}

void PluginBase::ChangeLatency(std::int32_t samples) {
    // The host hears of the new latency before the effect's latency field changes.
    if (hostLink_) hostLink_->LatencyChanging(samples);
    latency = samples;
    // A negative latency sizes the delay to 0.
    if (bypassDelay_) bypassDelay_->Resize(static_cast<std::uint32_t>(std::max(samples, 0)));
}

void PluginBase::HostEditBegin(int index) {
    // The host hears of the gesture only when watch.GestureBegin returns true.
    if (watch.GestureBegin(index) && hostLink_ && index >= 0) hostLink_->BeginEdit(index);
}

void PluginBase::HostEdit(int index, double normalised) {
    if (hostLink_ && index >= 0) hostLink_->PerformEdit(index, normalised);
}

void PluginBase::HostEditEnd(int index) {
    // A stray end would close a host's undo group or automation pass that
    // never opened: only ends of open gestures go on, in every format.
    if (watch.GestureEnd(index) && hostLink_ && index >= 0) hostLink_->EndEdit(index);
}

void PluginBase::ShowHostParamMenu(int index, int x, int y) {
    if (hostLink_ && index >= 0) hostLink_->ShowParamMenu(index, x, y);
}

bool PluginBase::IsRenderingOffline() const { return hostLink_ && hostLink_->IsRenderingOffline(); }

HostTransport PluginBase::HostTimeInfo() const { return hostLink_ ? hostLink_->TransportInfo() : HostTransport{}; }

// The position as the host counts it, wrapped to 32 bits.
std::int32_t PluginBase::HostSamplePosition() const {
    const double position = HostTimeInfo().samplePosition;
    // The range test keeps the conversion to int64 defined and turns NaN into 0.
    if (!(position > -9.2e18 && position < 9.2e18)) return 0;
    // Positions wrap modulo 2^32: 2^32 + 5 gives 5.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(position))));
}

void PluginBase::HostTimeSignature(std::int32_t& numerator, std::int32_t& denominator) const {
    const HostTransport t = HostTimeInfo();
    numerator = t.numerator;
    denominator = t.denominator;
}

bool PluginBase::EditorSizeChanged(std::int32_t width, std::int32_t height) {
    return hostLink_ && editor_ && hostLink_->RequestEditorSize(width, height);
}

bool PluginBase::MidiMessageOut(const MidiMessage& message) { return hostLink_ && hostLink_->SendMidi(message); }

void PluginBase::ChangeBlockSize(std::int32_t frames) {
    // The same size keeps the existing buffers; any other size replaces every scratch buffer with
    // zeros.
    if (frames == blockSize) return;
    const std::size_t n = static_cast<std::size_t>(std::max(frames, 0));
    for (InputChannel& c : inputChannels_) c.scratch.assign(n, 0.0);
    for (OutputChannel& c : outputChannels_) c.scratch.assign(n, 0.0);
    blockSize = frames;
}

PlugParam* PluginBase::ParamAt(int index) {
    return index >= 0 && index < ParamCount() ? params_[index].get() : nullptr;
}

const PlugParam* PluginBase::ParamAt(int index) const {
    return index >= 0 && index < ParamCount() ? params_[index].get() : nullptr;
}

bool PluginBase::SupportsChannels(std::int32_t inputs, std::int32_t outputs) const {
    for (const ChannelIOConfig& c : channelConfigs_)
        if ((inputs < 0 || inputs == c.inputs) && (outputs < 0 || outputs == c.outputs)) return true;
    return false;
}

static void SetBusName(std::vector<std::string>& names, int index, const char* text) {
    // The name at an existing index is replaced. An index past the end appends ("a", "b" with
    // index 5 puts the name third); a negative index inserts at the front without removing
    // anything.
    if (index >= 0 && index < static_cast<int>(names.size())) names.erase(names.begin() + index);
    const int at = std::clamp(index, 0, static_cast<int>(names.size()));
    names.insert(names.begin() + at, text ? text : "");
}

void PluginBase::SetOutputBusName(int index, const char* text) { SetBusName(outputBusNames_, index, text); }
void PluginBase::SetInputBusName(int index, const char* text) { SetBusName(inputBusNames_, index, text); }

PlugPreset* PluginBase::PresetAt(int index) {
    return index >= 0 && index < PresetCount() ? presets_[index].get() : nullptr;
}

void PluginBase::CapturePreset() {
    for (auto& preset : presets_) {
        // The first uninitialised preset takes the capture; when every preset is initialised,
        // nothing happens.
        if (preset->initialised) continue;
        preset->initialised = true;
        CopyText(preset->name, "-");
        WriteState(preset->chunk);
        return;
    }
}

bool PluginBase::RecallPreset(int index) {
    PlugPreset* preset = PresetAt(index);
    if (!preset) return false;
    bool ok;
    if (preset->initialised) {
        // ReadState returns the position reached, so a negative result and an empty chunk both
        // count as failure.
        ok = ReadState(preset->chunk, 0) > 0;
    } else {
        preset->initialised = true;
        int count = 0;
        // Presets whose names contain "user preset" are counted, and the new one takes the next
        // number.
        for (const auto& p : presets_)
            if (std::strstr(p->name, "user preset")) ++count;
        std::snprintf(preset->name, sizeof preset->name, "%s %d", "user preset", count + 1);
        ok = WriteState(preset->chunk);
    }
    if (ok) {
        // Only a successful recall or capture notifies the effect and refreshes the editor.
        PresetRecalled();
        RefreshEditorControls();
    }
    return ok;
}

void PluginBase::LoadInputsFromSingle(int first, int count, float* const* hostBuffers, std::int32_t frames) {
    // Host buffers are used in order, one for each connected channel only, and channels past the
    // table are ignored.
    const int end = std::min(first + count, static_cast<int>(inputChannels_.size()));
    int next = 0;
    for (int j = std::max(first, 0); j < end; ++j) {
        InputChannel& channel = inputChannels_[j];
        if (!channel.connected) continue;
        const float* source = hostBuffers[next++];
        for (std::int32_t i = 0; i < frames; ++i) channel.scratch[i] = source[i];
        *channel.slot = channel.scratch.data();
    }
}

void PluginBase::RunEffect(std::int32_t frames) {
    ProcessBlock(InputTable(), OutputTable(), frames);
    NarrowOutputs(frames);
}

void PluginBase::RunBypassed(std::int32_t frames) {
    // With a latency, the delay line keeps bypassed audio delayed by the same amount; otherwise
    // the base class's pass-through is called directly, whatever ProcessBlock the effect provides.
    if (latency != 0 && bypassDelay_)
        bypassDelay_->Process(InputTable(), OutputTable(), frames);
    else
        PluginBase::ProcessBlock(InputTable(), OutputTable(), frames);
    NarrowOutputs(frames);
}

void PluginBase::NarrowOutputs(std::int32_t frames) {
    for (OutputChannel& channel : outputChannels_) {
        // Channels that are disconnected, have no float destination, or have no source buffer are
        // skipped.
        if (!channel.connected || !channel.singleDestination || !*channel.slot) continue;
        const double* source = *channel.slot;
        for (std::int32_t i = 0; i < frames; ++i) channel.singleDestination[i] = static_cast<float>(source[i]);
    }
}

void PluginBase::ClearChannelScratch() {
    const std::size_t n = static_cast<std::size_t>(std::max(blockSize, 0));
    // Only the first blockSize samples are zeroed, and never past a buffer's end.
    for (InputChannel& c : inputChannels_) std::fill_n(c.scratch.begin(), std::min(n, c.scratch.size()), 0.0);
    for (OutputChannel& c : outputChannels_) std::fill_n(c.scratch.begin(), std::min(n, c.scratch.size()), 0.0);
}

void PluginBase::CreateBypassDelay() {
    // Without input channels, no bypass delay is made.
    if (inputChannels_.empty()) return;
    bypassDelay_ = std::make_unique<BypassDelay>(static_cast<std::uint32_t>(inputChannels_.size()),
                                                 static_cast<std::uint32_t>(outputChannels_.size()),
                                                 static_cast<std::uint32_t>(std::max(latency, 0)));
}

}  // namespace zalt
