#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/editor_link.h"
#include "editor/bitmap_strip.h"
#include "editor/blend_spec.h"
#include "editor/control.h"
#include "editor/mouse_mods.h"
#include "editor/pixel_rect.h"
#include "editor/raster/raster_bitmap.h"

namespace zalt {

class EditorModel;
class ReadoutControl;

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
//   - pointer moving with no button held / leaving the window
//                                             → DispatchHover / DispatchLeave
//   - key down / up, translated to EditorKey   → OnKey, the one entry the editor host's
//                                               keys take too; false means pass the key on
//   - after creating its window               → MarkAllDirty() so the first tick paints everything
// The base class is headless: it has no window, TimerTick paints at once into
// the surface, PaintScreen does nothing and bitmaps come from the resources
// compiled into the program. That is enough for tests and offline pictures.
//
// Two kinds of pixels. Controls, hit tests, drags and every PixelRect the
// controls see are in layout pixels (304 × 416 whatever the screen). The
// surface and the window are in physical pixels, the layout times Scale():
// window hosts turn pointer positions into layout pixels with ToLogical
// before dispatching, and PaintScreen gets physical rectangles. Scale 1 paints
// the 1x art one to one, scale 2 the 2x art; other scales paint art resampled
// once per process from the nearest larger set.
//
// Laziness. Laying out an editor reads only the PNG headers; the surface
// exists only between OpenSurface and CloseSurface (window hosts call them
// around their window's life, headless users around their painting), and art
// is decoded on the first OpenSurface that needs it at that scale, then
// shared by every editor in the process. Strips of many frames (the knobs)
// are decoded or resampled a frame at a time, when a paint first shows that
// frame.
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
    static constexpr int kKeySpace = EditorKey::kSpace, kKeyUp = EditorKey::kUp, kKeyDown = EditorKey::kDown,
                         kKeyLeft = EditorKey::kLeft, kKeyRight = EditorKey::kRight;
    static constexpr int kKeyDigit0 = EditorKey::kDigit0;    // digits 0…9 → 5…14
    static constexpr int kKeyLetterA = EditorKey::kLetterA;  // letters A…Z → 15…40

    explicit Graphics(EditorModel& model);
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
    bool HasWindow() const { return WindowHandle() != nullptr; }
    // Decoded bitmap of a "PNG" resource, or none. Only a file name ending in
    // ".png" (any case) is accepted. Headless: resources compiled into the
    // program. Called at most once per resource id and process (strip cache),
    // when a surface first needs it, and not at all for a strip that
    // PlatformBitmapBytes lends as a frame-indexed PNG (decoded frame by
    // frame instead); the 2x art is asked for as kHiResResourceOffset + id
    // with "@2x" before the file's extension. UI thread; allocates; no lock.
    virtual std::unique_ptr<RasterBitmap> LoadPlatformBitmap(int resourceId, const char* fileName);
    // The bytes of the same resource, read in place (they stay valid while
    // the module is loaded), for decoding a strip frame by frame. False when
    // the platform cannot lend them; the strip is then decoded whole through
    // LoadPlatformBitmap. Headless: resources compiled into the program. UI
    // thread; no allocation.
    virtual bool PlatformBitmapBytes(int resourceId, const char* fileName, const unsigned char*& data,
                                     std::size_t& size);
    // Size of the same resource from its PNG header, without decoding. False
    // when LoadPlatformBitmap would give none. Construction thread (LoadStrip).
    virtual bool PlatformBitmapSize(int resourceId, const char* fileName, int& width, int& height);
    // The desktop's scale, for when no host gives one. Headless: 1. Asked at
    // most once per editor, on the UI thread, the first time a size or a
    // surface is needed without a host scale. May allocate.
    virtual double SystemScale() const;
    // The surface was made anew at another size while a window is open (a
    // scale change): the window host resizes its window and rebuilds what it
    // keeps over the surface. A full repaint follows. UI thread; may allocate.
    virtual void SurfaceResized() {}
    // Keyboard focus for the editor's window: taken when the user clicks the
    // editor, so its keys come here; given back (to the host's window) when
    // the user is done with the keyboard, so the host's shortcuts work
    // again. Headless: nothing. UI thread; no allocation.
    virtual void TakeKeyboardFocus() {}
    virtual void ReleaseKeyboardFocus() {}

