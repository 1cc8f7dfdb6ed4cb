// The editor on high-density screens: pictures at fractional and double
// scale against the 1x picture, pointer input in physical pixels, and scale
// changes while the surface exists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "editor/frame_knob_control.h"
#include "editor/raster/raster_bitmap.h"
#include "editor/zalt_editor_layout.h"
#include "tests/editor/editor_test_support.h"

namespace zalt {
namespace {

using testing::EditorTestPlugin;
using testing::ProbeControl;
using testing::SyntheticEditor;

constexpr PixelRect kLayout{0, 0, 304, 416};

// The effect's editor at a scale, with every control away from its default
// (bypass glass down, needle mid-scale) so every strip shows in the picture.
struct ScaledZaltEditor {
    EditorTestPlugin plugin;
    Graphics* editor = nullptr;
    int meter = -1;

    explicit ScaledZaltEditor(double scale) {
        auto built = BuildZaltEditor(plugin, meter);
        editor = built.get();
        plugin.AttachEditor(std::move(built));
        editor->SetScale(scale);
        const double plain[8] = {-6.0, -20.0, 7.0, 3.0, 2.5, 5.0, 2.0, 1.0};
        for (int i = 0; i < 8; ++i) plugin.ParamAt(i)->SetValue(plain[i]);
        plugin.RefreshEditorControls();
        editor->ApplyHostValueAt(meter, 0.6);
        editor->OpenSurface();
        editor->PaintRegion(kLayout);
    }
    const SurfaceBitmap& Picture() const { return *editor->Surface(); }
};

// The picture brought down to layout pixels by averaging each layout pixel's
// share of the physical ones (area weights, exact for any scale), in 0…255
// per colour channel.
std::vector<double> AreaAverage(const RasterBitmap& picture, double scale) {
    std::vector<double> out(304 * 416 * 3, 0.0);
    for (int y = 0; y < 416; ++y) {
        for (int x = 0; x < 304; ++x) {
            double sum[3] = {0, 0, 0}, weight = 0;
            for (int py = static_cast<int>(y * scale); py < std::ceil((y + 1) * scale); ++py) {
                const double wy = std::fmin(py + 1, (y + 1) * scale) - std::fmax(py, y * scale);
                for (int px = static_cast<int>(x * scale); px < std::ceil((x + 1) * scale); ++px) {
                    const double w = wy * (std::fmin(px + 1, (x + 1) * scale) - std::fmax(px, x * scale));
                    const std::uint32_t p = picture.At(px, py);
                    sum[0] += w * RedOf(p);
                    sum[1] += w * GreenOf(p);
                    sum[2] += w * BlueOf(p);
                    weight += w;
                }
            }
            for (int c = 0; c < 3; ++c) out[(y * 304 + x) * 3 + c] = sum[c] / weight;
        }
    }
    return out;
}

TEST(ScaledEditorPictures, MatchTheLayoutPictureWhenBroughtDownToIt) {
    const ScaledZaltEditor one(1.0);
    ASSERT_EQ(one.Picture().Width(), 304);
    const std::vector<double> reference = AreaAverage(one.Picture(), 1.0);
    struct Case {
        double scale;
        int width, height;
        double meanLimit;  // mean absolute difference per channel, 0…255
        double farLimit;   // share of channel values off by more than 48
    };
    // The 2x art is drawn, not enlarged: edges and text differ in detail, so
    // the limits allow a little (measured 1.2 to 3.2); a misplaced or missing
    // strip costs far more (a missing large knob alone: 6.5).
    const Case cases[] = {{2.0, 608, 832, 3.0, 0.01},
                          {1.5, 456, 624, 3.5, 0.01},
                          {1.25, 380, 520, 3.5, 0.01},
                          {3.0, 912, 1248, 3.0, 0.01}};
    for (const Case& c : cases) {
        const ScaledZaltEditor scaled(c.scale);
        EXPECT_EQ(scaled.editor->Width(), c.width) << c.scale;
        EXPECT_EQ(scaled.editor->Height(), c.height) << c.scale;
        ASSERT_EQ(scaled.Picture().Width(), c.width) << c.scale;
        ASSERT_EQ(scaled.Picture().Height(), c.height) << c.scale;
        const std::vector<double> down = AreaAverage(scaled.Picture(), c.scale);
        double total = 0;
        int far = 0;
        for (std::size_t i = 0; i < down.size(); ++i) {
            const double d = std::fabs(down[i] - reference[i]);
            total += d;
            far += d > 48.0;
        }
        const double mean = total / static_cast<double>(down.size());
        EXPECT_LT(mean, c.meanLimit) << c.scale;
        EXPECT_LT(far, c.farLimit * static_cast<double>(down.size())) << c.scale;
    }
}

TEST(ScaledEditorPictures, FractionalScalesResampleOncePerProcess) {
    const ScaledZaltEditor first(1.75);
    const int entries = StripCache::TotalEntries();
    const ScaledZaltEditor second(1.75);
    EXPECT_EQ(StripCache::TotalEntries(), entries);
    EXPECT_EQ(first.editor->ResolvedArt(kImageLargeKnob), second.editor->ResolvedArt(kImageLargeKnob));
    // Repainting uses the cached art: no new entries, the same picture.
    std::vector<std::uint32_t> before(first.Picture().Pixels(),
                                      first.Picture().Pixels() + first.Picture().Width() * first.Picture().Height());
    first.editor->PaintRegion(kLayout);
    EXPECT_EQ(StripCache::TotalEntries(), entries);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), first.Picture().Pixels()));
}

