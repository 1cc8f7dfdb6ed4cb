#pragma once
#include "editor/bitmap_strip.h"
#include "editor/control.h"

namespace zalt {

// The value readout: a display glass in the name plate that shows one
// parameter's name over its value text in the artwork's character cells
// (one stacked frame per printable ASCII character, from the space on). It
// paints nothing while it shows nothing, so the plate beneath stays as it
// is. The editor decides what it shows (Graphics::SetReadout); the pointer
// never hits it.
class ReadoutControl : public Control {
public:
    static constexpr int kMaxLine = 31;
    static constexpr char kFirstCharacter = ' ';

    // Rectangle (x, y, x + panel width, y + panel height).
    ReadoutControl(EditorModel& model, int x, int y, const BitmapStrip& panel, const BitmapStrip& font);

    // UI thread; no lock, no allocation. Copies both lines (cut at kMaxLine
    // characters) and marks the readout dirty only when they differ from
    // what it shows.
    void Show(const char* name, const char* value);
    // UI thread; no lock, no allocation. Marks dirty when it was showing.
    void Hide();
    bool Showing() const { return showing_; }
    const char* NameLine() const { return name_; }
    const char* ValueLine() const { return value_; }
    // Characters that fit on one line of the glass.
    int LineCapacity() const;

    // UI thread during a paint pass; no lock, no allocation.
    bool Paint(Graphics& graphics) override;
    // UI thread; no lock, no allocation. Never hit.
    bool ContainsPoint(int x, int y) const override;

private:
    void PaintLine(Graphics& graphics, const char* text, int top);

    BitmapStrip panel_;
    BitmapStrip font_;
    bool showing_ = false;
    char name_[kMaxLine + 1] = {};
    char value_[kMaxLine + 1] = {};
};

}  // namespace zalt
