/*
 * Draws a two-line readout on a panel strip: a name line and, below it, either a value line or an
 * editable text field, both in a fixed-cell bitmap font centred on the glass. Show, Hide,
 * OpenField, CloseField, MarkRefused and EditKey change state and call MarkDirty(false) so that
 * Paint redraws. EditKey edits the field in place and reports Apply, Cancel, Edited or NotUsed.
 * The field's rim and cell art come from SetFieldArt, which Paint uses while the field is open.
 * ContainsPoint answers false for every point.
 */
#include "editor/readout_control.h"

#include <cstring>

#include "editor/graphics.h"

namespace zalt {

namespace {
// Inset of the text from the glass's edges, in layout pixels: clear of the
// bezel on both sides, the two lines centred in the height.
constexpr int kSideInset = 5;

// Copies at most kMaxLine characters into a zero-filled buffer, so the result is always terminated
// and a null text reads as empty. It answers whether the stored line changed.
bool CopyLine(char (&field)[ReadoutControl::kMaxLine + 1], const char* text) {
    char next[ReadoutControl::kMaxLine + 1] = {};
    std::size_t i = 0;
    if (text)
        for (; i < ReadoutControl::kMaxLine && text[i] != '\0'; ++i) next[i] = text[i];
    // Comparing before overwriting lets a repeated Show with the same text skip the repaint.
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
    // A hidden readout repaints when shown again, even with unchanged text.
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
    // Example: width 100, cell 9 gives (100 - 10) / 9 = 10 characters. A zero cell width gives 0
    // instead of dividing by zero.
    return cell > 0 ? (rect_.Width() - 2 * kSideInset) / cell : 0;
}

bool ReadoutControl::ContainsPoint(int, int) const { return false; }

int ReadoutControl::PaintLine(Graphics& graphics, const char* text, int top) {
    const int cellWidth = font_.FrameWidth(), cellHeight = font_.FrameHeight();
    int length = static_cast<int>(std::strlen(text));
    if (length > LineCapacity()) length = LineCapacity();
    // Centres the clipped text. With width 100, cell 9 and 4 characters, first = left + (100 - 36)
    // / 2 = left + 32.
    const int first = rect_.left + (rect_.Width() - length * cellWidth) / 2;
    int x = first;
    for (int i = 0; i < length; ++i, x += cellWidth) {
        const int code = static_cast<unsigned char>(text[i]) - kFirstCharacter;
        // Characters the cells lack show as '?'.
        const int frame = code >= 0 && code < font_.frameCount ? code + 1 : '?' - kFirstCharacter + 1;
        graphics.BlitStripFrame(font_, PixelRect{x, top, x + cellWidth, top + cellHeight}, frame, blend_);
    }
    return first;
}

void ReadoutControl::PaintField(Graphics& graphics, int top) {
    const int cellWidth = font_.FrameWidth(), cellHeight = font_.FrameHeight();
    // Where PaintLine will put the text, so the glow lies under it.
    const int first = rect_.left + (rect_.Width() - length_ * cellWidth) / 2;
    // When the whole text is selected, glow frame 1 goes under every character and no caret is
    // drawn. Otherwise frame 2 marks the caret cell, which can be the cell after the last
    // character.
    if (selected_)
        for (int i = 0; i < length_; ++i) {
            const int x = first + i * cellWidth;
            graphics.BlitStripFrame(cells_, PixelRect{x, top, x + cellWidth, top + cellHeight}, 1, blend_);
        }
    PaintLine(graphics, field_, top);
    if (!selected_) {
        const int x = first + caret_ * cellWidth;
        graphics.BlitStripFrame(cells_, PixelRect{x, top, x + cellWidth, top + cellHeight}, 2, blend_);
    }
}

bool ReadoutControl::Paint(Graphics& graphics) {
    if (!showing_) return true;
    // Paints the panel first, then the name line, then the value line or the field, with both
    // lines centred together in the height.
    graphics.BlitStrip(panel_, rect_, 0, 0, &blend_);
    const int cellHeight = font_.FrameHeight();
    const int top = rect_.top + (rect_.Height() - 2 * cellHeight) / 2;
    PaintLine(graphics, name_, top);
    if (!fieldOpen_) {
        PaintLine(graphics, value_, top + cellHeight);
        return true;
    }
    // The rim uses frame 2 after MarkRefused and frame 1 otherwise.
    graphics.BlitStripFrame(rim_, rect_, refused_ ? 2 : 1, blend_);
    PaintField(graphics, top + cellHeight);
    return true;
}

void ReadoutControl::SetFieldArt(const BitmapStrip& rim, const BitmapStrip& cells) {
    rim_ = rim;
    cells_ = cells;
}

int ReadoutControl::FieldCapacity() const {
    // Reserves one cell for the caret past the end and clamps the result to 0..kMaxLine. Example:
    // a line capacity of 10 gives 9.
    const int line = LineCapacity() - 1;
    return line < kMaxLine ? (line > 0 ? line : 0) : kMaxLine;
}

// Truncates the text to capacity, puts the caret at the end and selects everything, so the first
// printable key replaces the text.
void ReadoutControl::OpenField(const char* text) {
    const int capacity = FieldCapacity();
    length_ = 0;
    if (text)
        for (; length_ < capacity && text[length_] != '\0'; ++length_) field_[length_] = text[length_];
    field_[length_] = '\0';
    caret_ = length_;
    selected_ = true;
    refused_ = false;
    fieldOpen_ = true;
    showing_ = true;
    MarkDirty(false);
}

void ReadoutControl::CloseField() {
    if (!fieldOpen_) return;
    fieldOpen_ = false;
    MarkDirty(false);
}

void ReadoutControl::MarkRefused() {
    refused_ = true;
    MarkDirty(false);
}

ReadoutControl::FieldKey ReadoutControl::EditKey(const EditorKey& key) {
    if (!fieldOpen_) return FieldKey::NotUsed;
    // Control and Alt combinations are left to the caller.
    if (key.control || key.alt) return FieldKey::NotUsed;
    if (key.code == EditorKey::kEnter) return FieldKey::Apply;
    if (key.code == EditorKey::kEscape) return FieldKey::Cancel;
    std::uint32_t ch = key.character;
    // A format may leave the character out where the code says it all.
    if (ch == 0 && key.code == EditorKey::kSpace) ch = ' ';
    if (ch == 0 && key.code >= EditorKey::kDigit0 && key.code < EditorKey::kDigit0 + 10)
        ch = static_cast<std::uint32_t>('0' + key.code - EditorKey::kDigit0);
    // A character counts only if it is printable ASCII and maps back to the key's own code.
    const bool printable = ch >= 0x20 && ch < 0x7F && EditorKey::CodeOfCharacter(ch) == key.code;
    const auto erase = [this](int at) {
        for (int i = at; i < length_; ++i) field_[i] = field_[i + 1];
        --length_;
    };
    if (printable) {
        if (selected_) length_ = caret_ = 0;
        if (length_ < FieldCapacity()) {
            // Shifts the tail right to open a gap at the caret. In a full field the key is dropped
            // but still answers Edited.
            for (int i = length_; i > caret_; --i) field_[i] = field_[i - 1];
            field_[caret_++] = static_cast<char>(ch);
            field_[++length_] = '\0';
        }
    } else if (key.code == EditorKey::kBackspace || key.code == EditorKey::kDelete) {
        // Backspace or Delete on a selection clears the whole text.
        if (selected_)
            length_ = caret_ = 0;
        else if (key.code == EditorKey::kBackspace && caret_ > 0)
            erase(--caret_);
        else if (key.code == EditorKey::kDelete && caret_ < length_)
            erase(caret_);
        field_[length_] = '\0';
    } else if (key.code == EditorKey::kLeft || key.code == EditorKey::kHome) {
        // An arrow key on a selection collapses the caret to the start or the end.
        caret_ = key.code == EditorKey::kHome || selected_ ? 0 : (caret_ > 0 ? caret_ - 1 : 0);
    } else if (key.code == EditorKey::kRight || key.code == EditorKey::kEnd) {
        caret_ = key.code == EditorKey::kEnd || selected_ ? length_ : (caret_ < length_ ? caret_ + 1 : length_);
    } else {
        return FieldKey::NotUsed;
    }
    // Every key handled here ends the selection and clears the refused mark.
    selected_ = false;
    refused_ = false;
    MarkDirty(false);
    return FieldKey::Edited;
}

}  // namespace zalt
