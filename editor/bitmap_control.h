#pragma once
#include "editor/bitmap_strip.h"
#include "editor/control.h"

namespace zalt {

// Shows one frame of a strip chosen by its value (frame 1 for a one-frame
// strip). Used for the background, the faceplate and, through
// SwitchControl, the bypass glass.
class BitmapControl : public Control {
public:
    // Rectangle (x, y, x + strip width, y + frame height).
    BitmapControl(EditorModel& model, int x, int y, int paramIndex, const BitmapStrip& strip, std::int32_t blendMethod);
    // Full size at (0, 0), unbound, BlendAlpha.
    BitmapControl(EditorModel& model, const BitmapStrip& strip);

    bool Paint(Graphics& graphics) override;
    const BitmapStrip& Strip() const { return strip_; }

protected:
    BitmapStrip strip_;
};

}  // namespace zalt