TEST(ScaleMapping, LayoutAndPhysicalPixels) {
    EditorTestPlugin plugin;
    Graphics editor(plugin);
    struct Case {
        double scale;
        int layout, physical;  // ToPhysical(layout) == physical, ToLogical(physical) == layout
    };
    const Case cases[] = {{1.0, 57, 57}, {1.5, 57, 86}, {1.5, 0, 0}, {1.5, -3, -4}, {2.0, 303, 606}, {1.25, 416, 520}};
    for (const Case& c : cases) {
        editor.SetScale(c.scale);
        EXPECT_EQ(editor.ToPhysical(c.layout), c.physical) << c.scale << " " << c.layout;
        EXPECT_EQ(editor.ToLogical(c.physical), c.layout) << c.scale << " " << c.physical;
    }
    // Every physical pixel belongs to the layout pixel whose image holds it.
    editor.SetScale(1.5);
    for (int p = 0; p < 624; ++p) {
        const int l = editor.ToLogical(p);
        EXPECT_TRUE(editor.ToPhysical(l) <= p && p < editor.ToPhysical(l + 1)) << p;
    }
    EXPECT_EQ(editor.LogicalCover(PixelRect{85, 85, 88, 89}), PixelRect(56, 56, 59, 60));
    EXPECT_TRUE(editor.LogicalCover(PixelRect{}).IsEmpty());

    // Out-of-range and meaningless scales.
    const double limits[][2] = {{0.5, 1.0}, {5.0, 3.0}, {NAN, 1.0}, {-2.0, 1.0}, {0.0, 1.0}, {2.25, 2.25}};
    for (const auto& l : limits) {
        editor.SetScale(l[0]);
        EXPECT_DOUBLE_EQ(editor.Scale(), l[1]) << l[0];
    }
}

// What a window host does with a pointer event at physical (px, py).
void Press(Graphics& g, int px, int py) { g.DispatchPress(g.ToLogical(px), g.ToLogical(py), MouseMods{true}); }
void Drag(Graphics& g, int px, int py) { g.DispatchDrag(g.ToLogical(px), g.ToLogical(py), MouseMods{true}); }
void Release(Graphics& g, int px, int py) { g.DispatchRelease(g.ToLogical(px), g.ToLogical(py), MouseMods{}); }

