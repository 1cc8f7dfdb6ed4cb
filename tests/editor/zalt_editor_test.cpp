#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "editor/bitmap_control.h"
#include "editor/fader_control.h"
#include "editor/frame_knob_control.h"
#include "editor/radio_buttons_control.h"
#include "editor/raster/raster_bitmap.h"
#include "editor/switch_control.h"
#include "editor/zalt_editor_layout.h"
#include "tests/editor/editor_test_support.h"

namespace zalt {
namespace {

using testing::EditorTestPlugin;
using Pixels = std::vector<std::uint32_t>;

constexpr PixelRect kFull{0, 0, 304, 416};

// The effect's editor with the real artwork, attached to a plug-in with the
// effect's parameters.
struct ZaltEditorFixture : ::testing::Test {
    EditorTestPlugin plugin;
    Graphics* editor = nullptr;
    int meterIndex = -1;

    ZaltEditorFixture() {
        auto built = BuildZaltEditor(plugin, meterIndex);
        editor = built.get();
        plugin.AttachEditor(std::move(built));
        editor->OpenSurface();
    }
    Control& At(int i) { return *editor->ControlAt(i); }

    // A full paint pass, optionally without one control.
    Pixels Paint(int hide = -1) {
        if (hide >= 0) At(hide).SetHidden(true);
        editor->PaintRegion(kFull);
        if (hide >= 0) At(hide).SetHidden(false);
        const SurfaceBitmap& s = *editor->Surface();
        return Pixels(s.Pixels(), s.Pixels() + 304 * 416);
    }
    void SetParam(int index, double plain) {
        plugin.ParamAt(index)->SetValue(plain);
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

bool Inside(const PixelRect& inner, const PixelRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TEST_F(ZaltEditorFixture, ElevenControlsInTheirOrder) {
    ASSERT_EQ(editor->ControlCount(), 11);
    EXPECT_EQ(meterIndex, 1);
    EXPECT_EQ(editor->Width(), 304);
    EXPECT_EQ(editor->Height(), 416);
    EXPECT_EQ(editor->FrameRate(), 25);
    struct Row {
        PixelRect rect;
        int param;
        std::int32_t blend;
    };
    const Row rows[] = {
        {{0, 0, 304, 416}, -1, BlendCopy},    {{55, 42, 257, 79}, -1, BlendAlpha},
        {{0, 0, 304, 416}, -1, BlendAlpha},   {{105, 16, 261, 34}, 6, BlendAlpha},
        {{13, 47, 53, 87}, 0, BlendAlpha},    {{252, 47, 292, 87}, 5, BlendAlpha},
        {{34, 118, 134, 218}, 1, BlendAlpha}, {{169, 118, 269, 218}, 2, BlendAlpha},
        {{34, 246, 134, 346}, 3, BlendAlpha}, {{169, 246, 269, 346}, 4, BlendAlpha},
        {{57, 41, 249, 79}, 7, BlendAlpha},
    };
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(At(i).Rect(), rows[i].rect) << i;
        EXPECT_EQ(At(i).TargetRect(), rows[i].rect) << i;
        EXPECT_EQ(At(i).ParamIndex(), rows[i].param) << i;
        EXPECT_EQ(At(i).Blend().method, rows[i].blend) << i;
        EXPECT_EQ(At(i).Blend().weight, 1.0f) << i;
    }
    EXPECT_NE(dynamic_cast<FaderControl*>(&At(1)), nullptr);
    EXPECT_NE(dynamic_cast<SwitchControl*>(&At(10)), nullptr);
    for (int i = 4; i <= 9; ++i) {
        auto* knob = dynamic_cast<FrameKnobControl*>(&At(i));
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->DragScale(), 4.0);
        EXPECT_EQ(knob->Strip().frameCount, i <= 5 ? 51 : 128);
    }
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
    const Case cases[] = {{0.5, 150}, {0.0, 55}, {0.015, 57}, {0.98, 241}};
    // The needle art's first column that is not fully transparent.
    const RasterBitmap& art = *editor->ResolvedArt(kImageNeedle);
    int firstOpaque = -1;
    for (int x = 0; x < art.Width() && firstOpaque < 0; ++x)
        for (int y = 0; y < art.Height(); ++y)
            if (AlphaOf(art.At(x, y)) != 0) {
                firstOpaque = x;
                break;
            }
    ASSERT_GE(firstOpaque, 0);
    for (const Case& c : cases) {
        editor->ApplyHostValueAt(meterIndex, c.value);
        const PixelRect box = DiffBox(Paint(), Paint(meterIndex));
        ASSERT_FALSE(box.IsEmpty()) << "the needle shows through the meter window";
        EXPECT_EQ(box.left, c.left + firstOpaque) << c.value;
        EXPECT_LE(box.right, c.left + 12);
        EXPECT_TRUE(Inside(box, kNeedleBand));
    }
}

TEST_F(ZaltEditorFixture, GlassShowsOnlyWithBypassOn) {
    EXPECT_EQ(Paint(), Paint(kControlBypass)) << "frame 1 is fully transparent";
    SetParam(7, 1.0);
    const Pixels on = Paint();
    const PixelRect box = DiffBox(on, Paint(kControlBypass));
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_TRUE(Inside(box, PixelRect(57, 41, 249, 79)));
    // It darkens what it covers.
    const Pixels off = Paint(kControlBypass);
    const std::uint32_t a = on[60 * 304 + 150], b = off[60 * 304 + 150];
    EXPECT_LT(RedOf(a) + GreenOf(a) + BlueOf(a), RedOf(b) + GreenOf(b) + BlueOf(b));
}

TEST_F(ZaltEditorFixture, LitLampFollowsVuMode) {
    auto* lamps = static_cast<RadioButtonsControl*>(&At(kControlVuMode));
    std::vector<Pixels> byMode;
    for (int mode = 0; mode < 3; ++mode) {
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
    for (int button = 0; button < 3; ++button) {
        const int other1 = (button + 1) % 3, other2 = (button + 2) % 3;
        EXPECT_NE(lampPixels(byMode[button], button), lampPixels(byMode[other1], button)) << button;
        EXPECT_EQ(lampPixels(byMode[other1], button), lampPixels(byMode[other2], button)) << button;
    }
}

TEST_F(ZaltEditorFixture, KnobFramesFollowTheirParameters) {
    struct Knob {
        int control, param;
        double low, high;
    };
    const Knob knobs[] = {{4, 0, -20, 20}, {5, 5, -120, -60}, {6, 1, 0, 10},
                          {7, 2, -20, 20}, {8, 3, 0, 10},     {9, 4, -10, 10}};
    for (const Knob& k : knobs) {
        SetParam(k.param, k.low);
        const Pixels low = Paint();
        SetParam(k.param, k.high);
        const Pixels high = Paint();
        const PixelRect box = DiffBox(low, high);
        ASSERT_FALSE(box.IsEmpty()) << k.control;
        EXPECT_TRUE(Inside(box, At(k.control).Rect())) << k.control;
        SetParam(k.param, plugin.ParamAt(k.param)->defaultValue);
    }
}

TEST_F(ZaltEditorFixture, EachControlPaintsOnlyInsideItsRectangle) {
    SetParam(7, 1.0);
    SetParam(6, 2.0);
    editor->ApplyHostValueAt(meterIndex, 0.98);
    const std::uint32_t marker = 0x12345678u;
    for (int only = 0; only < 11; ++only) {
        for (int i = 0; i < 11; ++i) At(i).SetHidden(i != only);
        editor->Surface()->Fill(marker);
        editor->PaintRegion(kFull);
        const SurfaceBitmap& s = *editor->Surface();
        PixelRect changed;
        for (int y = 0; y < 416; ++y)
            for (int x = 0; x < 304; ++x)
                if (s.At(x, y) != marker) changed.UnionWith(PixelRect{x, y, x + 1, y + 1});
        EXPECT_TRUE(changed.IsEmpty() || Inside(changed, At(only).Rect())) << only;
    }
    for (int i = 0; i < 11; ++i) At(i).SetHidden(false);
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
    EXPECT_NE(s.At(120, 150), 0x12345678u);
}

TEST_F(ZaltEditorFixture, NeedleMovementRepaintsItsBandTwice) {
    // The needle's first value only records its double-click default.
    editor->ApplyHostValueAt(meterIndex, 0.1);
    editor->TimerTick();  // everything is dirty after attaching
    editor->TimerTick();
    PixelRect r;
    ASSERT_FALSE(editor->CollectDirtyRect(r));
    editor->ApplyHostValueAt(meterIndex, 0.4);
    ASSERT_TRUE(editor->CollectDirtyRect(r));
    EXPECT_EQ(r, kNeedleBand);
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
    const struct { int x, y, param; } menus[] = {{80, 160, 1}, {30, 60, 0}, {270, 60, 5}, {230, 25, 6}, {100, 60, 7}};
    for (const auto& m : menus) {
        plugin.menus.clear();
        editor->DispatchPress(m.x, m.y, right);
        ASSERT_EQ(plugin.menus.size(), 1u);
        EXPECT_EQ(plugin.menus[0].substr(0, plugin.menus[0].find(' ')), std::to_string(m.param));
        editor->DispatchRelease(m.x, m.y, right);
    }
    // The pointer never reaches the background or the needle: the faceplate
    // takes what no control above it takes, even over the needle's handle.
    editor->ApplyHostValueAt(meterIndex, 0.0);
    editor->DispatchPress(56, 60, left);
    EXPECT_EQ(editor->CaptureIndex(), kControlFaceplate);
    editor->DispatchRelease(56, 60, left);
    editor->DispatchPress(5, 400, left);
    EXPECT_EQ(editor->CaptureIndex(), kControlFaceplate);
    editor->DispatchRelease(5, 400, left);
}

TEST_F(ZaltEditorFixture, DoubleClickRestoresTheAttachTimeValue) {
    SetParam(1, 7.5);  // as if a saved state was restored later
    EXPECT_DOUBLE_EQ(At(kControlDrive).Value(), 0.75);
    MouseMods left;
    left.left = true;
    editor->DispatchDoubleClick(84, 168, left);
    EXPECT_EQ(plugin.ParamAt(1)->Value(), 0.0);
    SetParam(3, 2.0);
    editor->DispatchDoubleClick(84, 296, left);
    EXPECT_EQ(plugin.ParamAt(3)->Value(), 5.0);
}

TEST_F(ZaltEditorFixture, AnyPointerAndKeyInputIsHandled) {
    std::mt19937 rng(1234);
    const int extremes[] = {INT32_MIN, -70000, -1, 0, 1, 55, 150, 303, 304, 415, 416, 65535, INT32_MAX};
    auto coord = [&]() {
        if (rng() % 3 == 0) return extremes[rng() % (sizeof extremes / sizeof extremes[0])];
        return static_cast<int>(rng() % 500) - 100;
    };
    for (int i = 0; i < 20000; ++i) {
        const unsigned bits = rng();
        MouseMods m;
        m.left = bits & 1;
        m.right = bits & 2;
        m.shift = bits & 4;
        m.control = bits & 8;
        m.alt = bits & 16;
        const int x = coord(), y = coord();
        switch ((bits >> 5) % 7) {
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
                editor->DispatchWheel(x, y, m, static_cast<int>(rng()) >> (rng() % 32));
                break;
            case 5:
                EXPECT_FALSE(editor->DispatchKey(x, y, static_cast<int>(rng())));
                break;
            case 6:
                editor->TimerTick();
                break;
        }
    }
    // Values stayed in range; the editor still paints.
    for (int i = 0; i < 11; ++i) {
        EXPECT_GE(At(i).Value(), 0.0) << i;
        EXPECT_LE(At(i).Value(), 1.0) << i;
    }
    for (int p = 0; p < 8; ++p) {
        const PlugParam& param = *plugin.ParamAt(p);
        EXPECT_GE(param.Value(), param.min);
        EXPECT_LE(param.Value(), param.max);
    }
    editor->PaintRegion(kFull);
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
    const Size sizes[] = {{101, 304, 416}, {102, 304, 416}, {103, 48, 36}, {104, 100, 12800},
                          {105, 40, 2040}, {106, 12, 37},   {107, 192, 76}};
    for (int scale : {1, 2}) {
        e1->SetScale(scale);
        e2->SetScale(scale);
        e1->OpenSurface();
        e2->OpenSurface();
        for (const Size& s : sizes) {
            EXPECT_EQ(StripCache::EntryCount(s.id, 100 * scale), 1) << s.id;
            const RasterBitmap* art = e1->ResolvedArt(s.id);
            ASSERT_NE(art, nullptr) << s.id;
            EXPECT_EQ(art, e2->ResolvedArt(s.id)) << s.id;
            EXPECT_EQ(art->Width(), s.w * scale) << s.id;
            EXPECT_EQ(art->Height(), s.h * scale) << s.id;
        }
        e1->CloseSurface();
        e2->CloseSurface();
    }
}

}  // namespace
}  // namespace zalt
