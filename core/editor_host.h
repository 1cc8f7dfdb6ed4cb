#pragma once
#include <cstdint>

#include "core/editor_key.h"
#include "core/editor_link.h"
#include "core/editor_model.h"
#include "core/editor_size.h"
#include "core/ui_registrations.h"
#include "core/ui_run_loop.h"

namespace zalt {

// The editor as every plug-in format hosts it: each format's view, gui or UI
// is a thin adapter of its host's calls onto this. It opens and closes the
// editor's window in the host's parent window (with the opened and closing
// notices to the model), answers sizes, the snapping of a size the user
// drags to and the host's screen scale, lends the editor the host's event
// loop and undoes the registrations the editor leaves behind at close, and
// is the one place a format hands over keys and focus.
//
// Every call comes on the host's user-interface thread and takes no lock;
// bad values get false, never a crash.
class EditorHost final : public HostUiEvents, private UiRunLoop {
public:
    // The window API names a format uses for X11 and Win32; this build's.
    static constexpr const char* WindowApi(const char* x11, const char* win32) {
#if defined(_WIN32)
        return (void)x11, win32;
#else
        return (void)win32, x11;
#endif
    }
    // Whether `api` (a host's text, maybe null) is this build's of the two.
    static bool IsWindowApi(const char* api, const char* x11, const char* win32);

    // `editor` (null: the plug-in has none) and `loop` (null: the host lends
    // no loop) outlive this. UI thread; no allocation.
    EditorHost(EditorModel& model, EditorLink* editor, HostUiLoop* loop);
    // Closes an open window. UI thread.
    ~EditorHost();
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    bool HasEditor() const { return editor_ != nullptr; }
    EditorLink* Editor() const { return editor_; }

    // ---- Window. UI thread; Open allocates (the window, registrations).
    // Opens the editor in `parent` (a platform window handle; an X11 id as an
    // integer cast to a pointer) and tells the model once it opened. Null
    // parent: the host embeds in a window type we do not draw into; the
    // editor counts as open without a window. Opening while open makes the
    // window anew under the new parent, with no second notice.
    bool Open(void* parent);
    // Tells the model, closes the window and undoes every registration left.
    // Nothing when not open.
    void Close();
    bool IsOpen() const { return open_; }
    // The open editor's window handle, or null.
    void* Window() const { return window_; }
    // Whether the next window follows its parent's size on its own (hosts
    // that resize the parent and say nothing else).
    void FollowParentSize(bool follow);

    // ---- Sizes, physical pixels. UI thread; no allocation unless noted.
    EditorExtent Size() const;
    // Free resizing: the smallest and largest sizes and the snapping of a
    // proposed one (EditorSizing::Snap). False for a fixed-size editor.
    bool SizeLimits(EditorExtent& smallest, EditorExtent& largest) const;
    bool Constrain(EditorExtent& size) const;
    // The user dragged the host's window to `size`: the editor takes the
    // snapped size and keeps it. Answers whether its size changed; allocates then.
    bool UserResized(EditorExtent size);
    // The host's screen scale (> 0 and finite; else false and nothing
    // changes). An open window repaints at the new size and the model is
    // asked for it. May allocate (art and back buffer).
    bool SetScale(double scale);
    double Scale() const;

    // ---- Keys and focus. UI thread; no allocation. False: the key stays
    // the host's.
    bool Key(const EditorKey& key);
    void Focus(bool focused);

    // ---- HostUiEvents: the host's loop calling back with a key the format
    // registered through HostUiLoop.
    void TimerFired(std::uintptr_t key) override;
    void FdReadable(std::uintptr_t key, int fd) override;
    // Registrations the editor holds now.
    int RegistrationCount() const;

private:
    // ---- UiRunLoop, as the editor sees the host's loop.
    bool AddTimer(UiTimerClient* client, int milliseconds) override;
    bool AddFdWatch(UiFdClient* client, int fd) override;
    void RemoveTimer(UiTimerClient* client) override;
    void RemoveFdWatch(UiFdClient* client) override;
    void DropRegistrations();

    EditorModel& model_;
    EditorLink* editor_;
    HostUiLoop* loop_;
    bool open_ = false;
    void* window_ = nullptr;
    UiRegistrations<UiTimerClient, std::uintptr_t> timers_;
    UiRegistrations<UiFdClient, std::uintptr_t> fdWatches_;
};

}  // namespace zalt
