/*
 * Moves a handle bitmap along a horizontal or vertical track, turning pointer positions into a
 * normalised value and the value back into where the handle is drawn. Press and drag both go
 * through MoveTo, which sets the value and reports it. Painting uses the handle rectangle for the
 * current value, and so does hit testing when hitHandleOnly is set.
 */
#include "editor/fader_control.h"

#include "editor/graphics.h"

namespace zalt {

namespace {
constexpr int kNeedleLeft = 55;
constexpr int kNeedleTop = 42;
constexpr int kNeedleTrack = 202;
}  // namespace

FaderControl::FaderControl(EditorModel& model, const PixelRect& rect, int trackLength, const BitmapStrip& strip,
                           Direction direction, bool hitHandleOnly, int paramIndex, std::int32_t blendMethod)
    : Control(model, rect, paramIndex, BlendSpec{blendMethod, 1.0f}),
      trackLength_(trackLength),
      handleLength_(direction == Horizontal ? strip.width : strip.height),
      strip_(strip),
      direction_(direction),
      hitHandleOnly_(hitHandleOnly) {}

FaderControl::FaderControl(EditorModel& model, const BitmapStrip& strip)
    : FaderControl(model, PixelRect{kNeedleLeft, kNeedleTop, kNeedleLeft + kNeedleTrack, kNeedleTop + strip.height},
                   kNeedleTrack, strip, Horizontal, true, -1, BlendAlpha) {}

void FaderControl::MoveTo(int x, int y) {
    // The handle's centre follows the pointer over span pixels: track 202 with a 12-pixel handle
    // gives 190, and x = left + 6 + 95 gives 0.5. Vertical faders invert, so the top is 1.
    const int span = trackLength_ - handleLength_;
    // A handle as long as the track leaves the value as it is, but the edit is still reported.
    if (span != 0) {
        const int h2 = handleLength_ / 2;
        // 64-bit numerators: pointer coordinates may be anything.
        if (direction_ == Horizontal)
            SetValue(static_cast<double>(static_cast<std::int64_t>(x) - h2 - rect_.left) / span);
        else
            SetValue(1.0 - static_cast<double>(static_cast<std::int64_t>(y) - h2 - rect_.top) / span);
    }
    MarkDirty(true);
}

void FaderControl::HandlePress(int x, int y, const MouseMods& mods) {
    if (mods.right) return;
    MoveTo(x, y);
}

void FaderControl::HandleDrag(int x, int y, int, int, const MouseMods&) { MoveTo(x, y); }

PixelRect FaderControl::HandleRect() const {
    const PixelRect r{rect_.left, rect_.top, rect_.left + strip_.width, rect_.top + strip_.height};
    const int span = trackLength_ - handleLength_;
    // Vertical handles offset by 1 − value, so value 1 sits at the top of the track.
    if (direction_ == Horizontal) return r.Offset(ScaledOffset(span, Value()), 0);
    return r.Offset(0, ScaledOffset(span, 1.0 - Value()));
}

bool FaderControl::Paint(Graphics& graphics) { return graphics.BlitStrip(strip_, HandleRect(), 0, 0, &blend_); }

bool FaderControl::ContainsPoint(int x, int y) const {
    if (hitHandleOnly_) return HandleRect().Contains(x, y);
    return Control::ContainsPoint(x, y);
}

}  // namespace zalt
