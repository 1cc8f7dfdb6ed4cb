#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "editor/bitmap_control.h"
#include "editor/frame_knob_control.h"
#include "editor/graphics.h"
#include "editor/raster/raster_bitmap.h"
#include "tests/editor/editor_test_support.h"

namespace zalt {
namespace {

using testing::EditorTestPlugin;
using testing::FrameColour;
using testing::ProbeControl;
using testing::SyntheticEditor;

MouseMods Left() {
    MouseMods m;
    m.left = true;
    return m;
}
MouseMods Right() {
    MouseMods m;
    m.right = true;
    return m;
}

// Entries of the plug-in log that start with `word`.
std::vector<std::string> Calls(const EditorTestPlugin& p) {
    std::vector<std::string> out;
    for (const std::string& s : p.log)
        if (s.rfind("changed", 0) != 0) out.push_back(s.substr(0, s.find(' ', s.find(' ') + 1)));
    return out;
}

// An editor with a background, a 100-pixel knob bound to parameter 1 at
// (100, 100) and an unbound probe on top of part of the background.
struct GestureFixture {
    EditorTestPlugin plugin;
    std::unique_ptr<SyntheticEditor> owned = std::make_unique<SyntheticEditor>(plugin);
    SyntheticEditor& editor = *owned;
    FrameKnobControl* knob = nullptr;
    ProbeControl* probe = nullptr;
    GestureFixture() {
        editor.AddBackground(std::make_unique<ProbeControl>(plugin, PixelRect{0, 0, 304, 416}, -1));
        knob = static_cast<FrameKnobControl*>(
            editor.AddControl(std::make_unique<FrameKnobControl>(plugin, 100, 100, 1, editor.Strip(3, 100), 4.0)));
        probe = static_cast<ProbeControl*>(
            editor.AddControl(std::make_unique<ProbeControl>(plugin, PixelRect{0, 300, 50, 350}, -1)));
    }
    // The plug-in owns the editor from here on.
    void Attach() { plugin.AttachEditor(std::move(owned)); }
};

TEST(GraphicsDispatch, PressDragReleaseIsOneGestureStepping) {
    GestureFixture f;
    f.plugin.ParamAt(1)->SetValue(5.0);  // Drive 5 → 0.5
    f.Attach();
    EXPECT_DOUBLE_EQ(f.knob->Value(), 0.5);

    f.editor.DispatchPress(150, 150, Left());
    EXPECT_EQ(f.editor.CaptureIndex(), 1);
    f.editor.DispatchDrag(150, 140, Left());  // up 10 px: +10 / 100 / 4
    EXPECT_DOUBLE_EQ(f.knob->Value(), 0.525);
    f.editor.DispatchDrag(150, 140, Left());  // same position: nothing
    MouseMods fine = Left();
    fine.control = true;
    f.editor.DispatchDrag(150, 130, fine);  // a tenth of that
    EXPECT_DOUBLE_EQ(f.knob->Value(), 0.5275);
    // The pointer leaves the editor; the capture still feeds the knob.
    f.editor.DispatchDrag(150, -5000, Left());
    EXPECT_EQ(f.knob->Value(), 1.0);
    f.editor.DispatchRelease(-40, -5000, Left());
    EXPECT_EQ(f.editor.CaptureIndex(), -1);

    const std::vector<std::string> expected = {"begin 1", "edit 1", "edit 1", "edit 1", "end 1"};
    EXPECT_EQ(Calls(f.plugin), expected);
    EXPECT_DOUBLE_EQ(f.plugin.ParamAt(1)->Value(), 10.0);
}

TEST(GraphicsDispatch, RightPressOnBoundControlOpensHostMenuOnly) {
    GestureFixture f;
    f.editor.DispatchPress(120, 130, Right());
    EXPECT_EQ(f.editor.CaptureIndex(), -1);
    ASSERT_EQ(f.plugin.menus.size(), 1u);
    EXPECT_EQ(f.plugin.menus[0], "1 at 120,130");
    EXPECT_TRUE(f.plugin.log.empty()) << "no HostEditBegin, nothing edited";
    // The menu took the press: its release ends no gesture the host never
    // saw begin, and the knob sees no release either.
    f.editor.DispatchRelease(121, 131, Right());
    EXPECT_TRUE(f.plugin.log.empty()) << "no HostEditEnd without a begin";

    // A right press on an unbound control reaches it without a menu.
    f.plugin.log.clear();
    f.editor.DispatchPress(10, 310, Right());
    EXPECT_EQ(f.editor.CaptureIndex(), 2);
    EXPECT_EQ(f.plugin.menus.size(), 1u);
    f.editor.DispatchRelease(10, 310, Right());
    EXPECT_TRUE(f.plugin.log.empty());
}

TEST(GraphicsDispatch, HitOrderAndMisses) {
    EditorTestPlugin plugin;
    SyntheticEditor editor(plugin);
    auto* low = static_cast<ProbeControl*>(
        editor.AddControl(std::make_unique<ProbeControl>(plugin, PixelRect{0, 0, 50, 50}, 2)));
    editor.AddControl(std::make_unique<ProbeControl>(plugin, PixelRect{25, 25, 75, 75}, 3));
    editor.DispatchPress(30, 30, Left());  // both contain it: the later one wins
    editor.DispatchRelease(30, 30, Left());
    editor.DispatchPress(200, 200, Left());  // nothing there
    EXPECT_EQ(editor.CaptureIndex(), -1);
    editor.DispatchRelease(10, 10, Left());  // hit-tests anew: the lower control
    const std::vector<std::string> expected = {"begin 3", "end 3", "end 2"};
    EXPECT_EQ(Calls(plugin), expected);

    low->SetHidden(true);
    plugin.log.clear();
    editor.DispatchPress(10, 10, Left());
    EXPECT_EQ(editor.CaptureIndex(), -1);
    EXPECT_TRUE(plugin.log.empty());
}

TEST(GraphicsDispatch, DoubleClickWheelAndKeys) {
    GestureFixture f;
    f.plugin.ParamAt(1)->SetValue(2.0);
    f.Attach();
    f.plugin.ParamAt(1)->SetValue(8.0);
    f.plugin.RefreshEditorControls();
    EXPECT_DOUBLE_EQ(f.knob->Value(), 0.8);
    f.plugin.log.clear();

    EXPECT_FALSE(f.editor.DispatchDoubleClick(150, 150, Left()));
    EXPECT_DOUBLE_EQ(f.knob->Value(), 0.0) << "the parameter's default, not the attach-time value";
    f.editor.DispatchRelease(150, 150, Left());
    EXPECT_EQ(Calls(f.plugin), (std::vector<std::string>{"begin 1", "edit 1", "end 1"}))
        << "one gesture; the release after it ends nothing more";
    f.plugin.log.clear();
    f.editor.DispatchDoubleClick(10, 310, Left());  // the unbound probe: no gesture
    EXPECT_TRUE(f.plugin.log.empty());

    f.plugin.log.clear();
    f.editor.DispatchWheel(150, 150, {}, 2);
    EXPECT_NEAR(f.knob->Value(), 0.02, 1e-12);
    MouseMods shift;
    shift.shift = true;
    f.editor.DispatchWheel(150, 150, shift, -1);
    EXPECT_NEAR(f.knob->Value(), 0.019, 1e-12);
    EXPECT_EQ(Calls(f.plugin), (std::vector<std::string>{"edit 1", "edit 1"}));
    f.editor.DispatchWheel(400, 900, {}, 3);  // nothing hit
    EXPECT_NEAR(f.knob->Value(), 0.019, 1e-12);

    for (int key = 0; key <= 40; ++key) {
        EXPECT_FALSE(f.editor.DispatchKey(150, 150, key));
        EXPECT_FALSE(f.editor.DispatchKey(5, 5, key));  // the background never takes keys
    }
}

// The one key entry: a press goes to the control under the pointer, the
// release of a key it took is taken too, every other key (and any key before
// the pointer was seen) stays the host's.
TEST(GraphicsDispatch, KeysGoToTheControlUnderThePointer) {
    struct KeyTaker : ProbeControl {
        using ProbeControl::ProbeControl;
        bool HandleKey(int, int, int keyCode) override { return keyCode == EditorKey::kSpace; }
    };
    GestureFixture f;
    f.editor.AddControl(std::make_unique<KeyTaker>(f.plugin, PixelRect{200, 300, 250, 350}, -1));
    const auto key = [](int code, bool down) {
        EditorKey k;
        k.code = code;
        k.down = down;
        return k;
    };
    EXPECT_FALSE(f.editor.OnKey(key(EditorKey::kSpace, true))) << "no pointer seen yet";
    f.editor.DispatchHover(220, 320, {});
    EXPECT_FALSE(f.editor.OnKey(key(EditorKey::kUp, true)));
    EXPECT_FALSE(f.editor.OnKey(key(EditorKey::kUp, false)));
    EXPECT_FALSE(f.editor.OnKey(key(EditorKey::kNone, true)));
    EXPECT_TRUE(f.editor.OnKey(key(EditorKey::kSpace, true)));
    EXPECT_FALSE(f.editor.OnKey(key(EditorKey::kUp, false)));
    EXPECT_TRUE(f.editor.OnKey(key(EditorKey::kSpace, false)));
    EXPECT_FALSE(f.editor.OnKey(key(EditorKey::kSpace, false))) << "one release per taken press";
    f.editor.DispatchHover(150, 150, {});  // the knob takes no keys
    EXPECT_FALSE(f.editor.OnKey(key(EditorKey::kSpace, true)));
    EXPECT_FALSE(f.editor.OnKey(key(EditorKey::kSpace, false)));
}

TEST(GraphicsCore, ShowParamValueReachesEveryBoundControl) {
    EditorTestPlugin plugin;
    SyntheticEditor editor(plugin);
    auto* a =
        static_cast<ProbeControl*>(editor.AddControl(std::make_unique<ProbeControl>(plugin, PixelRect{0, 0, 5, 5}, 2)));
    auto* b =
        static_cast<ProbeControl*>(editor.AddControl(std::make_unique<ProbeControl>(plugin, PixelRect{0, 0, 5, 5}, 2)));
    auto* other =
        static_cast<ProbeControl*>(editor.AddControl(std::make_unique<ProbeControl>(plugin, PixelRect{0, 0, 5, 5}, 3)));
    auto* aux = static_cast<ProbeControl*>(
        editor.AddControl(std::make_unique<ProbeControl>(plugin, PixelRect{0, 0, 5, 5}, -1)));
    aux->AddAuxBinding(2);
    editor.ShowParamValue(2, -20.0, false);  // plain, bottom of −20…20
    EXPECT_EQ(a->Value(), 0.0);
    EXPECT_EQ(b->Value(), 0.0);
    editor.ShowParamValue(2, 10.0, false);
    EXPECT_DOUBLE_EQ(a->Value(), 0.75);
    EXPECT_DOUBLE_EQ(b->Value(), 0.75);
    EXPECT_DOUBLE_EQ(aux->AuxValue(0), 0.75);
    EXPECT_EQ(other->Value(), 0.0);
    editor.ShowParamValue(2, 99.0, false);  // clamped by the parameter
    EXPECT_EQ(a->Value(), 1.0);
    editor.ShowParamValue(2, 0.4, true);
    EXPECT_DOUBLE_EQ(b->Value(), 0.4);
    editor.ShowParamValue(42, 1.0, false);  // no such parameter
    editor.ApplyHostValueAt(3, 0.6);
    editor.ApplyHostValueAt(99, 0.6);
    editor.ApplyHostValueAt(-1, 0.6);
    EXPECT_DOUBLE_EQ(aux->Value(), 0.6);
}

TEST(GraphicsCore, DirtyCollectionAndPaintRegion) {
    EditorTestPlugin plugin;
    SyntheticEditor editor(plugin);
    auto* a = static_cast<ProbeControl*>(
        editor.AddControl(std::make_unique<ProbeControl>(plugin, PixelRect{0, 0, 100, 50}, -1)));
    auto* b = static_cast<ProbeControl*>(
        editor.AddControl(std::make_unique<ProbeControl>(plugin, PixelRect{100, 0, 200, 50}, -1)));
    auto* c = static_cast<ProbeControl*>(
        editor.AddControl(std::make_unique<ProbeControl>(plugin, PixelRect{0, 200, 20, 220}, -1)));
    editor.OpenSurface();

    PixelRect r;
    ASSERT_TRUE(editor.CollectDirtyRect(r));  // everything is dirty at first
    EXPECT_EQ(r, PixelRect(0, 0, 200, 220));
    EXPECT_TRUE(editor.TimerTick());  // headless: paints at once
    EXPECT_EQ(a->paints + b->paints + c->paints, 3);
    r = PixelRect{};
    EXPECT_FALSE(editor.CollectDirtyRect(r));
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_FALSE(editor.TimerTick());

    // A's rectangle ends where B's begins: both repaint with A.
    a->MarkDirty(false);
    EXPECT_TRUE(editor.TimerTick());
    EXPECT_EQ(a->paints, 2);
    EXPECT_EQ(b->paints, 2);
    EXPECT_EQ(c->paints, 1);
    EXPECT_EQ(editor.CurrentPaintRegion(), a->Rect());

    // Dirty controls with empty rectangles: true, with an empty union.
    SyntheticEditor empties(plugin);
    empties.AddControl(std::make_unique<ProbeControl>(plugin, PixelRect{}, -1));
    r = PixelRect{};
    EXPECT_TRUE(empties.CollectDirtyRect(r));
    EXPECT_TRUE(r.IsEmpty());
}

// Reads the frame number a synthetic strip left at (x, y), or 0 if untouched.
int FrameAt(const Graphics& g, int x, int y) {
    const std::uint32_t p = g.Surface()->At(x, y);
    return p == 0 ? 0 : static_cast<int>(p & 0xFFFFFFu);
}

TEST(GraphicsCore, BlitsAreClippedToThePaintRegionWithMatchingSourceOffset) {
    EditorTestPlugin plugin;
    SyntheticEditor editor(plugin);
    editor.OpenSurface();
    // Frames of 40 px; frame k's colour fills it, so row offsets show up as
    // frame numbers, and the source offset within a frame as the row where
    // the colour changes.
    const BitmapStrip strip = editor.Strip(51, 40);
    ASSERT_EQ(strip.height, 2040);
    editor.AddControl(std::make_unique<FrameKnobControl>(plugin, 10, 10, -1, strip, 4.0));
    editor.ControlAt(0)->SetValue(0.5);  // frame 26
    editor.PaintRegion(PixelRect{30, 30, 60, 60});
    EXPECT_EQ(FrameAt(editor, 30, 30), 26);
    EXPECT_EQ(FrameAt(editor, 49, 49), 26);
    EXPECT_EQ(FrameAt(editor, 29, 30), 0) << "outside the paint region";
    EXPECT_EQ(FrameAt(editor, 50, 30), 0) << "outside the control";

    // A source taken at (0, 20) within the destination's origin: the part
    // of the destination inside the region starts 20 rows further down,
    // which crosses into the next frame after 20 rows.
    const PixelRect dest{100, 100, 140, 140};
    const PixelRect region{100, 110, 140, 140};
    struct Painter : Control {
        Painter(PluginBase& p, BitmapStrip s, PixelRect d) : Control(p, d, -1, BlendSpec{}), strip(s), dest(d) {}
        BitmapStrip strip;
        PixelRect dest;
        bool Paint(Graphics& g) override { return g.BlitStrip(strip, dest, 0, 20, nullptr); }
    };
    SyntheticEditor second(plugin);
    second.OpenSurface();
    second.AddControl(std::make_unique<Painter>(plugin, strip, dest));
    second.PaintRegion(region);
    EXPECT_EQ(FrameAt(second, 100, 109), 0);
    EXPECT_EQ(FrameAt(second, 100, 110), 1);  // source row 30
    EXPECT_EQ(FrameAt(second, 100, 119), 1);  // source row 39
    EXPECT_EQ(FrameAt(second, 100, 120), 2);  // source row 40: frame 2
    EXPECT_EQ(FrameAt(second, 139, 139), 2);
}

TEST(GraphicsCore, BlitStripFrameOffsets) {
    EditorTestPlugin plugin;
    SyntheticEditor editor(plugin);
    editor.OpenSurface();
    const BitmapStrip strip = editor.Strip(51, 40);
    struct Case {
        int frame;
        int expect;
    };
    // Frame 1, frames below 1 and the last frame (row 2000 of 2040).
    const Case cases[] = {{1, 1}, {0, 1}, {-7, 1}, {2, 2}, {51, 51}};
    for (const Case& c : cases) {
        editor.Surface()->Fill(0);
        struct Painter : Control {
            Painter(PluginBase& p, BitmapStrip s, int f)
                : Control(p, {0, 0, 40, 40}, -1, BlendSpec{}), strip(s), frame(f) {}
            BitmapStrip strip;
            int frame;
            bool Paint(Graphics& g) override { return g.BlitStripFrame(strip, Rect(), frame, Blend()); }
        };
        Painter p(plugin, strip, c.frame);
        editor.PaintRegion(PixelRect{0, 0, 304, 416});  // sets the region; no controls
        p.Paint(editor);
        EXPECT_EQ(FrameAt(editor, 0, 0), c.expect) << c.frame;
        EXPECT_EQ(FrameAt(editor, 39, 39), c.expect) << c.frame;
    }
    // One-frame strip: always from the top.
    BitmapStrip single = editor.Strip(1, 40);
    editor.Surface()->Fill(0);
    EXPECT_TRUE(editor.BlitStripFrame(single, PixelRect{0, 0, 40, 40}, 9, BlendSpec{}));
    EXPECT_EQ(FrameAt(editor, 20, 20), 1);
}

TEST(StripCache, LayingOutDecodesNothingAndEachResourceIsDecodedOncePerProcess) {
    EditorTestPlugin p1, p2;
    SyntheticEditor e1(p1), e2(p2);
    const int id = SyntheticEditor::StripId(7, 13);
    const int before = SyntheticEditor::loads.load();
    const BitmapStrip s1 = e1.LoadStrip(id, "a.png", 7);
    const BitmapStrip s2 = e2.LoadStrip(id, "b.png", 7);
    EXPECT_EQ(SyntheticEditor::loads.load() - before, 0) << "the size comes from the header";
    EXPECT_EQ(s1.resourceId, id);
    EXPECT_EQ(s1.width, 13);
    EXPECT_EQ(s1.height, 91);
    EXPECT_FALSE(s1.framesAcross);
    EXPECT_EQ(s2.height, s1.height);
    EXPECT_EQ(StripCache::EntryCount(id), 0);
    EXPECT_EQ(e1.ResolvedArt(id), nullptr);

    e1.OpenSurface();
    e2.OpenSurface();
    EXPECT_EQ(SyntheticEditor::loads.load() - before, 1);
    ASSERT_NE(e1.ResolvedArt(id), nullptr);
    EXPECT_EQ(e1.ResolvedArt(id), e2.ResolvedArt(id));
    EXPECT_EQ(StripCache::EntryCount(id), 1);
    // Closing keeps the shared art; reopening decodes nothing.
    e1.CloseSurface();
    EXPECT_EQ(e1.Surface(), nullptr);
    e1.OpenSurface();
    EXPECT_EQ(SyntheticEditor::loads.load() - before, 1);
}

TEST(StripCache, ConcurrentLoadsEndOnOneBitmap) {
    const int id = SyntheticEditor::StripId(3, 9);
    std::vector<const RasterBitmap*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            EditorTestPlugin p;
            SyntheticEditor e(p);
            e.LoadStrip(id, "x.png", 3);
            e.OpenSurface();
            seen[i] = e.ResolvedArt(id);
        });
    for (auto& t : threads) t.join();
    for (const RasterBitmap* b : seen) EXPECT_EQ(b, seen[0]);
    EXPECT_EQ(StripCache::Find(id), seen[0]);
}

