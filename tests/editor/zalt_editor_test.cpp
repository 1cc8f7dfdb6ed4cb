/*
 * Tests the effect's editor as BuildZaltEditor builds it with the real artwork, painting full
 * 304×416 frames into pixel vectors and comparing them. A fixture attaches the editor to a test
 * plug-in and opens its surface. Paint can hide one control for a single pass, so the difference
 * from a full pass isolates that control's pixels, and SetParam changes a plug-in value then
 * refreshes the controls. The tests cover the control list, where parameter changes repaint,
 * clipping, dirty rectangles and ticks, gestures, the hover readout, a random input storm, and two
 * editors sharing decoded bitmaps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "editor/bitmap_control.h"
#include "editor/fader_control.h"
#include "editor/frame_knob_control.h"
#include "editor/radio_buttons_control.h"
#include "editor/raster/raster_bitmap.h"
#include "editor/readout_control.h"
#include "editor/switch_control.h"
#include "editor/zalt_editor_layout.h"
#include "tests/editor/editor_test_support.h"

namespace zalt {
namespace {

using testing::EditorTestPlugin;
using Pixels = std::vector<std::uint32_t>;

// The whole editor area at scale 1; Paint and DiffBox below assume the same 304×416 size.
constexpr PixelRect kFull{0, 0, 304, 416};

// The effect's editor with the real artwork, attached to a plug-in with the
// effect's parameters.
struct ZaltEditorFixture : ::testing::Test {
    EditorTestPlugin plugin;
    Graphics* editor = nullptr;
    // Set by BuildZaltEditor to the index of the control fed with the meter value, which is 1 as
    // checked below.
    int meterIndex = -1;

    ZaltEditorFixture() {
        auto built = BuildZaltEditor(plugin, meterIndex);
        editor = built.get();
        // The plug-in takes ownership, and editor stays a raw pointer that is valid while plugin
        // lives.
        plugin.AttachEditor(std::move(built));
        // The surface must be open before Paint can read it.
        editor->OpenSurface();
    }
    Control& At(int i) { return *editor->ControlAt(i); }

    // A full paint pass, optionally without one control.
    Pixels Paint(int hide = -1) {
        // The hide is undone after the pass, so each call leaves the controls as it found them.
        if (hide >= 0) At(hide).SetHidden(true);
        editor->PaintRegion(kFull);
        if (hide >= 0) At(hide).SetHidden(false);
        const SurfaceBitmap& s = *editor->Surface();
        // Copies the surface out, so later paints do not change the returned frame.
        return Pixels(s.Pixels(), s.Pixels() + 304 * 416);
    }
    void SetParam(int index, double plain) {
        plugin.ParamAt(index)->SetValue(plain);
        // Setting the parameter alone does not move the controls; the refresh pushes plug-in
        // values to them.
        plugin.RefreshEditorControls();
    }
};

// Bounding box of the pixels that differ, empty when none do.
PixelRect DiffBox(const Pixels& a, const Pixels& b) {
    PixelRect box;
    for (int y = 0; y < 416; ++y)
        for (int x = 0; x < 304; ++x)
            if (a[y * 304 + x] != b[y * 304 + x]) box.UnionWith(PixelRect{x, y, x + 1, y + 1});
    return box;
}

// Edges are half-open, so an inner box that touches the outer right or bottom edge still counts as
// inside.
bool Inside(const PixelRect& inner, const PixelRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TEST_F(ZaltEditorFixture, ControlsInTheirOrder) {
    ASSERT_EQ(editor->ControlCount(), kZaltControlCount);
    EXPECT_EQ(meterIndex, 1);
    EXPECT_EQ(editor->Width(), 304);
    EXPECT_EQ(editor->Height(), 416);
    EXPECT_EQ(editor->FrameRate(), 25);
    struct Row {
        PixelRect rect;
        int param;
        std::int32_t blend;
    };
    // Rows follow control index order, from the background, which is copied rather than blended,
    // through the needle and faceplate to the readout; a param of -1 means the control has no
    // parameter.
    const Row rows[] = {
        {{0, 0, 304, 416}, -1, BlendCopy},        {{55, 42, 257, 79}, -1, BlendAlpha},
        {{0, 0, 304, 416}, -1, BlendAlpha},       {{105, 16, 261, 34}, 6, BlendAlpha},
        {{13, 47, 53, 87}, 0, BlendAlpha},        {{252, 47, 292, 87}, 5, BlendAlpha},
        {{34, 118, 134, 218}, 1, BlendAlpha},     {{169, 118, 269, 218}, 2, BlendAlpha},
        {{34, 246, 134, 346}, 3, BlendAlpha},     {{169, 246, 269, 346}, 4, BlendAlpha},
        {{57, 41, 249, 79}, 7, BlendAlpha},       {{138, 161, 166, 175}, kAutoGain, BlendAlpha},
        {{136, 216, 168, 248}, kMix, BlendAlpha}, {{145, 284, 159, 308}, kQuality, BlendAlpha},
        {kReadoutRect, -1, BlendAlpha},
    };
    for (int i = 0; i < kZaltControlCount; ++i) {
        EXPECT_EQ(At(i).Rect(), rows[i].rect) << i;
        EXPECT_EQ(At(i).TargetRect(), rows[i].rect) << i;
        EXPECT_EQ(At(i).ParamIndex(), rows[i].param) << i;
        EXPECT_EQ(At(i).Blend().method, rows[i].blend) << i;
        EXPECT_EQ(At(i).Blend().weight, 1.0f) << i;
    }
    EXPECT_NE(dynamic_cast<FaderControl*>(&At(1)), nullptr);
    for (int i : {kControlBypass, kControlAutoGain, kControlQuality})
        EXPECT_NE(dynamic_cast<SwitchControl*>(&At(i)), nullptr) << i;
    // Controls 4 and 5 use 51-frame strips, Mix uses 101, and controls 6 to 9 use 128.
    for (int i : {4, 5, 6, 7, 8, 9, int{kControlMix}}) {
        auto* knob = dynamic_cast<FrameKnobControl*>(&At(i));
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->DragScale(), 4.0);
        EXPECT_EQ(knob->Strip().frameCount, i <= 5 ? 51 : i == kControlMix ? 101 : 128);
    }
    EXPECT_EQ(editor->Readout(), &At(kControlReadout));
    auto* lamps = dynamic_cast<RadioButtonsControl*>(&At(3));
    ASSERT_NE(lamps, nullptr);
    const std::vector<PixelRect> buttons = {{105, 16, 153, 34}, {159, 16, 207, 34}, {213, 16, 261, 34}};
    EXPECT_EQ(lamps->Buttons(), buttons);
}

TEST_F(ZaltEditorFixture, NeedleLeftEdgeFollowsItsValue) {
    struct Case {
        double value;
        int left;
    };
    // The pairs fit 55 + value × 190, truncated; for example, 0.015 gives 57.85, which becomes 57,
    // and 0.98 gives 241.2, which becomes 241.
    const Case cases[] = {{0.5, 150}, {0.0, 55}, {0.015, 57}, {0.98, 241}};
    // The needle art's first column that is not fully transparent.
    const RasterBitmap& art = *editor->ResolvedArt(kImageNeedle);
    int firstOpaque = -1;
    // The outer loop stops once a column is found, and the inner break ends that column's scan.
    for (int x = 0; x < art.Width() && firstOpaque < 0; ++x)
        for (int y = 0; y < art.Height(); ++y)
            if (AlphaOf(art.At(x, y)) != 0) {
                firstOpaque = x;
                break;
            }
    ASSERT_GE(firstOpaque, 0);
    for (const Case& c : cases) {
        editor->ApplyHostValueAt(meterIndex, c.value);
        // A pass with the meter control against one without it; the difference is the needle's
        // visible pixels.
        const PixelRect box = DiffBox(Paint(), Paint(meterIndex));
        ASSERT_FALSE(box.IsEmpty()) << "the needle shows through the meter window";
        // The art's first non-transparent column lands at the control's left plus that column's
        // offset.
        EXPECT_EQ(box.left, c.left + firstOpaque) << c.value;
        // The needle reaches at most 12 pixels right of its left position.
        EXPECT_LE(box.right, c.left + 12);
        EXPECT_TRUE(Inside(box, kNeedleBand));
    }
}

TEST_F(ZaltEditorFixture, GlassShowsOnlyWithBypassOn) {
    // With Bypass off, hiding the glass changes nothing.
    EXPECT_EQ(Paint(), Paint(kControlBypass)) << "frame 1 is fully transparent";
    // Parameter 7 is Bypass, and 1.0 turns it on.
    SetParam(7, 1.0);
    const Pixels on = Paint();
    const PixelRect box = DiffBox(on, Paint(kControlBypass));
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_TRUE(Inside(box, PixelRect(57, 41, 249, 79)));
    // It darkens what it covers.
    const Pixels off = Paint(kControlBypass);
    // Pixel (150, 60) lies under the glass, inside 57,41 to 249,79.
    const std::uint32_t a = on[60 * 304 + 150], b = off[60 * 304 + 150];
    // The summed channels stand for brightness, and the covered pixel must come out darker.
    EXPECT_LT(RedOf(a) + GreenOf(a) + BlueOf(a), RedOf(b) + GreenOf(b) + BlueOf(b));
}

TEST_F(ZaltEditorFixture, LitLampFollowsVuMode) {
    // A static_cast is used because the layout test already checks this control's type.
    auto* lamps = static_cast<RadioButtonsControl*>(&At(kControlVuMode));
    std::vector<Pixels> byMode;
    for (int mode = 0; mode < 3; ++mode) {
        // Parameter 6 is VU Mode, stepped through 0, 1 and 2.
        SetParam(6, mode);
        EXPECT_EQ(lamps->SelectedButton(), mode);
        byMode.push_back(Paint());
    }
    auto lampPixels = [&](const Pixels& p, int button) {
        const PixelRect r = lamps->Buttons()[button];
        Pixels out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.push_back(p[y * 304 + x]);
        return out;
    };
    // Each lamp must look different when its own mode is selected, and look the same in the two
    // modes where it is unlit.
    for (int button = 0; button < 3; ++button) {
        const int other1 = (button + 1) % 3, other2 = (button + 2) % 3;
        EXPECT_NE(lampPixels(byMode[button], button), lampPixels(byMode[other1], button)) << button;
        EXPECT_EQ(lampPixels(byMode[other1], button), lampPixels(byMode[other2], button)) << button;
    }
}

// The later controls take room no earlier control had: their rectangles
// overlap none of the first release's (the needle band and the glass
// included), so changing them never repaints one of those.
TEST_F(ZaltEditorFixture, LaterControlsOverlapNoEarlierOne) {
    // The later controls run from kControlAutoGain to the end, and the earlier ones from the
    // needle through Bypass. The faceplate is skipped because its rectangle covers the whole
    // window.
    for (int later = kControlAutoGain; later < kZaltControlCount; ++later)
        for (int earlier = kControlNeedle; earlier <= kControlBypass; ++earlier) {
            if (earlier == kControlFaceplate) continue;
            // Overlaps is checked in both argument orders.
            EXPECT_FALSE(At(later).Rect().Overlaps(At(earlier).Rect())) << later << " over " << earlier;
            EXPECT_FALSE(At(earlier).Rect().Overlaps(At(later).Rect())) << earlier << " over " << later;
        }
}

TEST_F(ZaltEditorFixture, KnobFramesFollowTheirParameters) {
    struct Knob {
        int control, param;
        double low, high;
    };
    // Each parameter's range in plain units; the two switches use 0 and 1.
    const Knob knobs[] = {{4, 0, -20, 20},
                          {5, 5, -120, -60},
                          {6, 1, 0, 10},
                          {7, 2, -20, 20},
                          {8, 3, 0, 10},
                          {9, 4, -10, 10},
                          {kControlMix, kMix, 0, 100},
                          {kControlAutoGain, kAutoGain, 0, 1},
                          {kControlQuality, kQuality, 0, 1}};
    for (const Knob& k : knobs) {
        SetParam(k.param, k.low);
        const Pixels low = Paint();
        SetParam(k.param, k.high);
        const Pixels high = Paint();
        const PixelRect box = DiffBox(low, high);
        ASSERT_FALSE(box.IsEmpty()) << k.control;
        EXPECT_TRUE(Inside(box, At(k.control).Rect())) << k.control;
        // Restoring the default means every knob's pair of pictures starts from the same state.
        SetParam(k.param, plugin.ParamAt(k.param)->defaultValue);
    }
}

TEST_F(ZaltEditorFixture, EachControlPaintsOnlyInsideItsRectangle) {
    // Bypass on, VU mode 2 and the needle near its end make the glass, the last lamp and the
    // needle draw, and the hover plus tick brings up the readout.
    SetParam(7, 1.0);
    SetParam(6, 2.0);
    editor->ApplyHostValueAt(meterIndex, 0.98);
    editor->DispatchHover(84, 168, {});
    editor->TimerTick();  // the readout shows
    // An arbitrary fill value; any pixel that no longer equals it was painted.
    const std::uint32_t marker = 0x12345678u;
    for (int only = 0; only < kZaltControlCount; ++only) {
        for (int i = 0; i < kZaltControlCount; ++i) At(i).SetHidden(i != only);
        editor->Surface()->Fill(marker);
        editor->PaintRegion(kFull);
        const SurfaceBitmap& s = *editor->Surface();
        PixelRect changed;
        for (int y = 0; y < 416; ++y)
            for (int x = 0; x < 304; ++x)
                if (s.At(x, y) != marker) changed.UnionWith(PixelRect{x, y, x + 1, y + 1});
        // An empty change is accepted for a control that draws nothing in this state.
        EXPECT_TRUE(changed.IsEmpty() || Inside(changed, At(only).Rect())) << only;
    }
    for (int i = 0; i < kZaltControlCount; ++i) At(i).SetHidden(false);
}

TEST_F(ZaltEditorFixture, PaintingIsClippedToTheRegion) {
    editor->Surface()->Fill(0x12345678u);
    const PixelRect region{100, 100, 180, 200};
    editor->PaintRegion(region);
    const SurfaceBitmap& s = *editor->Surface();
    for (int y = 0; y < 416; ++y)
        for (int x = 0; x < 304; ++x)
            if (!region.Contains(x, y)) {
                ASSERT_EQ(s.At(x, y), 0x12345678u) << x << "," << y;
            }
    // (120, 150) lies inside the region, which shows that painting happened at all.
    EXPECT_NE(s.At(120, 150), 0x12345678u);
}

TEST_F(ZaltEditorFixture, NeedleMovementRepaintsItsBandTwice) {
    // The needle's first value only records its double-click default.
    editor->ApplyHostValueAt(meterIndex, 0.1);
    // The two ticks clear the dirty state left by attaching, so the check below starts clean.
    editor->TimerTick();  // everything is dirty after attaching
    editor->TimerTick();
    PixelRect r;
    ASSERT_FALSE(editor->CollectDirtyRect(r));
    // A new needle value marks only the needle band dirty.
    editor->ApplyHostValueAt(meterIndex, 0.4);
    ASSERT_TRUE(editor->CollectDirtyRect(r));
    EXPECT_EQ(r, kNeedleBand);
    // The band is repainted on two ticks in a row, and after that the tick reports nothing to do.
    EXPECT_TRUE(editor->TimerTick());
    EXPECT_TRUE(editor->TimerTick()) << "pending repaint";
    EXPECT_FALSE(editor->TimerTick());
    editor->ApplyHostValueAt(meterIndex, 0.4);
    EXPECT_FALSE(editor->TimerTick()) << "same value: nothing to do";
}

TEST_F(ZaltEditorFixture, GesturesOnTheLayout) {
    MouseMods left;
    left.left = true;
    // Middle lamp: RMS Difference Out-In.
    editor->DispatchPress(180, 25, left);
    editor->DispatchRelease(180, 25, left);
    // The press and release on the middle lamp select mode 1.
    EXPECT_EQ(plugin.ParamAt(6)->Value(), 1.0);
    // The glass at Bypass off: on, and frame 2 is shown.
    const Pixels before = Paint();
    editor->DispatchPress(150, 60, left);
    editor->DispatchRelease(150, 60, left);
    EXPECT_EQ(plugin.ParamAt(7)->Value(), 1.0);
    EXPECT_FALSE(DiffBox(before, Paint()).IsEmpty());
    // Right presses open the host menu for the control's parameter.
    MouseMods right;
    right.right = true;
    // Each point lies in exactly one control with a parameter: Drive (1), Input Trim (0),
    // Crosstalk (5), the VU lamps (6) and the glass (7), which is above the needle band at (100,
    // 60).
    const struct { int x, y, param; } menus[] = {{80, 160, 1}, {30, 60, 0}, {270, 60, 5}, {230, 25, 6}, {100, 60, 7}};
    for (const auto& m : menus) {
        plugin.menus.clear();
        editor->DispatchPress(m.x, m.y, right);
        ASSERT_EQ(plugin.menus.size(), 1u);
        // The first menu entry starts with the parameter index and then a space.
        EXPECT_EQ(plugin.menus[0].substr(0, plugin.menus[0].find(' ')), std::to_string(m.param));
        editor->DispatchRelease(m.x, m.y, right);
    }
    // The pointer never reaches the background or the needle: the faceplate
    // takes what no control above it takes, even over the needle's handle.
    editor->ApplyHostValueAt(meterIndex, 0.0);
    // At value 0 the needle's left is 55, so x 56 is on its handle yet left of the glass at 57;
    // the faceplate still captures the press.
    editor->DispatchPress(56, 60, left);
    EXPECT_EQ(editor->CaptureIndex(), kControlFaceplate);
    editor->DispatchRelease(56, 60, left);
    // (5, 400) lies on nothing but the background and the faceplate.
    editor->DispatchPress(5, 400, left);
    EXPECT_EQ(editor->CaptureIndex(), kControlFaceplate);
    editor->DispatchRelease(5, 400, left);
}

// A double click or a control-click puts a knob back at its parameter's
// default (not the value it had when the editor was attached) as one host
// gesture; the release after it ends nothing more. Switches step instead.
TEST_F(ZaltEditorFixture, DoubleClickAndControlClickReset) {
    MouseMods left, controlLeft;
    left.left = controlLeft.left = true;
    controlLeft.control = true;
    struct Case {
        int control, param;
        double set, expected;
        bool doubleClick;
    };
    const Case cases[] = {
        {kControlDrive, kDrive, 7.5, 0.0, true},
        {kControlAsymmetry, kAsymmetry, 2.0, 5.0, true},
        {kControlMix, kMix, 30.0, 100.0, true},
        {kControlOutput, kOutputCompensation, 6.0, 0.0, false},
        {kControlCrosstalk, kCrosstalkLevel, -60.0, -90.0, false},
    };
    for (const Case& c : cases) {
        // set differs from expected in every case, so a reset to the default is visible.
        SetParam(c.param, c.set);  // as if a saved state was restored later
        plugin.log.clear();
        const PixelRect& r = At(c.control).Rect();
        // The middle of the control's rectangle.
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        if (c.doubleClick)
            editor->DispatchDoubleClick(x, y, left);
        else
            editor->DispatchPress(x, y, controlLeft);
        // A reset takes no capture, so the drag that follows moves nothing.
        EXPECT_EQ(editor->CaptureIndex(), -1);
        editor->DispatchDrag(x, y - 50, left);  // the button is still down: nothing to drag
        editor->DispatchRelease(x, y - 50, left);
        EXPECT_EQ(plugin.ParamAt(c.param)->Value(), c.expected) << c.param;
        const std::string p = std::to_string(c.param);
        // Exactly four entries; begin, edit and end are checked, and log[2] is left unchecked.
        ASSERT_EQ(plugin.log.size(), 4u) << c.param;
        EXPECT_EQ(plugin.log[0], "begin " + p);
        EXPECT_EQ(plugin.log[1].rfind("edit " + p + " ", 0), 0u) << plugin.log[1];
        EXPECT_EQ(plugin.log[3], "end " + p);
    }
    // A double click on a switch steps it once more, inside its own gesture.
    plugin.log.clear();
    // (152, 168) lies inside the Auto Gain switch at 138,161 to 166,175.
    editor->DispatchDoubleClick(152, 168, left);
    editor->DispatchRelease(152, 168, left);
    EXPECT_EQ(plugin.ParamAt(kAutoGain)->Value(), 1.0);
    EXPECT_EQ(plugin.log.front(), "begin " + std::to_string(kAutoGain));
    EXPECT_EQ(plugin.log.back(), "end " + std::to_string(kAutoGain));
}

// Shift makes a drag and the wheel ten times finer on every knob.
TEST_F(ZaltEditorFixture, ShiftDragAndWheelAreTenTimesFiner) {
    MouseMods left, shiftLeft, shift;
    left.left = shiftLeft.left = true;
    shiftLeft.shift = shift.shift = true;
    for (int control : {4, 6, int{kControlMix}}) {
        const PixelRect& r = At(control).Rect();
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        auto drag = [&](const MouseMods& mods) {
            // Each drag starts from the middle value, so the coarse and fine changes can be
            // compared.
            At(control).SetValue(0.5);
            editor->DispatchPress(x, y, left);
            // A drag of 24 pixels up; the press itself always uses plain left, so only the drag's
            // modifiers differ.
            editor->DispatchDrag(x, y - 24, mods);
            editor->DispatchRelease(x, y - 24, mods);
            return At(control).Value() - 0.5;
        };
        const double coarse = drag(left), fine = drag(shiftLeft);
        EXPECT_GT(coarse, 0.0) << control;
        // The same drag with Shift changes the value by a tenth as much.
        EXPECT_NEAR(fine, coarse / 10, 1e-12) << control;
        At(control).SetValue(0.5);
        // One unmodified wheel step gives the reference change.
        editor->DispatchWheel(x, y, {}, 1);
        const double wheel = At(control).Value() - 0.5;
        At(control).SetValue(0.5);
        editor->DispatchWheel(x, y, shift, 1);
        EXPECT_NEAR(At(control).Value() - 0.5, wheel / 10, 1e-12) << control;
    }
}

// What the readout says for the control under the pointer: the parameter's
// name, and its value as hosts show it with the unit.
TEST_F(ZaltEditorFixture, ReadoutNamesTheHoveredControlAndItsValue) {
    const ReadoutControl& readout = *editor->Readout();
    struct Case {
        int control, param;
        double plain;
        const char* name;
        const char* value;
    };
    // The value formats differ by parameter: Drive shows two decimals with no unit, dB and percent
    // values show one decimal, so -72.25 shows as -72.2, and lists and switches show by name.
    const Case cases[] = {
        {kControlDrive, kDrive, 6.5, "Drive", "6.50"},
        {kControlOutput, kOutputCompensation, 3.0, "Output Compensation", "3.0 dB"},
        {kControlTrim, kInputTrim, -4.5, "Input Trim", "-4.5 dB"},
        {kControlCrosstalk, kCrosstalkLevel, -72.25, "Crosstalk Level", "-72.2 dB"},
        {kControlVuMode, kVuMode, 1.0, "VU Mode", "RMS Difference Out-In"},
        {kControlBypass, kBypass, 1.0, "Bypass", "on"},
        {kControlMix, kMix, 40.0, "Mix", "40.0 %"},
        {kControlAutoGain, kAutoGain, 1.0, "Auto Gain", "On"},
        {kControlQuality, kQuality, 1.0, "Quality", "High"},
        {kControlQuality, kQuality, 0.0, "Quality", "Standard"},
    };
    for (const Case& c : cases) {
        SetParam(c.param, c.plain);
        const PixelRect& r = At(c.control).Rect();
        editor->DispatchHover((r.left + r.right) / 2, (r.top + r.bottom) / 2, {});
        editor->TimerTick();
        ASSERT_TRUE(readout.Showing()) << c.name;
        EXPECT_STREQ(readout.NameLine(), c.name);
        EXPECT_STREQ(readout.ValueLine(), c.value);
    }
    // The widest texts fit the glass.
    EXPECT_GE(readout.LineCapacity(), static_cast<int>(std::strlen("RMS Difference Out-In")));
}

// The readout stays while the pointer rests on a control or drags one, and
// goes a short linger after both have ended, driven by the timer alone.
TEST_F(ZaltEditorFixture, ReadoutLastsAsLongAsTheHoverOrTheDrag) {
    const ReadoutControl& readout = *editor->Readout();
    MouseMods left;
    left.left = true;
    editor->TimerTick();
    EXPECT_FALSE(readout.Showing());
    // (84, 168) lies inside Drive at 34,118 to 134,218.
    editor->DispatchHover(84, 168, {});
    EXPECT_FALSE(readout.Showing()) << "shown by the tick, not the event";
    editor->TimerTick();
    EXPECT_TRUE(readout.Showing());

    // Over the plate between controls: it lingers, then goes, and its
    // rectangle is repainted when it goes.
    editor->DispatchHover(10, 230, {});
    // The count starts at 1: the readout stays for ticks 1 to kReadoutLingerTicks − 1 and goes on
    // the next one.
    for (int i = 1; i < Graphics::kReadoutLingerTicks; ++i) {
        editor->TimerTick();
        ASSERT_TRUE(readout.Showing()) << i;
    }
    PixelRect dirty;
    editor->TimerTick();
    EXPECT_FALSE(readout.Showing());

    // A drag keeps it after the pointer has left the window, with the value
    // following; the release outside starts the linger.
    editor->DispatchHover(84, 168, {});
    editor->DispatchPress(84, 168, left);
    editor->DispatchLeave();
    // The pointer has left, but the button is down, so the drag still reaches Drive and keeps the
    // readout.
    editor->DispatchDrag(84, 148, left);
    editor->TimerTick();
    EXPECT_TRUE(readout.Showing());
    EXPECT_STREQ(readout.ValueLine(), "0.50");
    // Released far outside the window, at y = -100.
    editor->DispatchRelease(84, -100, left);
    for (int i = 0; i < Graphics::kReadoutLingerTicks; ++i) editor->TimerTick();
    EXPECT_FALSE(readout.Showing());
    EXPECT_FALSE(editor->CollectDirtyRect(dirty)) << "painted by the tick that hid it";

    // Leaving from a hover.
    editor->DispatchHover(219, 168, {});
    editor->TimerTick();
    EXPECT_STREQ(readout.NameLine(), "Output Compensation");
    editor->DispatchLeave();
    for (int i = 0; i < Graphics::kReadoutLingerTicks; ++i) editor->TimerTick();
    EXPECT_FALSE(readout.Showing());

    // A window closed under the pointer: the next one opens without it.
    editor->DispatchHover(219, 168, {});
    editor->TimerTick();
    // Closing and reopening drops the hover, so the readout stays hidden and the hover index is
    // -1.
    editor->CloseSurface();
    editor->OpenSurface();
    editor->TimerTick();
    EXPECT_FALSE(readout.Showing());
    EXPECT_EQ(editor->HoverIndex(), -1);
}

TEST_F(ZaltEditorFixture, AnyPointerAndKeyInputIsHandled) {
    std::mt19937 rng(1234);
    // Integer limits, values just outside the window, and the edges of the 304×416 area.
    const int extremes[] = {INT32_MIN, -70000, -1, 0, 1, 55, 150, 303, 304, 415, 416, 65535, INT32_MAX};
    auto coord = [&]() {
        // About one coordinate in three comes from the extremes.
        if (rng() % 3 == 0) return extremes[rng() % (sizeof extremes / sizeof extremes[0])];
        // Otherwise the coordinate is in -100 to 399, which spans just outside the window to well
        // inside it.
        return static_cast<int>(rng() % 500) - 100;
    };
    for (int i = 0; i < 20000; ++i) {
        // The low five bits pick the buttons and modifiers, and the bits above, taken mod 9, pick
        // the event.
        const unsigned bits = rng();
        MouseMods m;
        m.left = bits & 1;
        m.right = bits & 2;
        m.shift = bits & 4;
        m.control = bits & 8;
        m.alt = bits & 16;
        const int x = coord(), y = coord();
        switch ((bits >> 5) % 9) {
            case 0:
                editor->DispatchPress(x, y, m);
                break;
            case 1:
                editor->DispatchDrag(x, y, m);
                break;
            case 2:
                editor->DispatchRelease(x, y, m);
                break;
            case 3:
                editor->DispatchDoubleClick(x, y, m);
                break;
            case 4:
                // A random signed int shifted right by 0 to 31 bits, so the wheel deltas range
                // from huge to tiny in either direction.
                editor->DispatchWheel(x, y, m, static_cast<int>(rng()) >> (rng() % 32));
                break;
            case 5:
                // Random key codes at random points must never be reported as handled.
                EXPECT_FALSE(editor->DispatchKey(x, y, static_cast<int>(rng())));
                break;
            case 6:
                editor->TimerTick();
                break;
            case 7:
                editor->DispatchHover(x, y, m);
                break;
            case 8:
                editor->DispatchLeave();
                break;
        }
    }
    // Values stayed in range; the editor still paints.
    for (int i = 0; i < kZaltControlCount; ++i) {
        EXPECT_GE(At(i).Value(), 0.0) << i;
        EXPECT_LE(At(i).Value(), 1.0) << i;
    }
    // Every parameter stays within its own min and max after the storm.
    for (int p = 0; p < kZaltParamCount; ++p) {
        const PlugParam& param = *plugin.ParamAt(p);
        EXPECT_GE(param.Value(), param.min);
        EXPECT_LE(param.Value(), param.max);
    }
    editor->PaintRegion(kFull);
    // A region larger than the surface and one with inverted edges must both be handled.
    editor->PaintRegion(PixelRect{-50, -50, 1000, 1000});
    editor->PaintRegion(PixelRect{300, 400, -20, -20});
}

TEST(ZaltEditorStrips, TwoEditorsShareEveryDecodedBitmapAtEachScale) {
    EditorTestPlugin p1, p2;
    int m1 = -1, m2 = -1;
    auto e1 = BuildZaltEditor(p1, m1);
    auto e2 = BuildZaltEditor(p2, m2);
    struct Size {
        int id, w, h;
    };
    // The expected art sizes at scale 1; both sides double at scale 2.
    const Size sizes[] = {{101, 304, 416}, {102, 304, 416}, {103, 48, 36},  {104, 100, 12800},
                          {105, 40, 2040}, {106, 12, 37},   {107, 192, 76}, {108, 32, 3232},
                          {109, 28, 28},   {110, 14, 48},   {111, 140, 32}, {112, 6, 1045}};
    for (int scale : {1, 2}) {
        e1->SetScale(scale);
        e2->SetScale(scale);
        e1->OpenSurface();
        e2->OpenSurface();
        for (const Size& s : sizes) {
            // Exactly one cache entry for each art id, with the scale key at 100 × scale (100 or
            // 200), although two editors opened it.
            EXPECT_EQ(StripCache::EntryCount(s.id, 100 * scale), 1) << s.id;
            const RasterBitmap* art = e1->ResolvedArt(s.id);
            ASSERT_NE(art, nullptr) << s.id;
            // Pointer equality shows that both editors resolve the same decoded bitmap.
            EXPECT_EQ(art, e2->ResolvedArt(s.id)) << s.id;
            EXPECT_EQ(art->Width(), s.w * scale) << s.id;
            EXPECT_EQ(art->Height(), s.h * scale) << s.id;
        }
        // Both surfaces are closed before the next scale, so each pass opens them afresh.
        e1->CloseSurface();
        e2->CloseSurface();
    }
}

}  // namespace
}  // namespace zalt
