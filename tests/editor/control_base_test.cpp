/*
 * Checks the pixel rectangle's edge rules and the shared behaviour of controls, using a probe
 * control and a test plugin that logs what reaches the host. The PixelRect cases cover half-open
 * containment, the one-sided touching-edge overlap rule, and union and clipping with the empty
 * rectangle. The control cases follow one value through ApplyHostValue, SetValue, MarkDirty and
 * the pointer handlers. They check the double-click default, the two-pass repaint after host
 * changes, limiting to 0..1, wheel steps, auxiliary bindings and the value-to-frame mapping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/control.h"
#include "editor/pixel_rect.h"
#include "tests/editor/editor_test_support.h"

namespace zalt {
namespace {

using testing::EditorTestPlugin;
using testing::ProbeControl;

TEST(PixelRect, ContainsAndOverlapRules) {
    const PixelRect a{0, 0, 100, 50};
    struct Case {
        PixelRect other;
        bool overlaps;
    };
    const Case cases[] = {
        {{100, 0, 200, 50}, true},                              // begins where a ends: the >= rule
        {{101, 0, 200, 50}, false},  {{0, 50, 100, 80}, true},  // same below
        {{-50, -50, 0, 0}, false},                              // ends where a begins: only the other way round
        {{-50, -50, -1, 10}, false}, {{10, 10, 20, 20}, true},  // inside
        {{0, 0, 0, 0}, false},                                  // empty overlaps nothing
    };
    for (const Case& c : cases) EXPECT_EQ(a.Overlaps(c.other), c.overlaps) << c.other.left << "," << c.other.top;
    // Swapped, the touching pair from the fourth case does overlap: a rectangle whose left equals
    // the receiver's right counts, one whose right equals the receiver's left does not, so
    // Overlaps is not symmetric for touching edges.
    EXPECT_TRUE(PixelRect(-50, -50, 0, 0).Overlaps(a));

    // Containment is half-open: the left and top edges are inside, while right and bottom (x 100,
    // y 50) are not.
    EXPECT_TRUE(a.Contains(99, 49));
    EXPECT_FALSE(a.Contains(100, 10));
    EXPECT_FALSE(a.Contains(10, 50));
    EXPECT_TRUE(a.Contains(0, 0));
    const PixelRect empty;
    // The default rectangle is empty and contains not even its own corner.
    EXPECT_FALSE(empty.Contains(0, 0));
    EXPECT_FALSE(empty.Overlaps(empty));
    // Zero width somewhere else is not empty.
    EXPECT_FALSE(PixelRect(5, 5, 5, 9).IsEmpty());
}

TEST(PixelRect, UnionAndClip) {
    PixelRect acc;
    // Union with an empty rectangle, on either side, leaves the other unchanged, so an empty
    // accumulator can start a running union.
    acc.UnionWith(PixelRect{});
    EXPECT_TRUE(acc.IsEmpty());
    acc.UnionWith(PixelRect{10, 20, 30, 40});
    EXPECT_EQ(acc, PixelRect(10, 20, 30, 40));
    acc.UnionWith(PixelRect{});
    EXPECT_EQ(acc, PixelRect(10, 20, 30, 40));
    // Union takes the smaller left and top and the larger right and bottom: min(10,5)=5,
    // min(20,25)=20, max(30,12)=30, max(40,60)=60.
    acc.UnionWith(PixelRect{5, 25, 12, 60});
    EXPECT_EQ(acc, PixelRect(5, 20, 30, 60));

    // Clipping is the intersection: left max(0,50)=50, top max(0,-10)=0, right min(100,150)=100,
    // bottom min(100,20)=20.
    EXPECT_EQ(PixelRect(0, 0, 100, 100).ClippedTo(PixelRect{50, -10, 150, 20}), PixelRect(50, 0, 100, 20));
    // Disjoint rectangles, or clipping to the empty one, give an empty result.
    EXPECT_TRUE(PixelRect(0, 0, 10, 10).ClippedTo(PixelRect{20, 0, 30, 10}).IsEmpty());
    EXPECT_TRUE(PixelRect(0, 0, 10, 10).ClippedTo(PixelRect{}).IsEmpty());
    // Touching edges overlap but leave nothing to draw.
    EXPECT_EQ(PixelRect(0, 0, 10, 10).ClippedTo(PixelRect{10, 0, 20, 10}).Width(), 0);
}

// Bound to parameter 1: the double-click default is whichever value the host applies first.
TEST(ControlBase, FirstHostValueBecomesDoubleClickDefault) {
    EditorTestPlugin plugin;
    ProbeControl c(plugin, {0, 0, 10, 10}, 1);
    // No value known yet: a double click does nothing and sends nothing.
    c.HandleDoubleClick(1, 1, {});
    EXPECT_EQ(c.Value(), 0.0);
    EXPECT_TRUE(plugin.log.empty());

    c.ApplyHostValue(0.3);
    EXPECT_DOUBLE_EQ(c.DefaultValue(), 0.3);
    // A later host value moves the value but not the default.
    c.ApplyHostValue(0.8);
    EXPECT_DOUBLE_EQ(c.Value(), 0.8);
    EXPECT_DOUBLE_EQ(c.DefaultValue(), 0.3);
    // The double click restores the default and, since the control is bound, sends it to the
    // parameter.
    c.HandleDoubleClick(1, 1, {});
    EXPECT_DOUBLE_EQ(c.Value(), 0.3);
    EXPECT_NEAR(plugin.ParamAt(1)->Normalised(), 0.3, 1e-12);
}

TEST(ControlBase, HostValueRepaintsInTwoPassesOnlyWhenChanged) {
    EditorTestPlugin plugin;
    // Unbound (-1), so nothing reaches the plugin; only the repaint flags are watched.
    ProbeControl c(plugin, {0, 0, 10, 10}, -1);
    c.ApplyHostValue(0.5);
    c.MarkClean();  // construction-time dirt gone
    EXPECT_FALSE(c.NeedsRepaint());

    // Applying the value already held is no change and schedules nothing.
    c.ApplyHostValue(0.5);
    EXPECT_FALSE(c.NeedsRepaint());

    c.ApplyHostValue(0.6);
    EXPECT_TRUE(c.NeedsRepaint());
    c.MarkClean();
    EXPECT_TRUE(c.NeedsRepaint()) << "pending repaint keeps it dirty for a second pass";
    c.MarkClean();
    EXPECT_FALSE(c.NeedsRepaint());

    // A pointer change repaints once.
    c.SetValue(0.2);
    // false repaints without sending to the host; MarkDirty(true) is the sending form.
    c.MarkDirty(false);
    c.MarkClean();
    EXPECT_FALSE(c.NeedsRepaint());

    // NaN never equals itself, so it always counts as a change.
    c.ApplyHostValue(std::numeric_limits<double>::quiet_NaN());
    // Two passes clear the first NaN's repaint before the second NaN is applied.
    c.MarkClean();
    c.MarkClean();
    c.ApplyHostValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(c.NeedsRepaint());
}

TEST(ControlBase, HostValuesOutsideTheRangeAreLimited) {
    EditorTestPlugin plugin;
    ProbeControl c(plugin, {0, 0, 10, 10}, 2);
    c.ApplyHostValue(0.5);
    c.ApplyHostValue(7.0);
    EXPECT_EQ(c.Value(), 1.0);
    c.ApplyHostValue(-3.0);
    EXPECT_EQ(c.Value(), 0.0);
    EXPECT_TRUE(plugin.log.empty()) << "values from the plug-in side are not sent back";
}

// The cases fit 0.01 per notch, 0.001 with Shift or Ctrl, limited to 0..1 before sending: 0.98 + 5
// × 0.001 = 0.985, 0.98 - 3 × 0.01 = 0.95, and 0.98 - 200 × 0.01 = -1.02 becomes 0.
TEST(ControlBase, WheelStepsAndLimitsBeforeSending) {
    struct Case {
        MouseMods mods;
        int notches;
        double expectSent;
    };
    MouseMods shift;
    shift.shift = true;
    MouseMods ctrl;
    ctrl.control = true;
    const Case cases[] = {
        {{}, 5, 1.0},       // 0.98 + 0.05 limited to 1
        {shift, 5, 0.985},  // fine steps
        {ctrl, 5, 0.985},  {{}, -3, 0.95}, {{}, -200, 0.0},
    };
    for (const Case& k : cases) {
        EditorTestPlugin plugin;
        ProbeControl c(plugin, {0, 0, 10, 10}, 3);
        c.SetValue(0.98);
        c.HandleWheel(0, 0, k.mods, k.notches);
        EXPECT_NEAR(c.Value(), k.expectSent, 1e-12);
        EXPECT_NEAR(plugin.ParamAt(3)->Normalised(), k.expectSent, 1e-9);
        // One wheel turn sends exactly one edit followed by one change notice.
        ASSERT_EQ(plugin.log.size(), 2u);  // edit, changed
        EXPECT_EQ(plugin.log[1], "changed 3");
    }
}

// MarkDirty(true) sends only for a control bound to a parameter index of 0 or more.
TEST(ControlBase, MarkDirtySendsOnlyWhenBound) {
    EditorTestPlugin plugin;
    ProbeControl unbound(plugin, {0, 0, 10, 10}, -1);
    unbound.SetValue(0.4);
    unbound.MarkDirty(true);
    EXPECT_TRUE(plugin.log.empty());

    ProbeControl bound(plugin, {0, 0, 10, 10}, 0);
    bound.SetValue(0.75);
    bound.MarkDirty(true);
    ASSERT_EQ(plugin.log.size(), 2u);
    // The edit carries the normalised value to six decimals, while the parameter's plain value
    // reads 10.0.
    EXPECT_EQ(plugin.log[0], "edit 0 0.750000");
    EXPECT_DOUBLE_EQ(plugin.ParamAt(0)->Value(), 10.0);
    EXPECT_TRUE(plugin.lockHeldInChange);
}

// A repeated aux index keeps its one slot, and host aux values are addressed by slot position, not
// parameter index.
TEST(ControlBase, AuxBindingTakesChangesOnly) {
    EditorTestPlugin plugin;
    ProbeControl c(plugin, {0, 0, 10, 10}, -1);
    c.AddAuxBinding(4);
    c.AddAuxBinding(4);
    EXPECT_EQ(c.FindAuxBinding(4), 0);
    EXPECT_EQ(c.FindAuxBinding(5), -1);
    c.MarkClean();
    // Aux slots start at 0, so applying 0.0 is no change and leaves the control clean.
    c.ApplyHostAuxValue(0, 0.0);
    EXPECT_FALSE(c.NeedsRepaint());
    c.ApplyHostAuxValue(0, 0.25);
    EXPECT_EQ(c.AuxValue(0), 0.25);
    // Slot 1 was never bound and reads 0.0.
    EXPECT_EQ(c.AuxValue(1), 0.0);
    EXPECT_TRUE(c.NeedsRepaint());
    EXPECT_TRUE(c.PendingRepaint());
    c.ApplyHostAuxValue(7, 1.0);  // no such binding: ignored
}

// The cases fit a 1-based frame of 1 + round(v × (frames - 1)) with v limited to 0..1 and halves
// rounding up: 128 frames at 0.5 give 1 + round(63.5) = 65, and 2 frames give 1 at 0.49 and 2 at
// 0.5. Zero or one frame gives 1, NaN the first frame and infinity the last.
TEST(ControlBase, FrameForValueRule) {
    struct Case {
        int frames;
        double value;
        int frame;
    };
    const Case cases[] = {
        {128, 0.5, 65},
        {51, 0.5, 26},
        {51, 0.0, 1},
        {51, 1.0, 51},
        {2, 0.49, 1},
        {2, 0.5, 2},
        {1, 0.9, 1},
        {0, 0.9, 1},
        {51, 5.0, 51},
        {51, -2.0, 1},
        {51, std::numeric_limits<double>::quiet_NaN(), 1},
        {51, std::numeric_limits<double>::infinity(), 51},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameForValue(c.frames, c.value), c.frame) << c.frames << " " << c.value;
}

}  // namespace
}  // namespace zalt