TEST(ScaledEditorInput, PointerGesturesHitTheSameControlsAndGiveTheSameValues) {
    // Layout points: knob centres, a lamp, the glass, the needle's handle, a
    // knob's last row and column, the plate between controls.
    struct Gesture {
        int x, y, dragX, dragY;
    };
    const Gesture gestures[] = {
        {84, 168, 0, -37}, {133, 217, 0, 25}, {219, 296, 3, -80}, {33, 67, 0, -11},
        {183, 25, 0, 0},   {150, 60, 0, 0},   {150, 100, 0, -30}, {12, 300, 0, -40},
    };
    for (const Gesture& g : gestures) {
        double values[2][8];
        int captured[2];
        const double scales[2] = {1.0, 2.0};
        for (int k = 0; k < 2; ++k) {
            EditorTestPlugin plugin;
            int meter = -1;
            auto built = BuildZaltEditor(plugin, meter);
            Graphics& e = *built;
            plugin.AttachEditor(std::move(built));
            e.SetScale(scales[k]);
            const double s = scales[k];
            // The physical pixel at the layout point's top-left corner.
            const int px = static_cast<int>(g.x * s), py = static_cast<int>(g.y * s);
            Press(e, px, py);
            captured[k] = e.CaptureIndex();
            Drag(e, px + static_cast<int>(g.dragX * s), py + static_cast<int>(g.dragY * s));
            Release(e, px + static_cast<int>(g.dragX * s), py + static_cast<int>(g.dragY * s));
            for (int i = 0; i < 8; ++i) values[k][i] = plugin.ParamAt(i)->Value();
        }
        EXPECT_EQ(captured[0], captured[1]) << g.x << "," << g.y;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(values[0][i], values[1][i]) << g.x << "," << g.y << " param " << i;
    }
}

TEST(ScaleChanges, WhileOpenRemakeTheSurfaceAndRepaintEverythingOnce) {
    EditorTestPlugin plugin;
    SyntheticEditor editor(plugin);
    const BitmapStrip strip = editor.Strip(4, 20);
    editor.AddControl(std::make_unique<FrameKnobControl>(plugin, 10, 10, -1, strip, 4.0));
    auto* probe = static_cast<ProbeControl*>(
        editor.AddControl(std::make_unique<ProbeControl>(plugin, PixelRect{0, 0, 304, 416}, -1)));

    // Before any surface: only the size answers change.
    editor.SetScale(2.0);
    EXPECT_EQ(editor.Width(), 608);
    EXPECT_EQ(probe->paints, 0);
    EXPECT_EQ(editor.Surface(), nullptr);

    editor.SetScale(1.0);
    editor.OpenSurface();
    EXPECT_TRUE(editor.TimerTick());
    EXPECT_EQ(probe->paints, 1);

    editor.SetScale(2.0);
    ASSERT_NE(editor.Surface(), nullptr);
    EXPECT_EQ(editor.Surface()->Width(), 608);
    EXPECT_EQ(editor.Surface()->Height(), 832);
    EXPECT_EQ(probe->paints, 2) << "one full repaint";
    EXPECT_EQ(editor.CurrentPaintRegion(), kLayout);
    EXPECT_FALSE(editor.TimerTick()) << "nothing left dirty";
    // The knob's frame 1 fills its 40 × 40 physical pixels from the 2x art.
    EXPECT_EQ(editor.Surface()->At(20, 20), testing::FrameColour(1));
    EXPECT_EQ(editor.Surface()->At(59, 59), testing::FrameColour(1));
    EXPECT_EQ(editor.Surface()->At(60, 60), 0u);

    editor.SetScale(2.0);
    EXPECT_EQ(probe->paints, 2) << "the same scale changes nothing";
    editor.SetScale(0.0);  // host withdraws its scale: the desktop's (headless: 1)
    EXPECT_EQ(editor.Surface()->Width(), 304);
    EXPECT_EQ(probe->paints, 3);
}

}  // namespace
}  // namespace zalt
