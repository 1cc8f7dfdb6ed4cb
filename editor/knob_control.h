#pragma once
#include "editor/control.h"

namespace zalt {

// A control turned by dragging along one direction; only the movement counts,
// not where the pointer is. Subclasses paint it.
class KnobControl : public Control {
public:
    enum Direction : std::int32_t { Vertical = 0, Horizontal = 1 };

    KnobControl(EditorModel& model, const PixelRect& rect, int paramIndex, Direction direction, double dragScale,
                BlendSpec blend);

    // The whole range takes dragScale × the control's extent in pixels, ten
    // times that with control or shift held; moving up raises the value.
    void HandleDrag(int x, int y, int dx, int dy, const MouseMods& mods) override;
    // A bound knob resets to its parameter's default value (not the value it
    // had when the editor was attached).
    bool CanReset() const override;
    void ResetToDefault() override;

    Direction GetDirection() const { return direction_; }
    double DragScale() const { return dragScale_; }

private:
    Direction direction_;
    double dragScale_;
};

}  // namespace zalt
