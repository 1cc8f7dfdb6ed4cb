#include "vst3/vst3_editor_view.h"

#include <cstring>
#include <new>

#include "vst3/boundary.h"
#include "vst3/vst3_plugin.h"

namespace zalt::vst3 {

using namespace abi;

namespace {

// The host's side of one registration: a timer or an fd watch. The host
// may keep its reference after unregistering; the bridge is cut off then,
// so a late call does nothing. Its address is the registration's key.
template <typename Handler>
class Bridge final : public vst3::RefCounted<vst3::Faces<vst3::Face<Handler>, vst3::Face<FUnknown, Handler>>, Handler> {
public:
    explicit Bridge(HostUiEvents* e) : events(e) {}
    // UI thread; whatever the editor's tick or event dispatch does (no lock of ours).
    void onTimer() {
        if (events) events->TimerFired(Key());
    }
    void onFDIsSet(FileDescriptor fd) {
        if (events) events->FdReadable(Key(), fd);
    }
    std::uintptr_t Key() const { return reinterpret_cast<std::uintptr_t>(this); }
    HostUiEvents* events;
};
using TimerBridge = Bridge<ITimerHandler>;
using FdBridge = Bridge<IEventHandler>;

// Registers a new bridge through `add` (the loop's call); its key on success.
template <typename B, typename Add>
bool RegisterBridge(HostUiEvents* events, std::uintptr_t& key, Add add) {
    auto* bridge = new (std::nothrow) B(events);
    if (!bridge) return false;
    if (add(bridge) != kResultOk) {
        bridge->release();
        return false;
    }
    key = bridge->Key();
    return true;
}

// Cuts the bridge off after the loop's `remove` and drops our reference.
template <typename B, typename Remove>
void UnregisterBridge(std::uintptr_t key, Remove remove) {
    auto* bridge = reinterpret_cast<B*>(key);
    remove(bridge);
    bridge->events = nullptr;
    bridge->release();
}

}  // namespace

Vst3EditorView::Vst3EditorView(Vst3Plugin& plugin)
    : plugin_(plugin), host_(plugin.Effect(), plugin.Effect().Editor(), this) {
    plugin_.addRef();
    plugin_.RegisterView(this);
}

Vst3EditorView::~Vst3EditorView() {
    // A host that lets go of an attached view still gets the window closed.
    host_.Close();
    vst3::ReleaseAndClear(runLoop_);
    plugin_.UnregisterView(this);
    plugin_.release();  // may destroy the plug-in when the host already let it go
}

tresult Vst3EditorView::isPlatformTypeSupported(FIDString type) {
    if (!type || !host_.HasEditor()) return kResultFalse;
    return std::strcmp(type, kPlatformType) == 0 ? kResultOk : kResultFalse;
}

tresult Vst3EditorView::attached(void* parent, FIDString type) {
    if (!host_.HasEditor()) return kResultFalse;
    ZALT_HOST_CHECK(type, kInvalidArgument);
    if (host_.IsOpen()) return kResultFalse;  // removed() must come first
    // Another platform type opens no window but still counts as attached.
    const bool ours = std::strcmp(type, kPlatformType) == 0;
    if (ours) {
        ZALT_HOST_CHECK(parent, kInvalidArgument);
        void* found = nullptr;
        if (frame_ && frame_->queryInterface(IRunLoop::iid, &found) == kResultOk && found)
            runLoop_ = static_cast<IRunLoop*>(found);
    }
    if (host_.Open(ours ? parent : nullptr)) return kResultOk;
    vst3::ReleaseAndClear(runLoop_);
    return kResultFalse;
}

tresult Vst3EditorView::removed() {
    if (!host_.IsOpen()) return kResultFalse;
    host_.Close();
    vst3::ReleaseAndClear(runLoop_);
    return kResultOk;
}

tresult Vst3EditorView::onWheel(float) { return kResultFalse; }

EditorKey Vst3EditorView::KeyOf(char16 key, int16 keyCode, int16 modifiers, bool down) {
    EditorKey k;
    k.down = down;
    k.shift = (modifiers & key_modifiers::kShift) != 0;
    k.alt = (modifiers & key_modifiers::kAlternate) != 0;
    k.control = (modifiers & key_modifiers::kCommand) != 0;
    using namespace virtual_keys;
    // kNext is the page-down key under its other name.
    static constexpr int16 kKeys[][2] = {
        {kBack, EditorKey::kBackspace}, {kTab, EditorKey::kTab},           {kReturn, EditorKey::kEnter},
        {kEnter, EditorKey::kEnter},    {kEscape, EditorKey::kEscape},     {kSpace, EditorKey::kSpace},
        {kNext, EditorKey::kPageDown},  {kPageDown, EditorKey::kPageDown}, {kPageUp, EditorKey::kPageUp},
        {kEnd, EditorKey::kEnd},        {kHome, EditorKey::kHome},         {kLeft, EditorKey::kLeft},
        {kUp, EditorKey::kUp},          {kRight, EditorKey::kRight},       {kDown, EditorKey::kDown},
        {kDelete, EditorKey::kDelete}};
    for (const auto& [vk, code] : kKeys)
        if (keyCode == vk) {
            k.code = code;
            k.character = code == EditorKey::kSpace ? ' ' : 0;
            return k;
        }
    if (keyCode != 0) return k;  // function keys, the keypad's operators: the host's
    k.code = EditorKey::CodeOfCharacter(static_cast<std::uint32_t>(key));
    if (k.code != EditorKey::kNone) k.character = static_cast<std::uint32_t>(key);
    return k;
}

// kResultFalse leaves the key to the host's shortcuts.
tresult Vst3EditorView::Key(char16 key, int16 keyCode, int16 modifiers, bool down) {
    return host_.Key(KeyOf(key, keyCode, modifiers, down)) ? kResultTrue : kResultFalse;
}

tresult Vst3EditorView::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
    return Key(key, keyCode, modifiers, true);
}
tresult Vst3EditorView::onKeyUp(char16 key, int16 keyCode, int16 modifiers) {
    return Key(key, keyCode, modifiers, false);
}