TEST(StripCache, UnloadableResourcesGiveEmptyStripsThatPaintNothing) {
    EditorTestPlugin plugin;
    Graphics editor(plugin);
    editor.OpenSurface();
    struct Case {
        int id;
        const char* name;
    };
    // Wrong extension for a resource that exists, no extension, unknown id.
    const Case cases[] = {{104, "resources/img/KnobS1.bmp"}, {105, "InGain1"}, {105, nullptr}, {4242, "x.png"}};
    for (const Case& c : cases) {
        // Straight to the platform lookup: the cache may already hold 104.
        EXPECT_EQ(editor.LoadPlatformBitmap(c.id, c.name), nullptr) << c.id;
    }
    const BitmapStrip none = editor.LoadStrip(4242, "x.png", 5);
    EXPECT_EQ(none.resourceId, 0);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    EXPECT_EQ(StripCache::EntryCount(4242), 0);
    auto* knob = static_cast<FrameKnobControl*>(
        editor.AddControl(std::make_unique<FrameKnobControl>(plugin, 10, 10, 1, none, 4.0)));
    editor.PaintRegion(PixelRect{0, 0, 304, 416});
    for (int y = 0; y < 416; y += 13)
        for (int x = 0; x < 304; x += 7) ASSERT_EQ(editor.Surface()->At(x, y), 0u);
    // A knob without extent still ends a drag sensibly.
    knob->HandleDrag(10, 10, 0, -50, {});
    EXPECT_EQ(knob->Value(), 0.0);

    EXPECT_TRUE(HasPngExtension("a.b.PnG"));
    EXPECT_FALSE(HasPngExtension("png"));
    EXPECT_FALSE(HasPngExtension("a.png.bmp"));
}

}  // namespace
}  // namespace zalt
