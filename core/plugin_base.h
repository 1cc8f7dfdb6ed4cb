#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/channels.h"
#include "core/editor_link.h"
#include "core/editor_model.h"
#include "core/host_check.h"
#include "core/host_link.h"
#include "core/identity.h"
#include "core/plug_param.h"
#include "core/plug_preset.h"
#include "core/state_chunk.h"

namespace zalt {

struct ChannelIOConfig {
    std::int32_t inputs = 0;
    std::int32_t outputs = 0;
};

struct EditorRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The processing lock. Recursive: the processing call holds it while preset
// recall reads state, which calls ParameterChanged, which takes it again.
// A wrapper whose host never calls into one effect from two threads at once
// (LV2's threading classes promise that) switches it off before first use:
// lock and unlock then do nothing, so the audio thread never blocks on it
// or enters the system for it. On by default.
class ProcessingLock {
public:
    void lock() {
        if (on_) mutex_.lock();
    }
    bool try_lock() { return !on_ || mutex_.try_lock(); }
    void unlock() {
        if (on_) mutex_.unlock();
    }
    // Set-up thread, while no one holds the lock and before any other thread
    // can reach the effect.
    void SwitchOff() { on_ = false; }
    bool IsOn() const { return on_; }

private:
    std::recursive_mutex mutex_;
    bool on_ = true;
};
using LockGuard = std::lock_guard<ProcessingLock>;

// The format-neutral plug-in object: parameter and preset tables, channel
// buffers, the attached editor, the processing lock, and the overridable
// operations through which effect and editor meet. A plug-in format's wrapper
// owns one, drives it through these operations and answers its requests to
// the host through the HostLink it installs. The editor sees it only as its
// EditorModel.
class PluginBase : public EditorModel {
public:
    struct Identity {
        const char* effectName = Product().name;
        const char* productName = "";
        const char* makerName = Product().maker;
        std::uint32_t uniqueId = 0x5A616C74;  // 'Zalt'
        std::uint32_t makerId = 0x4D644C77;   // 'MdLw'
        std::uint32_t version = Product().VersionNumber();
    };

    PluginBase(int paramCount, const char* channelText, int presetCount, const Identity& identity, std::int32_t latency,
               std::int32_t bindingKind, bool instrument);
    PluginBase() : PluginBase(8, "1-1 2-2", 1, Identity{}, 6, 1, false) {}
    PluginBase(const PluginBase&) = delete;
    PluginBase& operator=(const PluginBase&) = delete;

    // Owner's thread; destroys the editor first, then tables, channels, delay.
    virtual ~PluginBase();

    // UI thread, after sample rate and block size are set; may not allocate; takes the lock.
    virtual void ResetState();
    // Thread of whoever changed the value (audio under the lock, UI under the lock); no allocation; takes the lock.
    virtual void ParameterChanged(int index);
    // Audio thread, lock held; no allocation. Default: pass-through.
    virtual void ProcessBlock(double* const* inputs, double* const* outputs, std::int32_t frames);
    // Unused 32-bit twin of the pass-through; no allocation.
    virtual void ProcessBlockSingle(float* const* inputs, float* const* outputs, std::int32_t frames);
    // UI thread, after the editor window opened; no lock.
    void EditorOpened() override {}
    // UI thread, before the editor window closes; no lock.
    void EditorClosing() override {}
    // UI thread; takes the lock; no allocation.
    virtual void ActivationChanged(bool active);
    // Audio thread; forwards to MidiMessageOut; no allocation.
    virtual void MidiMessageIn(const MidiMessage& message) { MidiMessageOut(message); }
    // Any thread; takes the lock; may allocate (the chunk grows). The first
    // StateListCount() values as a plain list, then the others in a tagged
    // block (core/state_block.h).
    virtual bool WriteState(StateChunk& chunk);
    // Any thread; takes the lock; no allocation. Answers the next position or
    // -1. Without a block after the list the others go to their defaults; a
    // block StateRefusal refuses changes nothing and answers -1.
    virtual std::int32_t ReadState(const StateChunk& chunk, std::int32_t start);
    // Any thread; no lock; no allocation. Null when ReadState takes what the
    // chunk holds from `start` on, else why it refuses it.
    const char* StateRefusal(const StateChunk& chunk, std::int32_t start) const;
    // How many parameters, from the first, the state stores as its plain
    // list: all unless the owner moved later ones into the block
    // (construction thread, before anything reads or writes the state).
    int StateListCount() const { return stateListCount_; }
    std::int32_t StateListBytes() const { return 8 * stateListCount_; }
    void SetStateListCount(int count);
    // Unused comparison of the values against an array; no lock.
    virtual bool StateMatches(const double* values, int start) const;
    // UI thread, after a size the editor asked for; no lock.
    virtual void EditorResized(const EditorRect&) {}
    // UI thread, end of the host's initialisation; may allocate.
    virtual void HostInitialised() {}
    // UI thread, right press on a bound control; no lock held.
    void ShowHostParamMenu(int index, int x, int y) override;
    // UI thread, from a control's MarkDirty(true); takes the lock; no allocation.
    void ParameterEditedInEditor(int index, double normalised) override;
    // UI thread (a menu's "Reset to default"); takes the lock; no allocation.
    // The parameter back at its default as one gesture to the host, shown by
    // the editor. False for an unknown index.
    bool ResetParamToDefault(int index);
    // UI thread, gesture start / edit / end for the host's undo and automation;
    // no allocation; no lock. Forwarded to the host link; a begin only for a
    // closed gesture, an end only for an open one (the watch pairs them).
    void HostEditBegin(int index) override;
    virtual void HostEdit(int index, double normalised);
    void HostEditEnd(int index) override;
    // Any thread; no allocation; no lock. Answered by the host link.
    virtual bool IsRenderingOffline() const;
    virtual HostTransport HostTimeInfo() const;
    std::int32_t HostSamplePosition() const;
    double HostTempo() const { return HostTimeInfo().tempo; }
    void HostTimeSignature(std::int32_t& numerator, std::int32_t& denominator) const;
    std::int32_t BindingKind() const override { return bindingKind_; }
    // UI thread; asks the host for a new editor size; no allocation; no lock.
    bool EditorSizeChanged(std::int32_t width, std::int32_t height) override;
    // Construction thread; takes the lock; may allocate (the editor's surface).
    virtual void AttachEditor(std::unique_ptr<EditorLink> editor);
    // Set-up only (allocates the delay store); no lock. Tells the host first.
    // The length of the host-bypass delay, which is not what hosts compensate.
    virtual void ChangeLatency(std::int32_t samples);
    // Any thread; no lock; no allocation. How many frames the effect's output
    // lags its input: what every format reports to its host for delay
    // compensation. Default 0.
    virtual std::int32_t ReportedLatency() const { return 0; }
    // Audio thread; answers whether the message went out.
    virtual bool MidiMessageOut(const MidiMessage& message);
    // Any thread, no lock, no allocation.
    virtual void RefreshEditorControls();
    // Under the lock, after a preset was recalled; no allocation.
    virtual void PresetRecalled() {}
    // Set-up only (allocates the scratch buffers); no lock.
    virtual void ChangeBlockSize(std::int32_t frames);

