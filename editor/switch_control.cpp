#include "editor/switch_control.h"

namespace zalt {

SwitchControl::SwitchControl(EditorModel& model, int x, int y, int paramIndex, const BitmapStrip& strip,
                             std::int32_t blendMethod)
    : BitmapControl(model, x, y, paramIndex, strip, blendMethod) {}

void SwitchControl::HandlePress(int, int, const MouseMods&) {
    const int n = strip_.frameCount;
    double v = Value() + (n > 1 ? 1.0 / (n - 1) : 1.0);
    // Wrap only clearly past the end: repeated additions of 1 / (n - 1) may
    // land a hair above 1 at the last frame, which must stay there.
    if (v > 1.001) v = 0.0;
    SetValue(v);
    MarkDirty(true);
}

void SwitchControl::HandleDoubleClick(int x, int y, const MouseMods& mods) { HandlePress(x, y, mods); }

}  // namespace zalt
