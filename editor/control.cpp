/*
 * Gives every control shared state and default behaviour: an atomic value and first host value,
 * dirty and pending-repaint flags that drive painting, and auxiliary parameter values. Edits go
 * through SetValue and then MarkDirty, which clamps and may report to the model. Host updates
 * arrive through ApplyHostValue, and the paint pass calls MarkClean. Also holds helpers that map a
 * value to a strip frame or a pixel offset.
 */
#include "editor/control.h"

#include <cmath>

#include "core/editor_model.h"

namespace zalt {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

Control::Control(EditorModel& model, const PixelRect& rect, int paramIndex, BlendSpec blend)
    : rect_(rect), blend_(blend), model_(model), targetRect_(rect), paramIndex_(paramIndex) {}

Control::~Control() = default;

void Control::HandlePress(int, int, const MouseMods&) {}
void Control::HandleRelease(int, int, const MouseMods&) {}
void Control::HandleDrag(int, int, int, int, const MouseMods&) {}

void Control::HandleDoubleClick(int, int, const MouseMods&) {
    // A negative default means no host value has arrived yet, so the double click does nothing.
    const double def = DefaultValue();
    if (def >= 0.0) {
        SetValue(def);
        MarkDirty(true);
    }
}

void Control::HandleWheel(int, int, const MouseMods& mods, int notches) {
    // One notch moves 0.01, or 0.001 with control or shift; MarkDirty then clamps, so 0.995 plus
    // one notch ends at 1.0.
    const double stepSize = (mods.control || mods.shift) ? 0.001 : 0.01;
    SetValue(Value() + notches * stepSize);
    MarkDirty(true);
}

bool Control::HandleKey(int, int, int) { return false; }
void Control::HandleHoverMove(int, int, const MouseMods&) {}
void Control::HandleHoverLeave() {}

void Control::ApplyHostValue(double v) {
    // The first value from the plug-in side (given at attach time) is what a
    // double click restores later.
    if (DefaultValue() < 0.0) {
        // Because the value is set here, the comparison below finds no change on this first call;
        // dirty starts true, so the first paint still shows it.
        defaultValue_.store(v, kRelaxed);
        SetValue(v);
    }
    const double current = Value();
    if (!(current == v)) {  // NaN on either side counts as a change
        SetValue(v);
        MarkDirty(false);
        // Painted in two consecutive passes so a change from the audio thread
        // landing during a paint pass is not lost.
        pendingRepaint_.store(true, kRelaxed);
    }
}

bool Control::CanReset() const { return false; }
void Control::ResetToDefault() {}

void Control::AcceptEnteredText(const char*) {}

void Control::SetHidden(bool flag) {
    hidden_ = flag;
    pendingRepaint_.store(true, kRelaxed);
    MarkDirty(false);
}

void Control::SetGreyed(bool flag) {
    greyed_ = flag;
    // Greyed controls paint at a quarter weight.
    blend_.weight = flag ? 0.25f : 1.0f;
    MarkDirty(false);
}

bool Control::ContainsPoint(int x, int y) const { return targetRect_.Contains(x, y); }

void Control::MarkDirty(bool send) {
    double v = Value();
    // Out-of-range values are written back clamped before the flag is raised or the model hears of
    // them.
    if (v < clampLow_) {
        v = clampLow_;
        SetValue(v);
    } else if (v > clampHigh_) {
        v = clampHigh_;
        SetValue(v);
    }
    dirty_.store(true, kRelaxed);
    // Unbound controls (index -1) never report to the model.
    if (send && paramIndex_ >= 0) model_.ParameterEditedInEditor(paramIndex_, v);
}

void Control::MarkClean() {
    // A pending repaint keeps the control dirty for one more pass; the next MarkClean then clears
    // it.
    dirty_.store(pendingRepaint_.load(kRelaxed), kRelaxed);
    pendingRepaint_.store(false, kRelaxed);
}

bool Control::NeedsRepaint() const { return dirty_.load(kRelaxed); }

void Control::ApplyHostAuxValue(int bindingIndex, double v) {
    if (bindingIndex < 0 || bindingIndex >= AuxBindingCount()) return;
    AuxBinding& binding = aux_[static_cast<std::size_t>(bindingIndex)];
    const double current = binding.value.load(kRelaxed);
    if (!(current == v)) {
        binding.value.store(v, kRelaxed);
        MarkDirty(false);
        pendingRepaint_.store(true, kRelaxed);
    }
}

void Control::AddAuxBinding(int paramIndex, double value) { aux_.emplace_back(paramIndex, value); }

int Control::FindAuxBinding(int paramIndex) const {
    for (std::size_t i = 0; i < aux_.size(); ++i)
        if (aux_[i].paramIndex == paramIndex) return static_cast<int>(i);
    return -1;
}

double Control::AuxValue(int bindingIndex) const {
    if (bindingIndex < 0 || bindingIndex >= AuxBindingCount()) return 0.0;
    return aux_[static_cast<std::size_t>(bindingIndex)].value.load(kRelaxed);
}

int FrameForValue(int frameCount, double value) {
    if (frameCount <= 1) return 1;
    // Rounds to the nearest evenly spread frame: 5 frames at 0.6 gives trunc(2.4 + 0.5) + 1 = 3;
    // at 1.2 it gives 6, clamped to 5.
    const double f = std::trunc((frameCount - 1) * value + 0.5) + 1.0;
    if (!(f >= 1.0)) return 1;  // also NaN
    if (f > frameCount) return frameCount;
    return static_cast<int>(f);
}

int ScaledOffset(int span, double value) {
    if (!(value > 0.0)) return 0;
    if (value > 1.0) value = 1.0;
    // A span of 150 at 0.5 gives 75.
    return static_cast<int>(std::trunc(span * value));
}

}  // namespace zalt
