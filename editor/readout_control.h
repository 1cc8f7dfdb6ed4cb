#pragma once
#include "core/editor_key.h"
#include "editor/bitmap_strip.h"
#include "editor/control.h"

namespace zalt {

// The value readout: a display glass in the name plate that shows one
// parameter's name over its value text in the artwork's character cells
// (one stacked frame per printable ASCII character, from the space on). It
// paints nothing while it shows nothing, so the plate beneath stays as it
// is. The editor decides what it shows (Graphics::SetReadout); the pointer
// never hits it.
//
// It also serves as the one text field of the editor: opened on a value
// text (all of it selected, so typing replaces it), it edits that text in
// its value line with a caret, until the editor applies or cancels it.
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

    // What a key did to the open field.
    enum class FieldKey { Edited, Apply, Cancel, NotUsed };
    // Construction thread: the field's rim (editing, refused) and its cells
    // (selection glow, caret). Without them the field still edits.
    void SetFieldArt(const BitmapStrip& rim, const BitmapStrip& cells);
    // UI thread; no lock, no allocation. Opens the field on `text` (cut to
    // FieldCapacity), all selected, and shows it.
    void OpenField(const char* text);
    void CloseField();
    // UI thread; no lock, no allocation. Printable ASCII, Backspace, Delete,
    // Left/Right, Home/End edit; Enter and Escape ask the editor to apply or
    // cancel; a key with Ctrl or Alt, Tab and the rest are not the field's.
    // Any edit clears the refused mark.
    FieldKey EditKey(const EditorKey& key);
    // The editor could not read the text: the rim turns red until the next key.
    void MarkRefused();
    bool FieldOpen() const { return fieldOpen_; }
    const char* FieldText() const { return field_; }
    int Caret() const { return caret_; }
    bool AllSelected() const { return selected_; }
    bool Refused() const { return refused_; }
    // Characters the field holds at most: the line, less the caret's cell.
    int FieldCapacity() const;

    // UI thread during a paint pass; no lock, no allocation.
    bool Paint(Graphics& graphics) override;
    // UI thread; no lock, no allocation. Never hit.
    bool ContainsPoint(int x, int y) const override;

private:
    // Answers the x of the line's first cell.
    int PaintLine(Graphics& graphics, const char* text, int top);
    void PaintField(Graphics& graphics, int top);

    BitmapStrip panel_;
    BitmapStrip font_;
    bool showing_ = false;
    char name_[kMaxLine + 1] = {};
    char value_[kMaxLine + 1] = {};
    BitmapStrip rim_;
    BitmapStrip cells_;
    bool fieldOpen_ = false;
    bool selected_ = false;
    bool refused_ = false;
    int caret_ = 0;
    int length_ = 0;
    char field_[kMaxLine + 1] = {};
};

}  // namespace zalt
