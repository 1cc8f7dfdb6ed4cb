/*
 * Drives each concrete control type directly on a synthetic editor and reads back, from painted
 * pixels, which strip frame a control drew. Tests call a control's pointer handlers themselves,
 * without the editor's hit testing. They then check the control value, what reached the test
 * plugin's parameter and log, and, after PaintAll, the frame at chosen points. Covered are switch
 * stepping and wrap, knob drag sensitivity and frame choice, radio-button layout and hits, and
 * fader geometry, hit testing and limits.
 */
#include <gtest/gtest.h>

#include <limits>

#include "editor/bitmap_control.h"
#include "editor/fader_control.h"
#include "editor/frame_knob_control.h"
#include "editor/radio_buttons_control.h"
#include "editor/switch_control.h"
#include "tests/editor/editor_test_support.h"

namespace zalt {
namespace {

using testing::EditorTestPlugin;
using testing::SyntheticEditor;

// A pixel of 0 is the background PaintAll filled in; anything else yields its low 24 bits, which
// the tests compare with 1-based frame numbers.
int FrameAt(const Graphics& g, int x, int y) {
    const std::uint32_t p = g.Surface()->At(x, y);
    return p == 0 ? 0 : static_cast<int>(p & 0xFFFFFFu);
}

// The constructor opens the surface before any test paints, and PaintAll clears it to 0 first, so
// each read sees only the latest paint of the whole 304 × 416 editor.
struct ControlsFixture : ::testing::Test {
    EditorTestPlugin plugin;
    SyntheticEditor editor{plugin};
    ControlsFixture() { editor.OpenSurface(); }
    void PaintAll() {
        editor.Surface()->Fill(0);
        editor.PaintRegion(PixelRect{0, 0, 304, 416});
    }
};

using SwitchControlTest = ControlsFixture;
using KnobControlTest = ControlsFixture;
using RadioButtonsTest = ControlsFixture;
using FaderControlTest = ControlsFixture;

TEST_F(SwitchControlTest, StepsThroughFramesAndWraps) {
    // Two frames: every press toggles, any button; the frame follows.
    auto* sw = static_cast<SwitchControl*>(
        editor.AddControl(std::make_unique<SwitchControl>(plugin, 20, 20, 7, editor.Strip(2, 30), BlendAlpha)));
    // The size comes from the 30-pixel strip frames, giving 30 × 30 at (20, 20).
    EXPECT_EQ(sw->Rect(), PixelRect(20, 20, 50, 50));
    MouseMods right;
    right.right = true;
    const double expected[] = {1.0, 0.0, 1.0};
    for (double e : expected) {
        sw->HandlePress(25, 25, e == 0.0 ? right : MouseMods{});
        EXPECT_EQ(sw->Value(), e);
        EXPECT_EQ(plugin.ParamAt(7)->Value(), e);
        PaintAll();
        // Value 1 shows the second frame, value 0 the first.
        EXPECT_EQ(FrameAt(editor, 30, 30), e == 1.0 ? 2 : 1);
    }
    // A double click after its press steps twice in all: back where it was.
    sw->HandlePress(25, 25, {});
    sw->HandleDoubleClick(25, 25, {});
    EXPECT_EQ(sw->Value(), 1.0);

    // Four frames: thirds, the last position held although 3 × (1/3) may
    // round a hair above 1, then a wrap.
    auto* four = static_cast<SwitchControl*>(
        editor.AddControl(std::make_unique<SwitchControl>(plugin, 100, 100, -1, editor.Strip(4, 10), BlendCopy)));
    double v[5];
    for (double& x : v) {
        // HandlePress is called directly, so (0, 0), outside the rectangle, still steps it; each
        // press adds 1/(frames - 1) = 1/3 from 0.
        four->HandlePress(0, 0, {});
        x = four->Value();
    }
    EXPECT_NEAR(v[0], 1.0 / 3, 1e-12);
    EXPECT_NEAR(v[1], 2.0 / 3, 1e-12);
    EXPECT_NEAR(v[2], 1.0, 1e-12);
    // Past the last position the next press wraps to exactly 0.
    EXPECT_EQ(v[3], 0.0);
    EXPECT_NEAR(v[4], 1.0 / 3, 1e-12);
}

// The cases fit a full range over 4.0 × the frame size: 10 px of 400 is 0.025 on the 100-pixel
// knob, 16 px of 160 is 0.1 on the 40-pixel one, and Ctrl gives a tenth.
TEST_F(KnobControlTest, DragRuleAndFrames) {
    auto* big = static_cast<FrameKnobControl*>(
        editor.AddControl(std::make_unique<FrameKnobControl>(plugin, 0, 0, 1, editor.Strip(128, 100), 4.0)));
    auto* small = static_cast<FrameKnobControl*>(
        editor.AddControl(std::make_unique<FrameKnobControl>(plugin, 150, 0, 0, editor.Strip(51, 40), 4.0)));
    MouseMods ctrl;
    ctrl.control = true;
    struct Case {
        FrameKnobControl* knob;
        int dx, dy;
        MouseMods mods;
        double delta;
    };
    const Case cases[] = {
        {big, 0, -10, {}, 0.025},                             // up raises
        {big, 0, -10, ctrl, 0.0025},                          // fine
        {big, 0, 10, {}, -0.025},    {big, 300, 0, {}, 0.0},  // sideways ignored
        {small, 0, -16, {}, 0.1},                             // whole range in 160 px
    };
    for (const Case& c : cases) {
        // Each case restarts from 0.5 so the deltas stay separate.
        c.knob->SetValue(0.5);
        c.knob->HandleDrag(999, -999, c.dx, c.dy, c.mods);  // absolute position ignored
        EXPECT_NEAR(c.knob->Value(), 0.5 + c.delta, 1e-12);
    }
    big->SetValue(0.5);
    small->SetValue(0.5);
    PaintAll();
    // Frames follow FrameForValue: 0.5 gives 65 of 128 and 26 of 51; the extremes give the last
    // and first.
    EXPECT_EQ(FrameAt(editor, 50, 50), 65);
    EXPECT_EQ(FrameAt(editor, 170, 20), 26);
    big->SetValue(1.0);
    small->SetValue(0.0);
    PaintAll();
    EXPECT_EQ(FrameAt(editor, 50, 50), 128);
    EXPECT_EQ(FrameAt(editor, 170, 20), 1);
}

TEST_F(RadioButtonsTest, LayoutPressesAndLitLamp) {
    // 48 × 18 lamps in 156 pixels: two 6-pixel gaps.
    BitmapStrip lamp = editor.LoadStrip(SyntheticEditor::StripId(2, 48), "led.png", 2);
    auto* row = static_cast<RadioButtonsControl*>(
        editor.AddControl(std::make_unique<RadioButtonsControl>(plugin, PixelRect{105, 16, 261, 34}, lamp)));
    ASSERT_EQ(row->Buttons().size(), 3u);
    EXPECT_EQ(row->Buttons()[0], PixelRect(105, 16, 153, 64));  // square synthetic frames: 48 high
    // Lefts step by lamp plus gap: 105 + 48 + 6 = 159, then 159 + 54 = 213.
    EXPECT_EQ(row->Buttons()[1].left, 159);
    EXPECT_EQ(row->Buttons()[2].left, 213);
    EXPECT_EQ(row->ParamIndex(), 6);

    struct Press {
        int x;
        double value;
    };
    // Button i sets i / (count - 1): x 180 lies in the second button (0.5), 215 in the third, 105
    // in the first, and 155 in the 153..159 gap.
    const Press presses[] = {{180, 0.5}, {215, 1.0}, {155, 1.0} /* gap: unchanged, still sent */, {105, 0.0}};
    for (const Press& p : presses) {
        plugin.log.clear();
        row->HandlePress(p.x, 20, {});
        EXPECT_EQ(row->Value(), p.value) << p.x;
        ASSERT_EQ(plugin.log.size(), 2u) << p.x;
        // Here the plain value is twice the normalised one.
        EXPECT_EQ(plugin.ParamAt(6)->Value(), p.value * 2);
    }
    MouseMods right;
    right.right = true;
    plugin.log.clear();
    // A right-button press is ignored and sends nothing, unlike the switch.
    row->HandlePress(180, 20, right);
    EXPECT_EQ(row->Value(), 0.0);
    EXPECT_TRUE(plugin.log.empty());

    struct Lit {
        double value;
        int lit;
    };
    // The lit lamp fits round(v × 2) with v limited to 0..1: 0.74 gives 1.48, so lamp 1; 0.75
    // gives 1.5, so lamp 2; 7.0 lights the last and NaN the first.
    const Lit lits[] = {
        {0.0, 0}, {0.5, 1}, {0.74, 1}, {0.75, 2}, {1.0, 2}, {7.0, 2}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Lit& l : lits) {
        row->SetValue(l.value);
        PaintAll();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(FrameAt(editor, row->Buttons()[i].left + 3, 20), i == l.lit ? 2 : 1) << l.value << " " << i;
    }
}

TEST_F(FaderControlTest, NeedleGeometryAndHandleHitTest) {
    // A 12 × 37 handle like the meter needle.
    BitmapStrip needleStrip = editor.LoadStrip(SyntheticEditor::StripId(1, 12), "n.png", 1);
    // The two-argument constructor places a fixed horizontal track from (55, 42) to (257, 54).
    auto* fader = static_cast<FaderControl*>(editor.AddControl(std::make_unique<FaderControl>(plugin, needleStrip)));
    EXPECT_EQ(fader->Rect(), PixelRect(55, 42, 257, 54));
    EXPECT_EQ(fader->TrackLength(), 202);
    EXPECT_EQ(fader->HandleLength(), 12);

    struct Press {
        int x;
        double value;
    };
    // Presses place the handle centre along 202 - 12 = 190 pixels of travel, value = (x - 6 - 55)
    // / 190 limited to 0..1: 61 gives 0, 251 gives 1, and 156 gives 95 / 190 = 0.5.
    const Press presses[] = {{61, 0.0}, {251, 1.0}, {300, 1.0}, {156, 0.5}, {-100000, 0.0}};
    for (const Press& p : presses) {
        fader->HandlePress(p.x, 50, {});
        EXPECT_DOUBLE_EQ(fader->Value(), p.value) << p.x;
    }
    // A drag uses only the absolute x: (118 - 61) / 190 = 0.3; dx, dy and y are ignored.
    fader->HandleDrag(118, 9999, -40, 7, {});  // position only
    EXPECT_DOUBLE_EQ(fader->Value(), (118 - 6 - 55) / 190.0);
    MouseMods right;
    right.right = true;
    // A right-button press leaves the value.
    fader->HandlePress(251, 50, right);
    EXPECT_DOUBLE_EQ(fader->Value(), (118 - 6 - 55) / 190.0);

    fader->SetValue(0.5);
    // At 0.5 the handle starts at 55 + 0.5 × 190 = 150 and spans its 12 pixels.
    EXPECT_EQ(fader->HandleRect(), PixelRect(150, 42, 162, 54));
    EXPECT_TRUE(fader->ContainsPoint(150, 45));
    EXPECT_TRUE(fader->ContainsPoint(161, 53));
    EXPECT_FALSE(fader->ContainsPoint(149, 45));
    EXPECT_FALSE(fader->ContainsPoint(60, 45)) << "the track outside the handle is not hit";
    PaintAll();
    // Only columns 150..161 are drawn; the track around the handle stays background.
    EXPECT_EQ(FrameAt(editor, 149, 45), 0);
    EXPECT_EQ(FrameAt(editor, 150, 45), 1);
    EXPECT_EQ(FrameAt(editor, 161, 45), 1);
    EXPECT_EQ(FrameAt(editor, 162, 45), 0);

    // Wild values from the audio side never move the handle off its track.
    for (double v : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300}) {
        fader->SetValue(v);
        const PixelRect h = fader->HandleRect();
        EXPECT_GE(h.left, 55);
        EXPECT_LE(h.right, 257);
    }
}

// A vertical 110-pixel track with a 10-pixel handle leaves 100 pixels of travel, with the top as
// the maximum; in this configuration the hit test covers the whole rectangle.
TEST_F(FaderControlTest, VerticalFaderAndFullTargetHitTest) {
    BitmapStrip handle = editor.LoadStrip(SyntheticEditor::StripId(1, 10), "h.png", 1);
    auto* fader = static_cast<FaderControl*>(editor.AddControl(std::make_unique<FaderControl>(
        plugin, PixelRect{0, 100, 10, 210}, 110, handle, FaderControl::Vertical, false, 4, BlendAlpha)));
    fader->HandlePress(5, 105, {});  // handle centre at the top: maximum
    EXPECT_DOUBLE_EQ(fader->Value(), 1.0);
    // A centre at y 205 is the bottom, value 0, so the handle sits on the bottom edge.
    fader->HandlePress(5, 205, {});
    EXPECT_DOUBLE_EQ(fader->Value(), 0.0);
    EXPECT_EQ(fader->HandleRect(), PixelRect(0, 200, 10, 210));
    EXPECT_TRUE(fader->ContainsPoint(5, 120)) << "whole target rectangle";
    // Normalised 0 reads as plain -10.0 for parameter 4.
    EXPECT_DOUBLE_EQ(plugin.ParamAt(4)->Value(), -10.0);
}

}  // namespace
}  // namespace zalt
