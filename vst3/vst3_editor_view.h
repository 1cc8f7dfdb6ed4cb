#pragma once
#include "core/editor_host.h"
#include "vst3/abi/linux_runloop.h"
#include "vst3/abi/view.h"
#include "vst3/ref_count.h"

namespace zalt::vst3 {

class Vst3Plugin;

// The IPlugView the host embeds the effect's editor with: an adapter of the
// view's calls onto the editor host (core/editor_host.h), which lends the
// editor the host's run loop from the frame. Sizes are physical pixels.
//
// While it exists the view holds one reference on the plug-in and is listed
// among its open views. Every call comes on the host's user-interface thread
// and takes no lock; bad arguments get a result code.
class Vst3EditorView final
    : public vst3::RefCounted<vst3::Faces<vst3::Face<abi::FUnknown, abi::IPlugView>, vst3::Face<abi::IPlugView>,
                                          vst3::Face<abi::IPlugViewContentScaleSupport>>,
                              abi::IPlugView, abi::IPlugViewContentScaleSupport>,
      private HostUiLoop {
public:
    // The platform type the editor embeds into on this build.
    static constexpr const char* kPlatformType = EditorHost::WindowApi("X11EmbedWindowID", "HWND");

    // UI thread; allocates nothing beyond the object; no lock.
    explicit Vst3EditorView(Vst3Plugin& plugin);

    // ---- IPlugView: UI thread; no lock. attached allocates (the window,
    // run-loop registrations), removed frees them, onSize with a size the
    // user chose allocates the art and back buffer at the new scale; the
    // rest allocate nothing.
    abi::tresult isPlatformTypeSupported(abi::FIDString type) override;
    abi::tresult attached(void* parent, abi::FIDString type) override;
    abi::tresult removed() override;
    abi::tresult onWheel(float distance) override;
    abi::tresult onKeyDown(abi::char16 key, abi::int16 keyCode, abi::int16 modifiers) override;
    abi::tresult onKeyUp(abi::char16 key, abi::int16 keyCode, abi::int16 modifiers) override;
    abi::tresult getSize(abi::ViewRect* size) override;
    abi::tresult onSize(abi::ViewRect* newSize) override;
    abi::tresult onFocus(abi::TBool state) override;
    abi::tresult setFrame(abi::IPlugFrame* frame) override;
    abi::tresult canResize() override;
    abi::tresult checkSizeConstraint(abi::ViewRect* rect) override;

    // ---- IPlugViewContentScaleSupport: UI thread; no lock; may allocate.
    // Before attach it sets the size getSize answers; while attached the
    // editor repaints at the new scale and the frame is asked for the size.
    abi::tresult setContentScaleFactor(float factor) override;

    // The editor's key for the host's character, virtual key and modifier
    // bits. Any thread; no allocation.
    static EditorKey KeyOf(abi::char16 key, abi::int16 keyCode, abi::int16 modifiers, bool down);

    // Asks the frame for a new size (the plug-in's EditorSizeChanged). UI
    // thread; no allocation; no lock. False without a frame or when refused.
    bool RequestSize(int width, int height);

private:
    ~Vst3EditorView() override;

    // ---- HostUiLoop over the frame's IRunLoop; the key is our handler
    // object. UI thread; Register* allocate it; no lock.
    bool RegisterTimer(int milliseconds, std::uintptr_t& key) override;
    bool RegisterFd(int fd, std::uintptr_t& key) override;
    void UnregisterTimer(std::uintptr_t key) override;
    void UnregisterFd(std::uintptr_t key) override;

    abi::tresult Key(abi::char16 key, abi::int16 keyCode, abi::int16 modifiers, bool down);

    Vst3Plugin& plugin_;
    EditorHost host_;
    abi::IPlugFrame* frame_ = nullptr;  // the host's; not counted, as hosts expect
    abi::IRunLoop* runLoop_ = nullptr;  // counted while attached
    bool expectingSize_ = false;
};

}  // namespace zalt::vst3
