/*
 * A vertical knob that paints the strip frame nearest its value, with its rectangle one frame tall
 * at the given position.
 */
#include "editor/frame_knob_control.h"

#include "editor/graphics.h"

namespace zalt {

namespace {
PixelRect KnobRect(int x, int y, const BitmapStrip& strip) {
    // Counts below 1 count as 1, so the division is never by zero.
    const int frames = strip.frameCount < 1 ? 1 : strip.frameCount;
    return PixelRect{x, y, x + strip.width, y + strip.height / frames};
}
}  // namespace

FrameKnobControl::FrameKnobControl(EditorModel& model, int x, int y, int paramIndex, const BitmapStrip& strip,
                                   double dragScale)
    : KnobControl(model, KnobRect(x, y, strip), paramIndex, Vertical, dragScale, BlendSpec{BlendAlpha, 1.0f}),
      strip_(strip) {}

bool FrameKnobControl::Paint(Graphics& graphics) {
    return graphics.BlitStripFrame(strip_, rect_, FrameForValue(strip_.frameCount, Value()), blend_);
}

}  // namespace zalt
