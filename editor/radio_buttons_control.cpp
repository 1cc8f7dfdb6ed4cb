/*
 * Lays out three equal-width lamps from a bitmap strip and turns a press on a lamp into one of
 * three evenly spaced values. Painting draws every lamp from the strip, offsetting the lit one by
 * one frame. The rectangles fixed in the constructor serve both the press test and painting.
 */
#include "editor/radio_buttons_control.h"

#include <cmath>

#include "editor/graphics.h"

namespace zalt {

RadioButtonsControl::RadioButtonsControl(EditorModel& model, const PixelRect& rect, const BitmapStrip& strip,
                                         int paramIndex)
    : Control(model, rect, paramIndex, BlendSpec{BlendAlpha, 1.0f}), strip_(strip) {
    const int w = strip.width;
    const int frames = strip.frameCount < 1 ? 1 : strip.frameCount;
    // Each lamp is one frame tall. A frame count below one counts as one so the division is
    // defined.
    const int buttonHeight = static_cast<int>(std::trunc(static_cast<double>(strip.height) / frames));
    // Example: with rect left 0, right 100 and a strip 20 wide, gap = trunc((100 − 60) × 0.5) =
    // 20, so the lamps start at x 0, 40 and 80.
    const int gap = static_cast<int>(std::trunc((rect.right - kButtonCount * w - rect.left) * 0.5));
    int x = rect.left;
    for (int i = 0; i < kButtonCount; ++i) {
        buttons_.push_back(PixelRect{x, rect.top, x + w, rect.top + buttonHeight});
        x += w + gap;
    }
}

void RadioButtonsControl::HandlePress(int x, int y, const MouseMods& mods) {
    if (mods.right) return;
    const int n = static_cast<int>(buttons_.size());
    for (int i = 0; i < n; ++i) {
        if (buttons_[static_cast<std::size_t>(i)].Contains(x, y)) {
            // Lamp i maps to i / (n − 1), which gives 0, 0.5 and 1 for three lamps.
            SetValue(n > 1 ? static_cast<double>(i) / (n - 1) : 0.0);
            break;
        }
    }
    // A press in a gap still sends the (unchanged) value.
    MarkDirty(true);
}

int RadioButtonsControl::SelectedButton() const {
    const int n = static_cast<int>(buttons_.size());
    if (n <= 1) return 0;
    // Rounds to the nearest lamp: a value of 0.7 gives trunc(2 × 0.7 + 0.5) = 1, the middle lamp.
    const double s = std::trunc((n - 1) * Value() + 0.5);
    if (!(s >= 0.0)) return 0;  // also NaN
    if (s > n - 1) return n - 1;
    return static_cast<int>(s);
}

bool RadioButtonsControl::Paint(Graphics& graphics) {
    const int selected = SelectedButton();
    const int n = strip_.frameCount;
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        int sx = 0, sy = 0;
        // The lit lamp's source is shifted by one rounded frame, across or down the strip
        // according to framesAcross. With a single frame, every lamp shows the first.
        if (i == selected && n > 1) {
            if (strip_.framesAcross)
                sx = static_cast<int>(std::trunc(static_cast<double>(strip_.width) / n + 0.5));
            else
                sy = static_cast<int>(std::trunc(static_cast<double>(strip_.height) / n + 0.5));
        }
        graphics.BlitStrip(strip_, buttons_[static_cast<std::size_t>(i)], sx, sy, &blend_);
    }
    return true;
}

}  // namespace zalt