tresult Vst3EditorView::onFocus(TBool state) {
    host_.Focus(state != 0);
    return kResultOk;
}

tresult Vst3EditorView::canResize() {
    EditorExtent smallest, largest;
    return host_.SizeLimits(smallest, largest) ? kResultTrue : kResultFalse;
}

tresult Vst3EditorView::checkSizeConstraint(ViewRect* rect) {
    ZALT_HOST_CHECK(rect, kInvalidArgument);
    EditorExtent size{rect->right - rect->left, rect->bottom - rect->top};
    if (!host_.Constrain(size)) return kResultFalse;
    rect->right = rect->left + size.width;
    rect->bottom = rect->top + size.height;
    return kResultTrue;
}

tresult Vst3EditorView::getSize(ViewRect* size) {
    ZALT_HOST_CHECK(size, kInvalidArgument);
    if (!host_.HasEditor()) return kResultFalse;
    const EditorExtent e = host_.Size();
    *size = ViewRect{0, 0, e.width, e.height};
    return kResultOk;
}

tresult Vst3EditorView::onSize(ViewRect* newSize) {
    ZALT_HOST_CHECK(newSize, kInvalidArgument);
    const ViewRect r = *newSize;
    if (expectingSize_) {
        expectingSize_ = false;
        plugin_.Effect().EditorResized(EditorRect{r.left, r.top, r.right, r.bottom});
    } else {
        // A size we did not ask for is the user's, from dragging the host's
        // window (after checkSizeConstraint): the editor takes it and keeps it.
        host_.UserResized({r.right - r.left, r.bottom - r.top});
    }
    return kResultOk;
}

tresult Vst3EditorView::setFrame(IPlugFrame* frame) {
    frame_ = frame;
    return kResultOk;
}

tresult Vst3EditorView::setContentScaleFactor(float factor) {
    if (!host_.HasEditor()) return kResultFalse;
    return host_.SetScale(factor) ? kResultOk : kInvalidArgument;
}

bool Vst3EditorView::RequestSize(int width, int height) {
    if (!frame_ || !host_.HasEditor()) return false;
    expectingSize_ = true;
    ViewRect r{0, 0, width, height};
    return frame_->resizeView(this, &r) == kResultOk;
}

bool Vst3EditorView::RegisterTimer(int milliseconds, std::uintptr_t& key) {
    return runLoop_ && RegisterBridge<TimerBridge>(&host_, key, [&](TimerBridge* b) {
               return runLoop_->registerTimer(b, static_cast<TimerInterval>(milliseconds));
           });
}

bool Vst3EditorView::RegisterFd(int fd, std::uintptr_t& key) {
    return runLoop_ &&
           RegisterBridge<FdBridge>(&host_, key, [&](FdBridge* b) { return runLoop_->registerEventHandler(b, fd); });
}

void Vst3EditorView::UnregisterTimer(std::uintptr_t key) {
    UnregisterBridge<TimerBridge>(key, [this](TimerBridge* b) {
        if (runLoop_) runLoop_->unregisterTimer(b);
    });
}

void Vst3EditorView::UnregisterFd(std::uintptr_t key) {
    UnregisterBridge<FdBridge>(key, [this](FdBridge* b) {
        if (runLoop_) runLoop_->unregisterEventHandler(b);
    });
}

}  // namespace zalt::vst3
