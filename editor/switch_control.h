#pragma once
#include "editor/bitmap_control.h"

namespace zalt {

// A bitmap that steps to its next frame on every press, wrapping to the
// first after the last. With two frames every press toggles.
class SwitchControl : public BitmapControl {
public:
    SwitchControl(EditorModel& model, int x, int y, int paramIndex, const BitmapStrip& strip, std::int32_t blendMethod);

    void HandlePress(int x, int y, const MouseMods& mods) override;
    // A double click arrives after the press of the same click pair, so the
    // pair steps twice; treated as another press on purpose.
    void HandleDoubleClick(int x, int y, const MouseMods& mods) override;
};

}  // namespace zalt
