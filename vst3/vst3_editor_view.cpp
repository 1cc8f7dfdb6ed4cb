#include "vst3/vst3_editor_view.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/editor_link.h"
#include "vst3/boundary.h"
#include "vst3/vst3_plugin.h"

namespace zalt::vst3 {

using namespace abi;

#if defined(_WIN32)
const char* const Vst3EditorView::kPlatformType = "HWND";
#else
const char* const Vst3EditorView::kPlatformType = "X11EmbedWindowID";
#endif

// The host's side of one registration. The host may keep its reference after
// unregistering; the client is cut off then, so a late call does nothing.
class Vst3EditorView::TimerBridge final
    : public vst3::RefCounted<vst3::Faces<vst3::Face<ITimerHandler>, vst3::Face<FUnknown, ITimerHandler>>,
                              ITimerHandler> {
public:
    explicit TimerBridge(UiTimerClient* c) : client(c) {}
    // UI thread; whatever the editor's tick does (no allocation, no lock).
    void onTimer() override {
        if (client) client->OnUiTimer();
    }
    UiTimerClient* client;
};

class Vst3EditorView::FdBridge final
    : public vst3::RefCounted<vst3::Faces<vst3::Face<IEventHandler>, vst3::Face<FUnknown, IEventHandler>>,
                              IEventHandler> {
public:
    explicit FdBridge(UiFdClient* c) : client(c) {}
    // UI thread; the editor's event dispatch (no lock of ours).
    void onFDIsSet(FileDescriptor fd) override {
        if (client) client->OnUiFdReadable(fd);
    }
    UiFdClient* client;
};

Vst3EditorView::Vst3EditorView(Vst3Plugin& plugin) : plugin_(plugin) {
    plugin_.addRef();
    plugin_.RegisterView(this);
}

Vst3EditorView::~Vst3EditorView() {
    // A host that lets go of an attached view still gets the window closed.
    if (attached_) Detach();
    DropRunLoop();
    plugin_.UnregisterView(this);
    plugin_.release();  // may destroy the plug-in when the host already let it go
}

tresult Vst3EditorView::isPlatformTypeSupported(FIDString type) {
    if (!type || !plugin_.Effect().Editor()) return kResultFalse;
    return std::strcmp(type, kPlatformType) == 0 ? kResultOk : kResultFalse;
}

tresult Vst3EditorView::attached(void* parent, FIDString type) {
    EditorLink* editor = plugin_.Effect().Editor();
    if (!editor) return kResultFalse;
    ZALT_HOST_CHECK(type, kInvalidArgument);
    if (attached_) return kResultFalse;  // removed() must come first
    if (std::strcmp(type, kPlatformType) == 0) {
        ZALT_HOST_CHECK(parent, kInvalidArgument);
        if (frame_) {
            void* found = nullptr;
            if (frame_->queryInterface(IRunLoop::iid, &found) == kResultOk && found)
                runLoop_ = static_cast<IRunLoop*>(found);
        }
        editor->UseRunLoop(this);
        void* window = editor->CreateEditorWindow(parent);
        editor->UseRunLoop(nullptr);
        if (!window) {
            DropRunLoop();
            return kResultFalse;
        }
    }
    // Another platform type opens no window but still counts as attached.
    attached_ = true;
    plugin_.Effect().EditorOpened();
    return kResultOk;
}

tresult Vst3EditorView::removed() {
    if (!attached_) return kResultFalse;
    Detach();
    return kResultOk;
}

void Vst3EditorView::Detach() {
    attached_ = false;
    if (EditorLink* editor = plugin_.Effect().Editor()) {
        plugin_.Effect().EditorClosing();
        editor->DestroyEditorWindow();
    }
    DropRunLoop();
}

// Registrations the editor left behind (none when it tidies up) are undone
// before the host's loop is let go.
void Vst3EditorView::DropRunLoop() {
    while (UiTimerClient* client = timers_.Newest()) RemoveTimer(client);
    while (UiFdClient* client = fdWatches_.Newest()) RemoveFdWatch(client);
    vst3::ReleaseAndClear(runLoop_);
}

tresult Vst3EditorView::onWheel(float) { return kResultFalse; }
tresult Vst3EditorView::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult Vst3EditorView::onKeyUp(char16, int16, int16) { return kResultFalse; }
tresult Vst3EditorView::onFocus(TBool) { return kResultFalse; }
tresult Vst3EditorView::canResize() {
    EditorExtent smallest, largest;
    const EditorLink* editor = plugin_.Effect().Editor();
    return editor && editor->SizeLimits(smallest, largest) ? kResultTrue : kResultFalse;
}

tresult Vst3EditorView::checkSizeConstraint(ViewRect* rect) {
    ZALT_HOST_CHECK(rect, kInvalidArgument);
    const EditorLink* editor = plugin_.Effect().Editor();
    EditorExtent size{rect->right - rect->left, rect->bottom - rect->top};
    if (!editor || !editor->ConstrainSize(size)) return kResultFalse;
    rect->right = rect->left + size.width;
    rect->bottom = rect->top + size.height;
    return kResultTrue;
}

tresult Vst3EditorView::getSize(ViewRect* size) {
    ZALT_HOST_CHECK(size, kInvalidArgument);
    EditorLink* editor = plugin_.Effect().Editor();
    if (!editor) return kResultFalse;
    *size = ViewRect{0, 0, editor->Width(), editor->Height()};
    return kResultOk;
}

tresult Vst3EditorView::onSize(ViewRect* newSize) {
    ZALT_HOST_CHECK(newSize, kInvalidArgument);
    rect_ = *newSize;
    EditorLink* editor = plugin_.Effect().Editor();
    // A size we did not ask for is the user's, from dragging the host's
    // window (after checkSizeConstraint): the editor takes it and keeps it.
    if (!expectingSize_ && editor) editor->ResizeTo({rect_.right - rect_.left, rect_.bottom - rect_.top});
    if (expectingSize_) {
        expectingSize_ = false;
        EditorRect r;
        r.left = rect_.left;
        r.top = rect_.top;
        r.right = rect_.right;
        r.bottom = rect_.bottom;
        plugin_.Effect().EditorResized(r);
    }
    return kResultOk;
}

tresult Vst3EditorView::setFrame(IPlugFrame* frame) {
    frame_ = frame;
    return kResultOk;
}

tresult Vst3EditorView::setContentScaleFactor(float factor) {
    EditorLink* editor = plugin_.Effect().Editor();
    if (!editor) return kResultFalse;
    if (!(factor > 0.0f) || !std::isfinite(factor)) return kInvalidArgument;
    const int width = editor->Width(), height = editor->Height();
    editor->SetScale(factor);
    if (attached_ && (editor->Width() != width || editor->Height() != height))
        RequestSize(editor->Width(), editor->Height());
    return kResultOk;
}

bool Vst3EditorView::RequestSize(int width, int height) {
    if (!frame_ || !plugin_.Effect().Editor()) return false;
    expectingSize_ = true;
    ViewRect r{0, 0, width, height};
    return frame_->resizeView(this, &r) == kResultOk;
}

bool Vst3EditorView::AddTimer(UiTimerClient* client, int milliseconds) {
    if (!runLoop_ || !client || milliseconds <= 0 || timers_.Has(client)) return false;
    auto* bridge = new (std::nothrow) TimerBridge(client);
    if (!bridge) return false;
    if (runLoop_->registerTimer(bridge, static_cast<TimerInterval>(milliseconds)) != kResultOk) {
        bridge->release();
        return false;
    }
    timers_.Add(client, bridge);
    return true;
}

bool Vst3EditorView::AddFdWatch(UiFdClient* client, int fd) {
    if (!runLoop_ || !client || fd < 0 || fdWatches_.Has(client)) return false;
    auto* bridge = new (std::nothrow) FdBridge(client);
    if (!bridge) return false;
    if (runLoop_->registerEventHandler(bridge, fd) != kResultOk) {
        bridge->release();
        return false;
    }
    fdWatches_.Add(client, bridge);
    return true;
}

void Vst3EditorView::RemoveTimer(UiTimerClient* client) {
    TimerBridge* bridge = nullptr;
    if (!timers_.Remove(client, bridge)) return;
    if (runLoop_) runLoop_->unregisterTimer(bridge);
    bridge->client = nullptr;
    bridge->release();
}

void Vst3EditorView::RemoveFdWatch(UiFdClient* client) {
    FdBridge* bridge = nullptr;
    if (!fdWatches_.Remove(client, bridge)) return;
    if (runLoop_) runLoop_->unregisterEventHandler(bridge);
    bridge->client = nullptr;
    bridge->release();
}

}  // namespace zalt::vst3
