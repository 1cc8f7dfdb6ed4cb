#include "editor/readout_control.h"

#include <cstring>

#include "editor/graphics.h"

namespace zalt {

namespace {
// Inset of the text from the glass's edges, in layout pixels: clear of the
// bezel on both sides, the two lines centred in the height.
constexpr int kSideInset = 5;

bool CopyLine(char (&field)[ReadoutControl::kMaxLine + 1], const char* text) {
    char next[ReadoutControl::kMaxLine + 1] = {};
    std::size_t i = 0;
    if (text)
        for (; i < ReadoutControl::kMaxLine && text[i] != '\0'; ++i) next[i] = text[i];
    if (std::strcmp(next, field) == 0) return false;
    std::memcpy(field, next, sizeof next);
    return true;
}
}  // namespace

ReadoutControl::ReadoutControl(EditorModel& model, int x, int y, const BitmapStrip& panel, const BitmapStrip& font)
    : Control(model, PixelRect{x, y, x + panel.width, y + panel.height}, -1, BlendSpec{BlendAlpha, 1.0f}),
      panel_(panel),
      font_(font) {}

void ReadoutControl::Show(const char* name, const char* value) {
    const bool nameChanged = CopyLine(name_, name);
    const bool valueChanged = CopyLine(value_, value);
    if (nameChanged || valueChanged || !showing_) {
        showing_ = true;
        MarkDirty(false);
    }
}

void ReadoutControl::Hide() {
    if (!showing_) return;
    showing_ = false;
    MarkDirty(false);
}

int ReadoutControl::LineCapacity() const {
    const int cell = font_.FrameWidth();
    return cell > 0 ? (rect_.Width() - 2 * kSideInset) / cell : 0;
}

bool ReadoutControl::ContainsPoint(int, int) const { return false; }

void ReadoutControl::PaintLine(Graphics& graphics, const char* text, int top) {
    const int cellWidth = font_.FrameWidth(), cellHeight = font_.FrameHeight();
    int length = static_cast<int>(std::strlen(text));
    if (length > LineCapacity()) length = LineCapacity();
    int x = rect_.left + (rect_.Width() - length * cellWidth) / 2;
    for (int i = 0; i < length; ++i, x += cellWidth) {
        const int code = static_cast<unsigned char>(text[i]) - kFirstCharacter;
        // Characters the cells lack show as '?'.
        const int frame = code >= 0 && code < font_.frameCount ? code + 1 : '?' - kFirstCharacter + 1;
        graphics.BlitStripFrame(font_, PixelRect{x, top, x + cellWidth, top + cellHeight}, frame, blend_);
    }
}

bool ReadoutControl::Paint(Graphics& graphics) {
    if (!showing_) return true;
    graphics.BlitStrip(panel_, rect_, 0, 0, &blend_);
    const int cellHeight = font_.FrameHeight();
    const int top = rect_.top + (rect_.Height() - 2 * cellHeight) / 2;
    PaintLine(graphics, name_, top);
    PaintLine(graphics, value_, top + cellHeight);
    return true;
}

}  // namespace zalt