    // The wrapper's thread, before it hands the effect to the host; the link
    // outlives the effect's use of it (null withdraws it).
    void SetHostLink(HostLink* link) { hostLink_ = link; }
    HostLink* Link() const { return hostLink_; }

    PlugParam* ParamAt(int index);
    const PlugParam* ParamAt(int index) const override;
    int ParamCount() const { return static_cast<int>(params_.size()); }
    // Goes up with every change of any parameter's value, from any thread:
    // the audio thread reads the values again only when it moved, since they
    // lie each in a cache line of its own. Values read after this reflect at
    // least the changes it counts. Any thread; lock-free.
    std::uint32_t ValueChanges() const { return valueChanges_.load(std::memory_order_acquire); }
    bool SupportsChannels(std::int32_t inputs, std::int32_t outputs) const;
    void SetOutputBusName(int index, const char* text);
    void SetInputBusName(int index, const char* text);
    const std::vector<std::string>& InputBusNames() const { return inputBusNames_; }
    const std::vector<std::string>& OutputBusNames() const { return outputBusNames_; }
    const std::vector<ChannelIOConfig>& ChannelConfigs() const { return channelConfigs_; }

    void CapturePreset();
    bool RecallPreset(int index);
    int PresetCount() const { return static_cast<int>(presets_.size()); }
    PlugPreset* PresetAt(int index);

    void LoadInputsFromSingle(int first, int count, float* const* hostBuffers, std::int32_t frames);
    void RunEffect(std::int32_t frames);
    void RunBypassed(std::int32_t frames);
    void ClearChannelScratch();

    ProcessingLock& Lock() { return lock_; }
    EditorLink* Editor() { return editor_.get(); }
    const EditorLink* Editor() const { return editor_.get(); }
    std::vector<InputChannel>& Inputs() { return inputChannels_; }
    std::vector<OutputChannel>& Outputs() { return outputChannels_; }
    double** InputTable() { return inputTable_.empty() ? nullptr : inputTable_.data(); }
    double** OutputTable() { return outputTable_.empty() ? nullptr : outputTable_.data(); }
    BypassDelay* Delay() { return bypassDelay_.get(); }
    void CreateBypassDelay();

    const char* EffectName() const { return effectName_; }
    const char* MakerName() const { return makerName_; }
    std::uint32_t Version() const { return version_; }

    bool isInstrument = false;
    // The host's own bypass switch: set on the audio thread by automation and
    // read on the user-interface thread without the lock.
    std::atomic<bool> hostBypass{false};
    double sampleRate = 44100.0;
    std::int32_t blockSize = 0;
    // What builds with the test hooks watch beside the host's answers: the
    // gestures pair up (HostEditBegin/End), and the calls of the host's main
    // thread come from one thread (each wrapper tells it of those).
    HostWatch watch;
    std::int32_t latency = 6;

private:
    // Connected outputs into their 32-bit destinations, nearest value.
    void NarrowOutputs(std::int32_t frames);

    std::vector<ChannelIOConfig> channelConfigs_;
    ProcessingLock lock_;
    char effectName_[128] = {};
    char productName_[128] = {};
    char makerName_[128] = {};
    std::uint32_t uniqueId_ = 0;
    std::uint32_t makerId_ = 0;
    std::uint32_t version_ = 0;
    std::int32_t bindingKind_ = 1;
    int stateListCount_ = 0;
    HostLink* hostLink_ = nullptr;
    std::unique_ptr<BypassDelay> bypassDelay_;
    std::unique_ptr<EditorLink> editor_;
    std::vector<std::unique_ptr<PlugParam>> params_;
    std::atomic<std::uint32_t> valueChanges_{0};
    std::vector<std::unique_ptr<PlugPreset>> presets_;
    std::vector<double*> inputTable_, outputTable_;
    std::vector<InputChannel> inputChannels_;
    std::vector<OutputChannel> outputChannels_;
    std::vector<std::string> inputBusNames_, outputBusNames_;
};

}  // namespace zalt
