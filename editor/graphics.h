#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/editor_link.h"
#include "editor/bitmap_strip.h"
#include "editor/blend_spec.h"
#include "editor/control.h"
#include "editor/mouse_mods.h"
#include "editor/pixel_rect.h"
#include "editor/raster/raster_bitmap.h"

namespace zalt {

class PluginBase;

// The platform-neutral editor: owns the controls (list order = paint order,
// reverse = hit order) and the off-screen surface, runs the paint pass,
// collects what needs repainting and routes pointer and key events.
//
// Window-system seam. A window host (X11, Win32, …) derives from Graphics,
// overrides the virtual window operations below and drives the public entry
// points from its event loop, all on the host's user-interface thread:
//   - paint request with an update rectangle  → PaintRegion(r), which ends in PaintScreen(r)
//   - periodic tick every 1000 / FrameRate() ms → TimerTick()
//   - button press / release / drag while captured / left double click / wheel
//                                             → DispatchPress / DispatchRelease / DispatchDrag /
//                                               DispatchDoubleClick / DispatchWheel
//   - key down, translated to a key code      → DispatchKey; false means pass the key on
//   - after creating its window               → MarkAllDirty() so the first tick paints everything
// The base class is headless: it has no window, TimerTick paints at once into
// the surface, PaintScreen does nothing and bitmaps come from the resources
// compiled into the program. That is enough for tests and offline pictures.
//
// The audio thread only reaches ShowParamValue and ApplyHostValueAt, which
// touch per-control atomics and never block; the control list is fixed
// before the editor is attached.
class Graphics : public EditorLink {
public:
    static constexpr int kDefaultWidth = 304;
    static constexpr int kDefaultHeight = 416;
    static constexpr int kDefaultFrameRate = 25;

    // Key codes of DispatchKey.
    static constexpr int kKeySpace = 0, kKeyUp = 1, kKeyDown = 2, kKeyLeft = 3, kKeyRight = 4;
    static constexpr int kKeyDigit0 = 5;    // digits 0…9 → 5…14
    static constexpr int kKeyLetterA = 15;  // letters A…Z → 15…40

    explicit Graphics(PluginBase& plugin);
    // Destroys the controls from the last to the first, then the surface.
    // A window host must close its window in its own destructor: by the time
    // this one runs, its overrides are gone.
    ~Graphics() override;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // ---- Window-facing virtual operations (the seam) ----
    // All on the user-interface thread without the processing lock; window
    // creation and bitmap loading may allocate, painting does not.
    // Copies rectangle r of the surface to the window. Headless: nothing.
    virtual bool PaintScreen(const PixelRect& r);
    // Asks the window system to repaint r soon (without erasing); the repaint
    // must come back through PaintRegion. Headless: PaintRegion(r) at once.
    virtual void InvalidateRegion(const PixelRect& r);
    // Creates the child window inside `parent` (or recreates it when one
    // exists). Answers the new window's handle, or none. Headless: none.
    void* CreateEditorWindow(void* parent) override;
    void DestroyEditorWindow() override;
    virtual void* WindowHandle() const;
    bool HasWindow() const override { return WindowHandle() != nullptr; }
    // Decoded bitmap of a "PNG" resource, or none. Only a file name ending in
    // ".png" (any case) is accepted. Headless: resources compiled into the
    // program. Called at most once per resource id and process (strip cache).
    virtual std::unique_ptr<RasterBitmap> LoadPlatformBitmap(int resourceId, const char* fileName);

    // ---- EditorLink ----
    // ShowParamValue and ApplyHostValueAt: any thread (the audio thread for
    // automation and the needle), lock-free, no allocation. CreateSurface:
    // construction thread under the lock AttachEditor holds; allocates.
    void ShowParamValue(int index, double value, bool normalised) override;
    void CreateSurface() override;
    int ControlCount() const override { return static_cast<int>(controls_.size()); }
    void ApplyHostValueAt(int controlIndex, double value) override;
    int Width() const override { return width_; }
    int Height() const override { return height_; }

    // ---- Building (construction thread, before AttachEditor) ----
    // Appends at the end of the list; the editor owns the control.
    Control* AddControl(std::unique_ptr<Control> control);
    // Inserts at position 0: painted first, hit last.
    Control* AddBackground(std::unique_ptr<Control> control);
    BitmapStrip LoadStrip(int resourceId, const char* fileName, int frameCount);

    // ---- Drawing, for controls' Paint (clipped to the paint region) ----
    // No blend spec: BlendAlpha at weight 1. Always answers true.
    bool BlitStrip(const BitmapStrip& strip, const PixelRect& dest, int sourceX, int sourceY,
                   const BlendSpec* blend = nullptr);
    // frame is 1-based.
    bool BlitStripFrame(const BitmapStrip& strip, const PixelRect& dest, int frame, const BlendSpec& blend);

    // ---- Entry points for the window host (user-interface thread) ----
    // Paints every visible control overlapping r, clipped to r, marks every
    // control clean, then PaintScreen(r).
    bool PaintRegion(const PixelRect& r);
    // Unions the rectangles of controls needing a repaint into `accumulator`
    // (passed in empty); true when any control needed one.
    bool CollectDirtyRect(PixelRect& accumulator);
    // One repaint check: dirty controls' union goes to InvalidateRegion.
    // Answers whether anything was dirty.
    bool TimerTick();
    void MarkAllDirty();
    void DispatchPress(int x, int y, const MouseMods& mods);
    void DispatchDrag(int x, int y, const MouseMods& mods);
    void DispatchRelease(int x, int y, const MouseMods& mods);
    // True would ask the window to keep the pointer captured; always false.
    bool DispatchDoubleClick(int x, int y, const MouseMods& mods);
    void DispatchWheel(int x, int y, const MouseMods& mods, int notches);
    bool DispatchKey(int x, int y, int keyCode);

    // ---- Inspection ----
    Control* ControlAt(int index);
    const Control* ControlAt(int index) const;
    SurfaceBitmap* Surface() { return surface_.get(); }
    const SurfaceBitmap* Surface() const { return surface_.get(); }
    const PixelRect& CurrentPaintRegion() const { return paintRegion_; }
    int FrameRate() const { return frameRate_; }
    int CaptureIndex() const { return captureIndex_; }
    PluginBase& Plugin() const { return plugin_; }

private:
    // List position of the topmost visible, enabled control containing the
    // point, or -1.
    int HitSearch(int x, int y) const;
    void ClearCapture();

    std::vector<std::unique_ptr<Control>> controls_;
    PluginBase& plugin_;
    PixelRect paintRegion_;
    std::unique_ptr<SurfaceBitmap> surface_;
    std::int32_t width_ = kDefaultWidth;
    std::int32_t height_ = kDefaultHeight;
    std::int32_t frameRate_ = kDefaultFrameRate;
    std::int32_t captureIndex_ = -1;
    std::int32_t lastX_ = 0;
    std::int32_t lastY_ = 0;
};

// True when the file name's extension (text after the last '.') is "png" in
// any letter case. Window hosts use it in their LoadPlatformBitmap too.
bool HasPngExtension(const char* fileName);

}  // namespace zalt
