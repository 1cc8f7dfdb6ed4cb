// The editor's Windows window host: a child window inside the host's window,
// Win32 messages turned into the graphics core's entry points, a 40 ms repaint
// timer, GDI copies of the surface and bitmaps read from the module's own
// "PNG" resources. Windows handles are kept as void* here so that the rest of
// the editor never sees <windows.h>.
#pragma once

#include <cstdint>
#include <memory>

#include "editor/graphics.h"
#include "editor/key_sources.h"

namespace zalt {

class Win32Graphics : public Graphics {
public:
    static constexpr const char* kWindowClassName = "ZaltEditorWindow";
    static constexpr const char* kWindowTitle = "Zalt";
    static constexpr unsigned kTimerId = 2;

    // `moduleInstance` (an HINSTANCE) owns the window class and the bitmap
    // resources; none means the module this code was linked into.
    Win32Graphics(EditorModel& model, void* moduleInstance);
    // Closes the window first: the overrides are gone once Graphics' own
    // destructor runs.
    ~Win32Graphics() override;

    // UI thread (WM_PAINT); no allocation; no processing lock.
    bool PaintScreen(const PixelRect& r) override;
    // UI thread (timer tick); no allocation; no processing lock.
    void InvalidateRegion(const PixelRect& r) override;
    // UI thread (editor view attach); may allocate (window, class); no processing lock.
    void* CreateEditorWindow(void* parent) override;
    // UI thread (view removal, WM_CLOSE, destruction); no allocation; no processing lock.
    void DestroyEditorWindow() override;
    // Any thread; no allocation; no processing lock.
    void* WindowHandle() const override { return window_; }
    // UI thread (the first surface that needs the picture); allocates the
    // decoded bitmap; no processing lock.
    std::unique_ptr<RasterBitmap> LoadPlatformBitmap(int resourceId, const char* fileName) override;
    // UI thread; the module's resource bytes in place; no allocation; no lock.
    bool PlatformBitmapBytes(int resourceId, const char* fileName, const unsigned char*& data,
                             std::size_t& size) override;
    // Construction thread; reads the resource's PNG header only; no lock.
    bool PlatformBitmapSize(int resourceId, const char* fileName, int& width, int& height) override;
    // UI thread; no allocation; no lock. The DPI of the screen the editor
    // opens on (96 dpi = 1).
    double SystemScale() const override;
    // UI thread (scale change while open); no allocation; no lock.
    void SurfaceResized() override;

    // UI thread; no allocation; no lock. SetFocus on the editor's window,
    // remembering the window that had it; given back there (or to the
    // parent, when that one is gone).
    void TakeKeyboardFocus() override;
    void ReleaseKeyboardFocus() override;
    // A key the host hands over (VST 3 onKeyDown). UI thread; no allocation;
    // no lock. A copy of a key the window already received acts once.
    bool OnKey(const EditorKey& key) override;
    // A key from the window's own messages; false when the editor left it.
    // `copy` says the host handed it over already. UI thread; no allocation.
    bool OnWindowKey(const EditorKey& key, bool& copy);
    // The WM_KEYDOWN whose WM_CHAR is awaited, to pass on to the host when
    // the editor leaves the character. UI thread.
    struct PendingKey {
        bool waiting = false;
        std::uintptr_t wParam = 0;
        std::intptr_t lParam = 0;
    };
    PendingKey& Pending() { return pending_; }
    void ForgetKeys() { keySources_.Forget(); }

    void* ModuleInstance() const { return moduleInstance_; }

    // Editor windows open in this process, across all instances; the window
    // class is registered while it is above zero. UI thread only.
    static int OpenWindowCount();

    // The editor's key for WM_KEYDOWN / WM_KEYUP's virtual key with the
    // modifiers held. Keys that type a character (space, digits, letters)
    // carry it, as when no WM_CHAR follows (a host that does not translate
    // its messages); the window takes typed characters from WM_CHAR when one
    // does. Any thread; no allocation.
    static EditorKey KeyOf(unsigned virtualKey, bool shift, bool control, bool alt, bool down);
    // The editor's key for WM_CHAR's character (printable ASCII, else none).
    static EditorKey CharacterKey(unsigned character, bool shift, bool control, bool alt);
    // Wheel notches from WM_MOUSEWHEEL's wParam: the signed high word over
    // 120, truncated toward zero.
    static int WheelNotches(std::uintptr_t wParam);

    // Whether Windows was asked to report the pointer leaving the window
    // (it reports that once per asking). UI thread.
    bool TrackingLeave() const { return trackingLeave_; }
    void SetTrackingLeave(bool flag) { trackingLeave_ = flag; }

private:
    void* moduleInstance_;
    void* window_ = nullptr;
    bool trackingLeave_ = false;
    void* focusBefore_ = nullptr;
    KeySources keySources_;
    PendingKey pending_;
};

// The resource module handle the module's entry sets (InitDll) and every
// Windows editor the effect builds is given. Process-wide; none until set.
void SetEditorResourceModule(void* moduleInstance);
void* EditorResourceModule();

}  // namespace zalt
