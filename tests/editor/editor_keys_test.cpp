// Keyboard control of the effect's editor: the focus mark, the keys on the
// focused control and the readout's text field, headless.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/param_table.h"
#include "editor/readout_control.h"
#include "editor/zalt_editor_layout.h"
#include "tests/editor/editor_test_support.h"

namespace zalt {
namespace {

using testing::EditorTestPlugin;

// The effect's editor, counting how often it gives the keyboard back.
class KeyEditor : public Graphics {
public:
    using Graphics::Graphics;
    int taken = 0, released = 0;
    void TakeKeyboardFocus() override { ++taken; }
    void ReleaseKeyboardFocus() override { ++released; }
};

struct KeysFixture : ::testing::Test {
    EditorTestPlugin plugin;
    KeyEditor* editor = nullptr;

    KeysFixture() {
        auto built = std::make_unique<KeyEditor>(plugin);
        editor = built.get();
        int meter = -1;
        AddZaltControls(*editor, meter);
        plugin.AttachEditor(std::move(built));
        editor->OpenSurface();
        plugin.log.clear();
    }
    const ReadoutControl& Readout() const { return *editor->Readout(); }

    static EditorKey Key(int code, bool shift = false) {
        EditorKey k;
        k.code = code;
        k.shift = shift;
        return k;
    }
    bool Press(int code, bool shift = false) {
        const bool taken = editor->OnKey(Key(code, shift));
        EditorKey up = Key(code, shift);
        up.down = false;
        EXPECT_EQ(editor->OnKey(up), taken) << "a release goes where its press went";
        return taken;
    }
    void Type(const std::string& text) {
        for (const char ch : text) {
            EditorKey k = Key(EditorKey::CodeOfCharacter(static_cast<unsigned char>(ch)));
            k.character = static_cast<unsigned char>(ch);
            EXPECT_TRUE(editor->OnKey(k)) << ch;
        }
    }
    // The gesture calls in the log, without the values.
    std::vector<std::string> Gestures() const {
        std::vector<std::string> out;
        for (const std::string& s : plugin.log)
            if (s.rfind("changed", 0) != 0) out.push_back(s.substr(0, s.find(' ', s.find(' ') + 1)));
        return out;
    }
    double Plain(int param) const { return plugin.ParamAt(param)->Value(); }
    void SetPlain(int param, double plain) {
        plugin.ParamAt(param)->SetValue(plain);
        plugin.RefreshEditorControls();
        plugin.log.clear();
    }
    // Tab until the control at a list position has the focus.
    void FocusOn(int control) {
        for (int i = 0; i < kZaltControlCount && editor->FocusIndex() != control; ++i) Press(EditorKey::kTab);
        ASSERT_EQ(editor->FocusIndex(), control);
    }
};

std::vector<std::string> OneGesture(int param) {
    const std::string p = std::to_string(param);
    return {"begin " + p, "edit " + p, "end " + p};
}

TEST_F(KeysFixture, TabVisitsEveryControlInReadingOrderAndShiftTabGoesBack) {
    const std::vector<int> order = {kControlVuMode,   kControlTrim,     kControlCrosstalk, kControlDrive,
                                    kControlAutoGain, kControlOutput,   kControlMix,       kControlAsymmetry,
                                    kControlQuality,  kControlResponse, kControlBypass};
    EXPECT_FALSE(editor->FocusMarkShown());
    std::vector<int> seen;
    for (std::size_t i = 0; i < order.size() + 1; ++i) {
        EXPECT_TRUE(Press(EditorKey::kTab));
        seen.push_back(editor->FocusIndex());
    }
    std::vector<int> expected = order;
    expected.push_back(order.front());  // round again
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(editor->FocusMarkShown());
    EXPECT_TRUE(Press(EditorKey::kTab, true));
    EXPECT_EQ(editor->FocusIndex(), kControlBypass);
    EXPECT_TRUE(Press(EditorKey::kTab, true));
    EXPECT_EQ(editor->FocusIndex(), kControlResponse);

    // The readout names the focused control, with no pointer anywhere.
    editor->TimerTick();
    EXPECT_STREQ(Readout().NameLine(), "Freq Response");

    // Escape hides the mark and gives the keyboard back; then it is the host's.
    EXPECT_TRUE(Press(EditorKey::kEscape));
    EXPECT_FALSE(editor->FocusMarkShown());
    EXPECT_EQ(editor->released, 1);
    EXPECT_FALSE(Press(EditorKey::kEscape));
    EXPECT_FALSE(Press(EditorKey::kUp));
    EXPECT_TRUE(plugin.log.empty());
}

// Each key on a focused control: the plain value it leaves from a start, as
// one gesture.
TEST_F(KeysFixture, KeysOnTheFocusedControlStepAsOneGestureEach) {
    struct Case {
        int control, param;
        double start;
        int key;
        bool shift;
        double expected;
    };
    const Case cases[] = {
        {kControlDrive, kDrive, 5.0, EditorKey::kUp, false, 5.1},
        {kControlDrive, kDrive, 5.0, EditorKey::kRight, false, 5.1},
        {kControlDrive, kDrive, 5.0, EditorKey::kDown, false, 4.9},
        {kControlDrive, kDrive, 5.0, EditorKey::kLeft, false, 4.9},
        {kControlDrive, kDrive, 5.0, EditorKey::kUp, true, 5.01},
        {kControlDrive, kDrive, 5.0, EditorKey::kLeft, true, 4.99},
        {kControlDrive, kDrive, 5.0, EditorKey::kPageUp, false, 6.0},
        {kControlDrive, kDrive, 5.0, EditorKey::kPageDown, false, 4.0},
        {kControlDrive, kDrive, 9.95, EditorKey::kPageUp, false, 10.0},  // clamped
        {kControlDrive, kDrive, 5.0, EditorKey::kHome, false, 0.0},
        {kControlAsymmetry, kAsymmetry, 1.0, EditorKey::kDelete, false, 5.0},
        {kControlOutput, kOutputCompensation, 0.0, EditorKey::kUp, false, 0.4},  // 1 % of 40 dB
        {kControlOutput, kOutputCompensation, 0.0, EditorKey::kDown, true, -0.04},
        {kControlCrosstalk, kCrosstalkLevel, -90.0, EditorKey::kPageDown, false, -96.0},
        // Stepped parameters move by one entry, whatever the key.
        {kControlVuMode, kVuMode, 0.0, EditorKey::kUp, false, 1.0},
        {kControlVuMode, kVuMode, 1.0, EditorKey::kPageUp, false, 2.0},
        {kControlVuMode, kVuMode, 2.0, EditorKey::kRight, true, 2.0},
        {kControlVuMode, kVuMode, 1.0, EditorKey::kDown, false, 0.0},
        {kControlVuMode, kVuMode, 1.0, EditorKey::kSpace, false, 2.0},
        {kControlVuMode, kVuMode, 2.0, EditorKey::kEnter, false, 0.0},  // round to the first
        {kControlBypass, kBypass, 0.0, EditorKey::kSpace, false, 1.0},
        {kControlAutoGain, kAutoGain, 1.0, EditorKey::kEnter, false, 0.0},
        {kControlQuality, kQuality, 0.0, EditorKey::kSpace, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.param) + " key " + std::to_string(c.key) + (c.shift ? " shift" : ""));
        FocusOn(c.control);
        SetPlain(c.param, c.start);
        EXPECT_TRUE(Press(c.key, c.shift));
        EXPECT_NEAR(Plain(c.param), c.expected, 1e-9);
        EXPECT_EQ(Gestures(), OneGesture(c.param));
    }
}

TEST_F(KeysFixture, KeysTheEditorDoesNotUseStayTheHosts) {
    // No focus: Space, letters, arrows and Escape are the host's.
    for (const int code : {EditorKey::kSpace, EditorKey::kLetterA, EditorKey::kUp, EditorKey::kEnter,
                           EditorKey::kEscape, EditorKey::kBackspace})
        EXPECT_FALSE(Press(code)) << code;
    FocusOn(kControlDrive);
    // A knob has no use for Space (the host's transport), letters or End,
    // nor for keys with Ctrl.
    for (const int code :
         {EditorKey::kSpace, EditorKey::kLetterA, EditorKey::kEnd, EditorKey::kBackspace, EditorKey::kOtherCharacter})
        EXPECT_FALSE(Press(code)) << code;
    EditorKey ctrlUp = Key(EditorKey::kUp);
    ctrlUp.control = true;
    EXPECT_FALSE(editor->OnKey(ctrlUp));
    EXPECT_TRUE(plugin.log.empty());

    // After Escape, a click focuses the switch under it without showing
    // the mark: Space is still the host's then, an arrow steps it and shows
    // the mark.
    EXPECT_TRUE(Press(EditorKey::kEscape));
    MouseMods left;
    left.left = true;
    editor->DispatchPress(152, 168, left);  // Auto Gain's lamp
    editor->DispatchRelease(152, 168, left);
    EXPECT_EQ(editor->taken, 1);
    EXPECT_EQ(editor->FocusIndex(), kControlAutoGain);
    EXPECT_FALSE(editor->FocusMarkShown());
    SetPlain(kAutoGain, 0.0);
    EXPECT_FALSE(Press(EditorKey::kSpace));
    EXPECT_TRUE(Press(EditorKey::kUp));
    EXPECT_TRUE(editor->FocusMarkShown());
    EXPECT_EQ(Plain(kAutoGain), 1.0);
    EXPECT_TRUE(Press(EditorKey::kSpace));
    EXPECT_EQ(Plain(kAutoGain), 0.0);
}

// Typed values: Enter on a focused knob opens the field on its value, all
// selected; Enter applies through the parameter's own text rule as one
// gesture; a text it refuses changes nothing and marks the field.
TEST_F(KeysFixture, TypedTextAppliesAsOneGestureOrIsRefused) {
    struct Case {
        int control, param;
        const char* text;
        bool accepted;
        double expected;
    };
    const Case cases[] = {
        {kControlDrive, kDrive, "7.25", true, 7.25},
        {kControlOutput, kOutputCompensation, "-3 dB", true, -3.0},
        {kControlOutput, kOutputCompensation, "+3.0dB", true, 3.0},
        {kControlOutput, kOutputCompensation, "35", true, 20.0},  // clamped
        {kControlMix, kMix, "50 %", true, 50.0},
        {kControlDrive, kDrive, "abc", false, 2.0},
        {kControlDrive, kDrive, "", false, 2.0},
        {kControlOutput, kOutputCompensation, "3 dB louder", false, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FocusOn(c.control);
        SetPlain(c.param, 2.0);
        EXPECT_TRUE(Press(EditorKey::kEnter));
        ASSERT_TRUE(editor->TextFieldOpen());
        EXPECT_STREQ(Readout().FieldText(), Readout().ValueLine());
        EXPECT_TRUE(Readout().AllSelected());
        Type(c.text);
        if (c.text[0] == '\0') Press(EditorKey::kBackspace);  // clears the selection
        EXPECT_TRUE(Press(EditorKey::kEnter));
        EXPECT_NEAR(Plain(c.param), c.expected, 1e-9);
        if (c.accepted) {
            EXPECT_EQ(Gestures(), OneGesture(c.param));
            EXPECT_FALSE(editor->TextFieldOpen());
        } else {
            EXPECT_TRUE(plugin.log.empty());
            EXPECT_TRUE(editor->TextFieldOpen());
            EXPECT_TRUE(Readout().Refused());
            Type("1");
            EXPECT_FALSE(Readout().Refused()) << "marked until the next key";
            EXPECT_TRUE(Press(EditorKey::kEscape));
            EXPECT_FALSE(editor->TextFieldOpen());
            EXPECT_TRUE(plugin.log.empty()) << "Escape cancels";
        }
    }
}

TEST_F(KeysFixture, FieldEditingKeys) {
    FocusOn(kControlDrive);
    SetPlain(kDrive, 2.0);
    Press(EditorKey::kEnter);
    ASSERT_STREQ(Readout().FieldText(), "2.00");
    struct Step {
        int key;
        const char* typed;  // typed after the key, or null
        const char* text;
        int caret;
    };
    const Step steps[] = {
        {EditorKey::kEnd, nullptr, "2.00", 4},  // ends the selection
        {EditorKey::kBackspace, nullptr, "2.0", 3}, {EditorKey::kHome, "-", "-2.0", 1},
        {EditorKey::kDelete, nullptr, "-.0", 1},    {EditorKey::kRight, "5", "-.50", 3},
        {EditorKey::kLeft, nullptr, "-.50", 2},     {EditorKey::kLeft, " ", "- .50", 2},
        {EditorKey::kRight, nullptr, "- .50", 3},   {EditorKey::kDelete, nullptr, "- .0", 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        EXPECT_TRUE(Press(s.key));
        if (s.typed) Type(s.typed);
        EXPECT_STREQ(Readout().FieldText(), s.text);
        EXPECT_EQ(Readout().Caret(), s.caret);
    }
    // The field keeps keys that would otherwise move the knob or reach the
    // host's transport, and stops at what the glass holds.
    EXPECT_TRUE(Press(EditorKey::kUp));
    EXPECT_TRUE(Press(EditorKey::kPageDown));
    Type(std::string(40, '9'));
    EXPECT_EQ(static_cast<int>(std::strlen(Readout().FieldText())), Readout().FieldCapacity());
    EXPECT_TRUE(plugin.log.empty());
    // A typed key replaces a fresh selection.
    Press(EditorKey::kEscape);
    Press(EditorKey::kEnter);
    Type("8");
    EXPECT_STREQ(Readout().FieldText(), "8");
}

// The readout waits while the pointer travels to it and rests on it; a
// click on it opens the field for the control it names, a click elsewhere
// cancels the field.
TEST_F(KeysFixture, ClickingTheReadoutOpensTheFieldAndAClickElsewhereCancels) {
    MouseMods left;
    left.left = true;
    SetPlain(kOutputCompensation, 1.5);
    editor->DispatchHover(219, 168, {});  // Output
    editor->TimerTick();
    editor->DispatchHover(200, 390, {});  // on the glass
    for (int i = 0; i < 3 * Graphics::kReadoutLingerTicks; ++i) editor->TimerTick();
    ASSERT_TRUE(Readout().Showing());
    editor->DispatchPress(200, 390, left);
    editor->DispatchRelease(200, 390, left);
    ASSERT_TRUE(editor->TextFieldOpen());
    EXPECT_STREQ(Readout().NameLine(), "Output Compensation");
    EXPECT_STREQ(Readout().FieldText(), "1.5 dB");
    Type("-3 dB");
    editor->DispatchPress(10, 230, left);  // the plate
    editor->DispatchRelease(10, 230, left);
    EXPECT_FALSE(editor->TextFieldOpen());
    EXPECT_EQ(Plain(kOutputCompensation), 1.5);
    EXPECT_TRUE(plugin.log.empty());

    // Gone after the linger once the pointer is off the glass; a click on
    // the empty glass then opens nothing.
    editor->DispatchHover(10, 230, {});
    for (int i = 0; i < Graphics::kReadoutLingerTicks; ++i) editor->TimerTick();
    ASSERT_FALSE(Readout().Showing());
    editor->DispatchPress(200, 390, left);
    editor->DispatchRelease(200, 390, left);
    EXPECT_FALSE(editor->TextFieldOpen());
}

}  // namespace
}  // namespace zalt
