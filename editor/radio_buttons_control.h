#pragma once
#include <vector>

#include "editor/bitmap_strip.h"
#include "editor/control.h"

namespace zalt {

// A row of three lamps selecting one of three values (0, 0.5, 1). The
// selected lamp shows the strip's second frame, the others its first.
class RadioButtonsControl : public Control {
public:
    static constexpr int kButtonCount = 3;

    // The spare width of `rect` is split evenly into the two gaps.
    RadioButtonsControl(EditorModel& model, const PixelRect& rect, const BitmapStrip& strip, int paramIndex = 6);

    void HandlePress(int x, int y, const MouseMods& mods) override;
    bool Paint(Graphics& graphics) override;

    const std::vector<PixelRect>& Buttons() const { return buttons_; }
    // Position of the lamp a value lights.
    int SelectedButton() const;

private:
    std::vector<PixelRect> buttons_;
    BitmapStrip strip_;
};

}  // namespace zalt
