#pragma once
#include "core/ui_registrations.h"
#include "core/ui_run_loop.h"
#include "vst3/abi/linux_runloop.h"
#include "vst3/abi/view.h"
#include "vst3/ref_count.h"

namespace zalt::vst3 {

class Vst3Plugin;

// The IPlugView the host embeds the effect's editor with. It draws nothing:
// it forwards attach, removal and size questions to the editor the plug-in
// base holds, and lends the editor the host's run loop (from the frame) as a
// UiRunLoop for the window's timer and event watch. Sizes are physical
// pixels: the editor's layout times the screen scale, which the host may
// hand over through IPlugViewContentScaleSupport (else the editor asks the
// desktop).
//
// While it exists the view holds one reference on the plug-in and is listed
// among its open views. Every call comes on the host's user-interface thread
// and takes no lock; bad arguments get a result code.
class Vst3EditorView final
    : public vst3::RefCounted<vst3::Faces<vst3::Face<abi::FUnknown, abi::IPlugView>, vst3::Face<abi::IPlugView>,
                                          vst3::Face<abi::IPlugViewContentScaleSupport>>,
                              abi::IPlugView, abi::IPlugViewContentScaleSupport>,
      private UiRunLoop {
public:
    // The platform type the editor embeds into on this build.
    static const char* const kPlatformType;

    // UI thread; allocates nothing beyond the object; no lock.
    explicit Vst3EditorView(Vst3Plugin& plugin);

    // ---- FUnknown: from RefCounted.

    // ---- IPlugView: UI thread; no lock.
    // No allocation.
    abi::tresult isPlatformTypeSupported(abi::FIDString type) override;
    // Allocates (the editor's window, run-loop registrations).
    abi::tresult attached(void* parent, abi::FIDString type) override;
    // Frees the window and the registrations.
    abi::tresult removed() override;
    // The rest allocate nothing, but for onSize with a size the user chose
    // (the editor's art and back buffer at the new scale).
    abi::tresult onWheel(float distance) override;
    abi::tresult onKeyDown(abi::char16 key, abi::int16 keyCode, abi::int16 modifiers) override;
    abi::tresult onKeyUp(abi::char16 key, abi::int16 keyCode, abi::int16 modifiers) override;
    abi::tresult getSize(abi::ViewRect* size) override;
    abi::tresult onSize(abi::ViewRect* newSize) override;
    abi::tresult onFocus(abi::TBool state) override;
    abi::tresult setFrame(abi::IPlugFrame* frame) override;
    abi::tresult canResize() override;
    abi::tresult checkSizeConstraint(abi::ViewRect* rect) override;

    // ---- IPlugViewContentScaleSupport: UI thread; no lock; may allocate
    // (art and back buffer for the new scale). Before attach it sets the size
    // getSize answers; while attached the editor repaints at the new scale and
    // the view asks the frame for the new size.
    abi::tresult setContentScaleFactor(float factor) override;

    // Asks the frame for a new size (the plug-in's EditorSizeChanged). UI
    // thread; no allocation; no lock. False without a frame or when refused.
    bool RequestSize(int width, int height);
    bool IsAttached() const { return attached_; }

private:
    ~Vst3EditorView() override;

    // ---- UiRunLoop over the host's IRunLoop. UI thread; Add* allocate a
    // small handler object; no lock.
    bool AddTimer(UiTimerClient* client, int milliseconds) override;
    bool AddFdWatch(UiFdClient* client, int fd) override;
    void RemoveTimer(UiTimerClient* client) override;
    void RemoveFdWatch(UiFdClient* client) override;

    void Detach();
    void DropRunLoop();

    class TimerBridge;
    class FdBridge;

    Vst3Plugin& plugin_;
    abi::IPlugFrame* frame_ = nullptr;  // the host's; not counted, as hosts expect
    abi::IRunLoop* runLoop_ = nullptr;  // counted while attached
    abi::ViewRect rect_{};
    bool expectingSize_ = false;
    bool attached_ = false;
    UiRegistrations<UiTimerClient, TimerBridge*> timers_;
    UiRegistrations<UiFdClient, FdBridge*> fdWatches_;
};

}  // namespace zalt::vst3
