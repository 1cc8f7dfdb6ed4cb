#pragma once
#include "editor/bitmap_strip.h"
#include "editor/knob_control.h"

namespace zalt {

// A knob drawn as one of the frames of a strip, one frame per rotation step
// from minimum to maximum. Vertical, BlendAlpha.
class FrameKnobControl : public KnobControl {
public:
    FrameKnobControl(EditorModel& model, int x, int y, int paramIndex, const BitmapStrip& strip, double dragScale);

    bool Paint(Graphics& graphics) override;
    const BitmapStrip& Strip() const { return strip_; }

private:
    BitmapStrip strip_;
};

}  // namespace zalt
