#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "clap/abi/entry.h"
#include "clap/abi/events.h"
#include "clap/abi/extensions.h"
#include "clap/abi/gui.h"
#include "clap/boundary.h"
#include "clap/host_extensions.h"
#include "core/edit_queue.h"
#include "core/editor_host.h"
#include "core/host_link.h"
#include "core/host_session.h"
#include "core/plugin_base.h"
#include "core/processing_limits.h"

namespace zalt::clap {

// One CLAP plug-in instance wrapped around the format-neutral effect it owns.
// The host sees only the abi::Plugin record; the C entry points find this
// object through it and state each call's preconditions through Require.
//
// Life cycle: created → init → (activate → (start → process* → stop)* →
// deactivate)* → destroy. The effect's parameter indices are the CLAP
// parameter ids; the host's bypass is one more parameter with its own id.
class ClapPlugin final : public HostLink, private HostUiLoop {
public:
    // Factory thread (any); allocates; calls nothing of the host. `channels`
    // (1 or 2) is what the main ports announce and the most that is processed.
    ClapPlugin(const abi::Host* host, const abi::PluginDescriptor* descriptor, std::uint32_t channels,
               std::unique_ptr<PluginBase> effect);
    ~ClapPlugin();
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    const abi::Plugin* Record() const { return &record_; }
    // The instance behind a record the host passes back; null (and a broken
    // rule) for null or for a record this module did not make. Any thread.
    static ClapPlugin* From(const abi::Plugin* plugin);

    PluginBase& Effect() { return session_.Effect(); }
    const PluginBase& Effect() const { return session_.Effect(); }
    std::uint32_t Channels() const { return channels_; }
    const ClapHostExtensions& Host() const { return host_; }
    bool IsActive() const { return zalt::IsActive(session_.LifeStage()); }
    Stage LifeStage() const { return session_.LifeStage(); }
    // The one check of this instance's calls (see boundary.h).
    bool Check(bool holds, const char* rule, const char* file = __builtin_FILE(), int line = __builtin_LINE()) const;
    // Whether the life-cycle table lets `call` go now; a refusal is checked
    // (and, where the build records them, recorded) with the rule it broke.
    bool Allows(LifeCall call, const char* file = __builtin_FILE(), int line = __builtin_LINE()) const;

    // ---- life cycle
    // Main thread; no allocation; no lock.
    bool Init();
    // Main thread; frees everything, deactivating first if the host did not.
    void Destroy();
    // Main thread; allocates the scratch buffers; takes the lock.
    bool Activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    // Main thread; no allocation; takes the lock.
    void Deactivate();
    // Audio thread; no allocation; no lock.
    bool StartProcessing();
    void StopProcessing();
    // Audio thread; no allocation; takes the lock. Clears what activation
    // clears (the session's rule).
    void Reset();
    // Audio thread; no allocation; holds the lock for the whole call.
    abi::ProcessStatus Process(const abi::Process* process);
    // Any thread; no allocation; no lock.
    const void* Extension(const char* id) const;

    // ---- params (params.cpp). Main thread unless stated; no allocation
    // except the text conversions' small strings; no lock.
    std::uint32_t ParamCount() const;
    bool ParamInfo(std::uint32_t index, abi::ParamInfo* info) const;
    bool ParamValue(abi::Id id, double* value) const;
    bool ParamValueToText(abi::Id id, double value, char* buffer, std::uint32_t capacity) const;
    bool ParamTextToValue(abi::Id id, const char* text, double* value) const;
    // Audio thread while active, main thread otherwise; never with process;
    // takes the lock; no allocation.
    void Flush(const abi::InputEvents* in, const abi::OutputEvents* out);

    // ---- state (state.cpp). Main thread; allocates the chunk; holds the lock.
    bool SaveState(const abi::OStream* stream);
    bool LoadState(const abi::IStream* stream);

    // ---- render. Main thread; no allocation; no lock.
    bool SetRenderMode(std::int32_t mode);

    // ---- gui (gui.cpp). Main thread; window calls allocate; no lock.
    bool GuiApiSupported(const char* api, bool floating) const;
    bool GuiCreate(const char* api, bool floating);
    void GuiDestroy();
    bool GuiSize(std::uint32_t* width, std::uint32_t* height) const;
    // Main thread; may allocate (art and back buffer for the scale); no lock.
    bool GuiSetScale(double scale);
    // Main thread; may allocate (as set_scale) when the size changes; no lock.
    bool GuiResizeHints(abi::GuiResizeHints* hints) const;
    bool GuiAdjustSize(std::uint32_t* width, std::uint32_t* height) const;
    bool GuiSetSize(std::uint32_t width, std::uint32_t height);
    bool GuiSetParent(const abi::Window* window);
    bool GuiShow() const;
    void OnTimer(abi::Id timerId);
    void OnFd(int fd, std::uint32_t flags);
    // context-menu, plug-in side. Main thread; no allocation; no lock
    // (perform takes the effect's lock to set the value).
    bool MenuPopulate(const abi::ContextMenuTarget* target, const abi::ContextMenuBuilder* builder) const;
    bool MenuPerform(const abi::ContextMenuTarget* target, abi::Id action);

    // ---- HostLink
    // UI thread; no allocation; no lock. Queued for the next process or flush.
    void BeginEdit(int index) override;
    void PerformEdit(int index, double normalised) override;
    void EndEdit(int index) override;
    // UI thread; no allocation; no lock.
    bool RequestEditorSize(std::int32_t width, std::int32_t height) override;
    // UI thread; no allocation; no lock. The host's own menu for the
    // parameter, where its context-menu extension can pop one up.
    void ShowParamMenu(int index, int x, int y) override;
    // Any thread; no allocation; no lock. From the last process call.
    HostTransport TransportInfo() const override { return transport_.Load(); }
    bool IsRenderingOffline() const override { return offline_.load(std::memory_order_relaxed); }

private:
    // ---- HostUiLoop over the host's timer-support and posix-fd-support;
    // the key is the host's timer id or the fd. UI thread; no allocation; no lock.
    bool RegisterTimer(int milliseconds, std::uintptr_t& key) override;
    bool RegisterFd(int fd, std::uintptr_t& key) override;
    void UnregisterTimer(std::uintptr_t key) override;
    void UnregisterFd(std::uintptr_t key) override;

    // Audio (or flush) thread with the lock held; no allocation. Parameter
    // values join events_ at their sample; the host's bypass and the
    // transport take effect at once.
    void TakeEvents(const abi::InputEvents* in);
    void TakeEvent(const abi::EventHeader* event);
    void TakeParamValue(std::uint32_t time, abi::Id id, double plain);
    void PushQueuedEdits(const abi::OutputEvents* out);
    // Audio thread; no allocation. The session's view of the host's buffers
    // for one call; host channels beyond the ones processed get silence.
    void RouteAudio(const abi::Process& process, SessionAudio& audio) const;
    void KeepTransport(const abi::EventTransport& transport);
    const char* Refusal(LifeCall call) const;

    abi::Plugin record_{};
    ClapHostExtensions host_;
    HostSession session_;
    std::uint32_t channels_;
    std::atomic<bool> offline_{false};

    // The editor's gestures and values on their way to the host.
    EditQueue edits_;

    // Transport of the last block, read by the editor on its thread.
    SharedTransport transport_;

    bool guiCreated_ = false;
    // After the session: it hosts the session's effect's editor.
    EditorHost editor_;
};

}  // namespace zalt::clap