    static constexpr int kHiResResourceOffset = 100;
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 3.0;

    // ---- EditorLink ----
    // ShowParamValue and ApplyHostValueAt: any thread (the audio thread for
    // automation and the needle), lock-free, no allocation. CreateSurface:
    // construction thread under the lock AttachEditor holds; allocates
    // nothing, as the surface waits for OpenSurface.
    void ShowParamValue(int index, double value, bool normalised) override;
    void CreateSurface() override {}
    int ControlCount() const override { return static_cast<int>(controls_.size()); }
    void ApplyHostValueAt(int controlIndex, double value) override;
    // Physical size: the layout size at the current scale. UI thread.
    int Width() const override { return ToPhysical(width_); }
    int Height() const override { return ToPhysical(height_); }
    // UI thread; a change while the surface exists makes it anew, resolves
    // the art for the new scale, calls SurfaceResized and repaints everything
    // once. Allocates then.
    void SetScale(double scale) override;
    double Scale() const override { return ScalePercent() / 100.0; }
    // Free resizing over the scales 1…3 (EditorSizing). UI thread; no lock;
    // only ResizeTo allocates, making the surface anew like SetScale when the
    // size changes.
    bool SizeLimits(EditorExtent& smallest, EditorExtent& largest) const override;
    bool ConstrainSize(EditorExtent& size) const override;
    bool ResizeTo(EditorExtent size) override;
    EditorSizing Sizing() const;

    // ---- Surface and scale (UI thread) ----
    // Makes the surface at the physical size and resolves the art for the
    // current scale (decoding or resampling what this process lacks), and
    // marks every control dirty. Allocates. Nothing when it already exists.
    // Opening and closing both forget where the pointer was (no hover, the
    // readout hidden).
    void OpenSurface();
    // Frees the surface; the shared art stays.
    void CloseSurface();
    // The scale in whole percent, as the art cache keys it (100…300).
    int ScalePercent() const;
    int LayoutWidth() const { return width_; }
    int LayoutHeight() const { return height_; }
    // Layout → physical: each coordinate times the scale, rounded to nearest.
    int ToPhysical(int layout) const;
    PixelRect ToPhysical(const PixelRect& layout) const;
    // Physical → layout: the layout pixel that holds the physical one.
    int ToLogical(int physical) const;
    // The layout rectangle that covers a physical one.
    PixelRect LogicalCover(const PixelRect& physical) const;
    // Art entries resolved for the current scale (0 before OpenSurface), and
    // the art a resource paints from now (null when not resolved).
    int ResolvedArtCount() const;
    const RasterBitmap* ResolvedArt(int resourceId) const;

    // ---- Building (construction thread, before AttachEditor) ----
    // Appends at the end of the list; the editor owns the control.
    Control* AddControl(std::unique_ptr<Control> control);
    // Inserts at position 0: painted first, hit last.
    Control* AddBackground(std::unique_ptr<Control> control);
    // The readout that names the control under the pointer or in a drag
    // (one of this editor's controls, or none). Every tick shows the
    // parameter of the control captured by a drag, else of the one the
    // pointer rests on, with its value as hosts show it; with neither, it
    // hides after kReadoutLingerTicks, so passing between two controls
    // does not blink it.
    // While the pointer rests on the readout's glass it keeps showing, so
    // it can be clicked to type a value.
    void SetReadout(ReadoutControl* readout) { readout_ = readout; }
    static constexpr int kReadoutLingerTicks = 10;
    // The controls Tab visits, by list position, in reading order (copied;
    // allocates). Without one, Tab visits every bound control in list order.
    void SetFocusOrder(const std::vector<int>& order) { focusOrder_ = order; }
    // The focus mark's four corner brackets, one frame each (top left, top
    // right, bottom left, bottom right), laid kFocusGap outside the control.
    void SetFocusArt(const BitmapStrip& corners) { focusCorners_ = corners; }
    static constexpr int kFocusGap = 2;
    BitmapStrip LoadStrip(int resourceId, const char* fileName, int frameCount);

