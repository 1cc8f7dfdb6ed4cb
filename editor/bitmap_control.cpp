/*
 * Draws a Control as one frame of a bitmap strip. The rectangle is one frame tall, and each paint
 * picks the frame from the control's value.
 */
#include "editor/bitmap_control.h"

#include "editor/graphics.h"

namespace zalt {

namespace {
PixelRect StripRectAt(int x, int y, const BitmapStrip& strip) {
    // Counts below 1 become 1, so the division is never by zero; height 300 in 3 frames gives 100.
    const int frames = strip.frameCount < 1 ? 1 : strip.frameCount;
    return PixelRect{x, y, x + strip.width, y + strip.height / frames};
}
}  // namespace

BitmapControl::BitmapControl(EditorModel& model, int x, int y, int paramIndex, const BitmapStrip& strip,
                             std::int32_t blendMethod)
    : Control(model, StripRectAt(x, y, strip), paramIndex, BlendSpec{blendMethod, 1.0f}), strip_(strip) {}

BitmapControl::BitmapControl(EditorModel& model, const BitmapStrip& strip)
    : BitmapControl(model, 0, 0, -1, strip, BlendAlpha) {}

bool BitmapControl::Paint(Graphics& graphics) {
    return graphics.BlitStripFrame(strip_, rect_, FrameForValue(strip_.frameCount, Value()), blend_);
}

}  // namespace zalt
