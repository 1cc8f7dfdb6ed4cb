#pragma once
#include <cstdint>

#include "core/ui_run_loop.h"
#include "editor/graphics.h"
#include "editor/key_sources.h"

union _XEvent;

namespace zalt {

// The editor's window on X11: a borderless child of the window id the host
// hands over, on a connection of our own (one per process, opened with the
// first editor window and closed with the last). The 40 ms repaint timer and
// the connection's events run through the host's run loop (UseRunLoop); the
// editor never starts a thread or a loop of its own. Without a run loop the
// window still shows the editor, as a static picture the X server repaints.
//
// Everything here runs on the host's user-interface thread. X errors on our
// connection are recorded, never fatal, so a bad or vanished parent window
// costs a failed attach and nothing more.
class X11Graphics : public Graphics, private UiTimerClient {
public:
    explicit X11Graphics(EditorModel& model);
    // Closes the window first: Graphics' destructor can no longer reach ours.
    ~X11Graphics() override;

    // UI thread; no allocation; no lock. XPutImage of r (clipped to the surface).
    bool PaintScreen(const PixelRect& r) override;
    // UI thread; allocates (window, image, connection on first use); no lock.
    // Answers the window id as a pointer, or none when the parent is bad, the
    // display cannot be opened or the server refuses.
    void* CreateEditorWindow(void* parent) override;
    // UI thread; frees; no lock. Unregisters timer and fd watch before the window goes.
    void DestroyEditorWindow() override;
    // Any thread; no allocation; no lock.
    void* WindowHandle() const override;
    // UI thread; no allocation; no lock.
    void UseRunLoop(UiRunLoop* loop) override;
    // UI thread; no lock; loads libX11 on first use and may open a short
    // connection. Xft.dpi / 96 from the server's resource database, else
    // GDK_SCALE, else 1. Hosts ask for the size before the first window, so
    // this never waits for a window to have loaded the library.
    double SystemScale() const override;
    // UI thread; allocates the new image; no lock. Resizes the window and
    // renews its size hints.
    void SurfaceResized() override;
    // UI thread; no allocation; no lock. Takes effect with the next window.
    void FollowParentSize(bool follow) override { followParent_ = follow; }
    // UI thread; no allocation; no lock. The input focus moves to the editor's
    // window, remembering where it was; given back there (or to the parent,
    // when it was nowhere in particular or that window is gone).
    void TakeKeyboardFocus() override;
    void ReleaseKeyboardFocus() override;
    // A key the host hands over (VST 3 onKeyDown). UI thread; no allocation;
    // no lock. A copy of a key the window already received is not acted on
    // twice.
    bool OnKey(const EditorKey& key) override;

    // Process-wide facts, for tests. UI thread.
    static int OpenWindowCount();
    static bool ConnectionOpen();
    static unsigned long RecordedErrorCount();

    // Double-click limits: the second left press must come within this time
    // and distance of the first.
    static constexpr unsigned long kDoubleClickMs = 400;
    static constexpr int kDoubleClickSlop = 4;

    // The editor's key for a key event: its keysym and the text it types as
    // XLookupString gives them, and the event's modifier state. Any thread.
    static EditorKey KeyOf(unsigned long keysym, unsigned state, const char* text, int length, bool down);

    // Scale for a resource database string's Xft.dpi (96 dpi = 1), else for
    // the GDK_SCALE text; 0 when neither says anything usable.
    static double ScaleFromDesktop(const char* resources, const char* gdkScale);

private:
    friend struct X11Connection;
    // UI thread; no allocation; no lock.
    void OnUiTimer() override;
    void HandleEvent(_XEvent& event);
    void ForwardKey(_XEvent& event);
    void OnWindowKey(_XEvent& event);
    // Sets the input focus on `to`; false when the server refused it.
    bool FocusOn(unsigned long to);
    void ReleaseWindowResources();
    // WM_NORMAL_HINTS on our window: the current size, the smallest and
    // largest the editor takes and its aspect, for embedders and window
    // managers that size the parent from the child. UI thread; no lock.
    void HintSizes();
    // The XImage over the surface (or a converted copy when the visual's
    // layout differs). UI thread; allocates.
    void BuildImage();
    void DropImage();

    unsigned long window_ = 0;
    unsigned long parent_ = 0;
    bool windowGone_ = false;  // the server destroyed it with its parent
    void* gc_ = nullptr;       // GC
    void* image_ = nullptr;    // XImage over the surface, or a converted copy
    bool imageIsSurface_ = false;
    void* visual_ = nullptr;  // Visual* of the window
    int depth_ = 0;
    unsigned long staticPicture_ = 0;  // background pixmap when nothing drives repaints
    UiRunLoop* nextLoop_ = nullptr;    // loop for the next window
    UiRunLoop* windowLoop_ = nullptr;  // loop the open window was made with
    bool timerRunning_ = false;
    PixelRect exposed_;
    unsigned buttonsDown_ = 0;  // bit per button 1..3 since our press (implicit grab)
    unsigned long lastLeftTime_ = 0;
    int lastLeftX_ = 0, lastLeftY_ = 0;
    bool lastLeftValid_ = false;
    bool followParent_ = false;
    KeySources keySources_;
    unsigned long focusBefore_ = 0;           // the focus window when we took it (0: none recorded)
    unsigned long eventTime_ = 0;             // server time of the newest press, for focus requests
    bool watchingParent_ = false;             // our connection selected the parent's structure events
    int parentWidth_ = 0, parentHeight_ = 0;  // as last seen: a move alone resizes nothing
};

}  // namespace zalt
