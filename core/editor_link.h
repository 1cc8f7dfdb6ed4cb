#pragma once

#include "core/editor_key.h"
#include "core/editor_size.h"

namespace zalt {

class UiRunLoop;

// What the plug-in core needs of an attached editor. The editor implements it,
// so the core never includes editor code. The base owns the attached editor.
class EditorLink {
public:
    virtual ~EditorLink() = default;
    // Gives every control bound to parameter `index` the value (normalised,
    // or plain when `normalised` is false). Any thread; takes no lock and never
    // blocks, because the audio thread calls it for host automation.
    virtual void ShowParamValue(int index, double value, bool normalised) = 0;
    // Called once by AttachEditor, under its lock. Editors whose back buffer
    // exists only while a window is open have nothing to do here.
    virtual void CreateSurface() = 0;
    virtual int ControlCount() const = 0;
    // Hands a value to the control at list position `controlIndex` through its
    // plug-side setter. Audio thread, lock-free, no allocation.
    virtual void ApplyHostValueAt(int controlIndex, double value) = 0;

    // For the host's editor view, user-interface thread only. The view offers
    // the host the editor's size and opens the editor's window inside the parent
    // window the host hands over (a platform window handle; an X11 window id
    // travels as an integer cast to a pointer). Opening while a window exists
    // recreates it under the new parent. Editors without a window system
    // answer none and 0. Width and Height are in physical (device) pixels:
    // the layout size times Scale().
    virtual int Width() const { return 0; }
    virtual int Height() const { return 0; }
    // Device pixels per layout pixel. A host that knows the screen's scale
    // hands it over with SetScale (before or while the window is open; the
    // editor then resizes its window and repaints); 0 withdraws it, and the
    // editor falls back on the desktop's setting. Values are limited to 1…3.
    // UI thread; may allocate (art for a new scale, a new back buffer).
    virtual void SetScale(double scale) { (void)scale; }
    virtual double Scale() const { return 1.0; }
    virtual void* CreateEditorWindow(void* parent) { return (void)parent, nullptr; }
    virtual void DestroyEditorWindow() {}
    // The host's run loop for the window the next CreateEditorWindow opens
    // (nullptr withdraws it; the view sets it around each CreateEditorWindow).
    // A window keeps using the loop it was opened with until it is destroyed,
    // so the caller keeps `loop` alive until then. Editors that need no loop
    // ignore it.
    virtual void UseRunLoop(UiRunLoop* loop) { (void)loop; }

    // Free resizing, for the host's editor view. A fixed-size editor answers
    // false and leaves sizes as they are.
    // The smallest and largest sizes the user may drag the editor to; the
    // smallest gives the aspect every size keeps. UI thread; no allocation; no lock.
    virtual bool SizeLimits(EditorExtent& smallest, EditorExtent& largest) const {
        return (void)smallest, (void)largest, false;
    }
    // The size nearest a proposed one that the editor can take (see
    // EditorSizing::Snap). UI thread; no allocation; no lock.
    virtual bool ConstrainSize(EditorExtent& size) const { return (void)size, false; }
    // The user resized the host's window: the editor takes ConstrainSize's
    // size and keeps it for this window and the next ones, until the host
    // hands over a new screen scale; an open window is resized and repainted.
    // Answers whether the size changed. UI thread; allocates when it changed; no lock.
    virtual bool ResizeTo(EditorExtent size) { return (void)size, false; }
    // Whether the next window follows its parent's size on its own: for hosts
    // that resize the parent window and tell the plug-in nothing else (LV2).
    // UI thread; no allocation; no lock.
    virtual void FollowParentSize(bool follow) { (void)follow; }

    // Keys and focus, from the editor host (what a format hands over) and
    // from the editor's own window alike. Answers whether the editor took
    // the key; a key it does not take stays the host's (its shortcuts).
    // UI thread; no allocation; no lock.
    virtual bool OnKey(const EditorKey& key) { return (void)key, false; }
    virtual void OnFocus(bool focused) { (void)focused; }
};

}  // namespace zalt
