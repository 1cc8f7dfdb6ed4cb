/*
 * Turns pointer drags into parameter changes and resets a bound knob to its parameter's default.
 * Both paths write through SetValue and then mark the control dirty.
 */
#include "editor/knob_control.h"

#include "core/editor_model.h"
#include "core/plug_param.h"

namespace zalt {

KnobControl::KnobControl(EditorModel& model, const PixelRect& rect, int paramIndex, Direction direction,
                         double dragScale, BlendSpec blend)
    : Control(model, rect, paramIndex, blend), direction_(direction), dragScale_(dragScale) {}

void KnobControl::HandleDrag(int, int, int dx, int dy, const MouseMods& mods) {
    double g = dragScale_;
    // Holding shift or control multiplies the divisor, so each pixel moves the value a tenth as
    // far.
    if (mods.control || mods.shift) g *= 10.0;
    // Extent as top − bottom (negative) so upward movement adds.
    const double extent = direction_ == Vertical ? static_cast<double>(rect_.top) - rect_.bottom
                                                 : static_cast<double>(rect_.right) - rect_.left;
    // Example: a vertical knob with top 0, bottom 100 and dragScale 1, dragged up by 10 (dy −10),
    // gets −10 / −100 / 1 = +0.1, or +0.01 with shift held.
    const double delta = direction_ == Vertical ? static_cast<double>(dy) : static_cast<double>(dx);
    // A knob without extent (its bitmap failed to load) has no drag scale.
    if (extent != 0.0 && g != 0.0) SetValue(Value() + delta / extent / g);
    MarkDirty(true);
}

bool KnobControl::CanReset() const { return ParamIndex() >= 0 && Model().ParamAt(ParamIndex()) != nullptr; }

void KnobControl::ResetToDefault() {
    const PlugParam* param = ParamIndex() >= 0 ? Model().ParamAt(ParamIndex()) : nullptr;
    if (param == nullptr) return;
    SetValue(param->ToNormalised(param->defaultValue));
    MarkDirty(true);
}

}  // namespace zalt
