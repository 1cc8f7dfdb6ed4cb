#pragma once
#include "editor/bitmap_strip.h"
#include "editor/control.h"

namespace zalt {

// A handle sliding along a track; the pointer drags it by its centre. This
// editor's VU needle is one (unbound, horizontal, hit on the handle only).
class FaderControl : public Control {
public:
    enum Direction : std::int32_t { Vertical = 0, Horizontal = 1 };

    // General form: the handle is the whole strip; the track runs from the
    // rectangle's left (or top) over trackLength pixels.
    FaderControl(EditorModel& model, const PixelRect& rect, int trackLength, const BitmapStrip& strip,
                 Direction direction, bool hitHandleOnly, int paramIndex, std::int32_t blendMethod);
    // The meter needle: rectangle (55, 42, 257, 42 + strip height), track 202,
    // horizontal, hit on the handle only, unbound, BlendAlpha.
    FaderControl(EditorModel& model, const BitmapStrip& strip);

    void HandlePress(int x, int y, const MouseMods& mods) override;
    void HandleDrag(int x, int y, int dx, int dy, const MouseMods& mods) override;
    bool Paint(Graphics& graphics) override;
    bool ContainsPoint(int x, int y) const override;

    // Where the handle is drawn at the current value.
    PixelRect HandleRect() const;
    int TrackLength() const { return trackLength_; }
    int HandleLength() const { return handleLength_; }

private:
    void MoveTo(int x, int y);

    std::int32_t trackLength_;
    std::int32_t handleLength_;
    BitmapStrip strip_;
    Direction direction_;
    bool hitHandleOnly_;
};

}  // namespace zalt