    // ---- Drawing, for controls' Paint (clipped to the paint region) ----
    // No blend spec: BlendAlpha at weight 1. Always answers true.
    bool BlitStrip(const BitmapStrip& strip, const PixelRect& dest, int sourceX, int sourceY,
                   const BlendSpec* blend = nullptr);
    // frame is 1-based.
    bool BlitStripFrame(const BitmapStrip& strip, const PixelRect& dest, int frame, const BlendSpec& blend);

    // ---- Entry points for the window host (user-interface thread) ----
    // Paints every visible control overlapping r (layout pixels), clipped to
    // r, marks every control clean, then PaintScreen(r in physical pixels).
    bool PaintRegion(const PixelRect& r);
    // Unions the rectangles of controls needing a repaint into `accumulator`
    // (passed in empty); true when any control needed one.
    bool CollectDirtyRect(PixelRect& accumulator);
    // One repaint check: brings the readout up to date, then the dirty
    // controls' union goes to InvalidateRegion. Answers whether anything
    // was dirty.
    bool TimerTick();
    void MarkAllDirty();
    // A left press with control held on a control that resets
    // (Control::ResetToDefault) resets it as one whole host gesture (begin,
    // value, end) and takes no capture; its release ends nothing more.
    void DispatchPress(int x, int y, const MouseMods& mods);
    void DispatchDrag(int x, int y, const MouseMods& mods);
    void DispatchRelease(int x, int y, const MouseMods& mods);
    // On a bound control: one host gesture around the control's reset (or,
    // for a control that does not reset, its HandleDoubleClick); the release
    // that follows ends nothing more. True would ask the window to keep the
    // pointer captured; always false.
    bool DispatchDoubleClick(int x, int y, const MouseMods& mods);
    // The pointer rests at (x, y) with no button held / has left the window.
    void DispatchHover(int x, int y, const MouseMods& mods);
    void DispatchLeave();
    void DispatchWheel(int x, int y, const MouseMods& mods, int notches);
    bool DispatchKey(int x, int y, int keyCode);
    // Keys, in this order: an open text field takes its editing keys; Tab
    // and Shift+Tab move the focus mark; Escape hides it and gives the
    // keyboard back (ReleaseKeyboardFocus); the focused control takes its
    // keys (arrows, Page Up/Down, Home, Delete, Enter, and Space on a stepped
    // control), each change one host gesture; with no focus a press goes to
    // the control under the pointer. The release of a key taken is taken
    // too; every other key is left to the host (false). UI thread; no
    // allocation; the processing lock only inside the edit.
    bool OnKey(const EditorKey& key) override;
    void OnFocus(bool focused) override { (void)focused; }

    // ---- Keyboard focus and the text field (UI thread; no allocation) ----
    // Makes the control at a list position the focused one (false for one
    // that is not bound or not there), with its mark shown or not.
    bool FocusControl(int index, bool showMark);
    // List position of the focused control, or -1; whether its mark shows.
    int FocusIndex() const { return focusIndex_; }
    bool FocusMarkShown() const { return focusIndex_ >= 0 && focusShown_; }
    // Where the focus mark lies around a control (layout pixels).
    PixelRect FocusMarkRect(int index) const;
    // Opens the readout as a text field on the value of the control at a
    // list position; false without a readout or for an unbound control.
    bool OpenTextField(int index);
    bool TextFieldOpen() const;
    // List position of the control the readout shows (or last showed), -1.
    int ReadoutIndex() const { return readoutIndex_; }

