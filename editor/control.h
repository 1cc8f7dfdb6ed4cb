#pragma once
#include <atomic>
#include <cstdint>
#include <deque>

#include "editor/blend_spec.h"
#include "editor/mouse_mods.h"
#include "editor/pixel_rect.h"

namespace zalt {

class Graphics;
class EditorModel;

// An extra parameter a control shows besides its main binding.
struct AuxBinding {
    AuxBinding(int index, double v) : value(v), paramIndex(index) {}
    std::atomic<double> value;
    std::int32_t paramIndex;
};

// One element of the editor. Values are normalised (0…1).
//
// Threads: everything runs on the user-interface thread except
// ApplyHostValue / ApplyHostAuxValue, which the audio thread also calls (host
// automation, the meter needle). The fields those write — value, default
// value, dirty, pending repaint, aux values — are each atomic with relaxed
// ordering: the audio thread must never wait for the editor, and a repaint
// one tick late is harmless. The last writer of the value wins.
class Control {
public:
    Control(EditorModel& model, const PixelRect& rect, int paramIndex, BlendSpec blend);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // UI thread, no lock held, no allocation: pointer and key events.
    virtual void HandlePress(int x, int y, const MouseMods& mods);
    virtual void HandleRelease(int x, int y, const MouseMods& mods);
    virtual void HandleDrag(int x, int y, int dx, int dy, const MouseMods& mods);
    virtual void HandleDoubleClick(int x, int y, const MouseMods& mods);
    virtual void HandleWheel(int x, int y, const MouseMods& mods, int notches);
    virtual bool HandleKey(int x, int y, int keyCode);
    virtual void HandleHoverMove(int x, int y, const MouseMods& mods);
    virtual void HandleHoverLeave();
    // UI thread during a paint pass; no lock, no allocation.
    virtual bool Paint(Graphics& graphics) = 0;
    // Audio or UI thread; lock-free, no allocation (atomic fields only).
    virtual void ApplyHostValue(double v);
    // UI thread; no lock, no allocation. Whether a double click or a
    // control-click returns this control to its parameter's default
    // (ResetToDefault) rather than reaching HandleDoubleClick / HandlePress.
    virtual bool CanReset() const;
    // UI thread; takes the processing lock inside the plug-in's
    // ParameterEditedInEditor; no allocation. The editor sends the host's
    // gesture begin and end around it.
    virtual void ResetToDefault();
    // UI thread; no lock, no allocation.
    virtual void AcceptEnteredText(const char* text);
    virtual void SetHidden(bool flag);
    virtual void SetGreyed(bool flag);
    virtual bool ContainsPoint(int x, int y) const;
    // UI thread; with send, takes the processing lock inside the plug-in's
    // ParameterEditedInEditor; no allocation.
    virtual void MarkDirty(bool send);
    // UI thread (paint pass); lock-free, no allocation.
    virtual void MarkClean();
    virtual bool NeedsRepaint() const;
    // Audio or UI thread; lock-free, no allocation.
    virtual void ApplyHostAuxValue(int bindingIndex, double v);

    double Value() const { return value_.load(std::memory_order_relaxed); }
    void SetValue(double v) { value_.store(v, std::memory_order_relaxed); }
    double DefaultValue() const { return defaultValue_.load(std::memory_order_relaxed); }
    bool PendingRepaint() const { return pendingRepaint_.load(std::memory_order_relaxed); }

    const PixelRect& Rect() const { return rect_; }
    const PixelRect& TargetRect() const { return targetRect_; }
    int ParamIndex() const { return paramIndex_; }
    bool IsHidden() const { return hidden_; }
    bool IsGreyed() const { return greyed_; }
    const BlendSpec& Blend() const { return blend_; }
    EditorModel& Model() const { return model_; }

    // Auxiliary bindings are set up at construction, before the editor is
    // attached; the list never changes afterwards.
    void AddAuxBinding(int paramIndex, double value = 0.0);
    int AuxBindingCount() const { return static_cast<int>(aux_.size()); }
    // Position of the first auxiliary binding naming the parameter, or -1.
    int FindAuxBinding(int paramIndex) const;
    double AuxValue(int bindingIndex) const;

    void SetClampRange(double low, double high) {
        clampLow_ = low;
        clampHigh_ = high;
    }

protected:
    void SetTargetRect(const PixelRect& r) { targetRect_ = r; }

    PixelRect rect_;
    BlendSpec blend_;

private:
    EditorModel& model_;
    PixelRect targetRect_;
    std::int32_t paramIndex_;
    std::deque<AuxBinding> aux_;  // deque: elements hold atomics and never move
    std::atomic<double> value_{0.0};
    std::atomic<double> defaultValue_{-1.0};
    double clampLow_ = 0.0;
    double clampHigh_ = 1.0;
    std::atomic<bool> dirty_{true};
    bool hidden_ = false;
    bool greyed_ = false;
    std::atomic<bool> pendingRepaint_{false};
};

// Frame (1…frameCount) a multi-frame strip shows for a value: nearest of the
// evenly spread frames. Values outside 0…1 and NaN give the end frames rather
// than an out-of-range conversion.
int FrameForValue(int frameCount, double value);

// Truncates span × value toward zero, with the value taken into 0…1 first
// (NaN as 0) so a wild host value cannot overflow the conversion.
int ScaledOffset(int span, double value);

}  // namespace zalt