    // ---- Inspection ----
    Control* ControlAt(int index);
    const Control* ControlAt(int index) const;
    SurfaceBitmap* Surface() { return surface_.get(); }
    const SurfaceBitmap* Surface() const { return surface_.get(); }
    const PixelRect& CurrentPaintRegion() const { return paintRegion_; }
    int FrameRate() const { return frameRate_; }
    int CaptureIndex() const { return captureIndex_; }
    // List position of the control the pointer rests on, or -1.
    int HoverIndex() const { return hoverIndex_; }
    ReadoutControl* Readout() const { return readout_; }
    EditorModel& Model() const { return model_; }

private:
    // One resource a strip of this editor paints from, and its art at the
    // current scale (none until resolved).
    struct ArtSlot {
        int resourceId;
        int frameCount;
        std::string fileName;
        const RasterBitmap* bitmap;
    };

    // List position of the topmost visible, enabled control containing the
    // point, or -1.
    int HitSearch(int x, int y) const;
    void ClearCapture();
    void UpdateReadout();
    // The text the readout shows for a control's value, unit included.
    bool ValueTextOf(const Control& c, char (&text)[32]) const;
    // Sets a control's parameter to a plain value as one host gesture.
    void EditAsGesture(Control& c, double normalised);
    bool FocusKey(const EditorKey& key);
    // 1: the open field took the key; 0: it is the host's; -1: no field
    // (or it closed), handle the key as usual.
    int FieldKey(const EditorKey& key);
    void ApplyField();
    void CancelField();
    void MoveFocus(bool backwards);
    bool Focusable(int index) const;
    void PaintFocusMark();
    void DirtyFocusMark();
    void ForgetPointer();
    // The art a strip paints from at the current scale; resolves it on first
    // use. Null when the resource cannot be had.
    const RasterBitmap* ArtFor(const BitmapStrip& strip);
    const RasterBitmap* Resolve(ArtSlot& slot);
    const RasterBitmap* LoadArt(const ArtSlot& slot, int scalePercent);
    // Enters a frame-indexed resource lazily; null when it is not one.
    const RasterBitmap* LoadFrameByFrame(const ArtSlot& slot, int scalePercent, int resourceId, const char* fileName);
    void ResolveAllArt();
    // After the scale in use changed from `before`: the surface at the new
    // size, SurfaceResized and a full repaint, when a surface exists.
    void ScaleChanged(int before);

    std::vector<std::unique_ptr<Control>> controls_;
    EditorModel& model_;
    PixelRect paintRegion_;
    PixelRect physicalPaintRegion_;
    std::unique_ptr<SurfaceBitmap> surface_;
    std::vector<ArtSlot> art_;
    int hostScalePercent_ = 0;            // 0: none given
    int chosenPercent_ = 0;               // the size the user chose; 0: none
    mutable int systemScalePercent_ = 0;  // 0: not asked yet
    std::int32_t width_ = kDefaultWidth;
    std::int32_t height_ = kDefaultHeight;
    std::int32_t frameRate_ = kDefaultFrameRate;
    std::int32_t captureIndex_ = -1;
    std::int32_t lastX_ = 0;
    std::int32_t lastY_ = 0;
    ReadoutControl* readout_ = nullptr;
    std::int32_t hoverIndex_ = -1;
    std::int32_t readoutLinger_ = 0;
    // Where the pointer was last seen, layout pixels, for keys.
    std::int32_t pointerX_ = -1;
    std::int32_t pointerY_ = -1;
    int takenKey_ = EditorKey::kNone;
    std::vector<int> focusOrder_;
    BitmapStrip focusCorners_;
    std::int32_t focusIndex_ = -1;
    bool focusShown_ = false;
    // The mark's area waiting for a repaint (where it was or now is).
    PixelRect focusDirty_;
    bool focusDirtyPending_ = false;
    std::int32_t readoutIndex_ = -1;
    std::int32_t fieldIndex_ = -1;
    bool overReadout_ = false;
    // A reset or the host's menu took the press (or double click): its
    // release is not a gesture end.
    bool swallowRelease_ = false;
};

// True when the file name's extension (text after the last '.') is "png" in
// any letter case. Window hosts use it in their LoadPlatformBitmap too.
bool HasPngExtension(const char* fileName);

}  // namespace zalt
