// What an instance of the effect costs before anyone opens its editor: no
// surface and no decoded pixels, as hosts create instances by the dozen while
// scanning. Its own program, so the process-wide art cache starts empty.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/param_table.h"
#include "editor/bitmap_strip.h"
#include "editor/graphics.h"
#include "editor/zalt_editor_layout.h"
#include "effect/zalt.h"

namespace zalt {
namespace {

TEST(EditorInstances, NoSurfaceAndNoDecodedPixelsBeforeTheFirstView) {
    ASSERT_EQ(StripCache::TotalEntries(), 0) << "must run in a process of its own";
    std::vector<std::unique_ptr<PluginBase>> effects;
    std::vector<Graphics*> editors;
    for (int i = 0; i < 3; ++i) {
        effects.push_back(CreateZaltEffect(MakePlatformEditor));
        auto* editor = dynamic_cast<Graphics*>(effects.back()->Editor());
        ASSERT_NE(editor, nullptr);
        editors.push_back(editor);
    }
    for (Graphics* e : editors) {
        EXPECT_EQ(e->Surface(), nullptr);
        EXPECT_EQ(e->ResolvedArtCount(), 0);
        EXPECT_EQ(e->ControlCount(), kZaltControlCount) << "laid out from the PNG headers";
    }
    // Automation, the needle and the repaint timer all work without pixels.
    editors[0]->ShowParamValue(2, 0.5, true);
    editors[0]->ApplyHostValueAt(1, 0.7);
    editors[0]->TimerTick();
    EXPECT_EQ(StripCache::TotalEntries(), 0);
    EXPECT_EQ(StripCache::TotalBytes(), 0u);

    // The first view decodes the twelve 1x pictures once for the process.
    editors[0]->OpenSurface();
    ASSERT_NE(editors[0]->Surface(), nullptr);
    EXPECT_EQ(editors[0]->Surface()->Width(), 304);
    EXPECT_EQ(editors[0]->ResolvedArtCount(), 15);
    EXPECT_EQ(StripCache::TotalEntries(), 15);
    EXPECT_EQ(editors[1]->Surface(), nullptr) << "other instances stay bare";
    // Of the knob strips only the frames the knobs show are decoded: DRIVE
    // at 0 and the other three large knobs at their middle frame; turning
    // one knob decodes one frame more.
    const PixelRect all{0, 0, 304, 416};
    editors[0]->PaintRegion(all);
    const int largeKnobFrames = StripCache::FilledFrames(kImageLargeKnob);
    EXPECT_GE(largeKnobFrames, 1);
    EXPECT_LE(largeKnobFrames, 4);
    EXPECT_LE(StripCache::FilledFrames(kImageSmallKnob), 2);
    EXPECT_EQ(StripCache::FilledFrames(kImageReadoutFont), 0) << "no character shown yet";
    editors[0]->ShowParamValue(kDrive, 1.0, true);
    editors[0]->PaintRegion(all);
    EXPECT_EQ(StripCache::FilledFrames(kImageLargeKnob), largeKnobFrames + 1);
    editors[1]->OpenSurface();
    editors[1]->PaintRegion(all);
    EXPECT_EQ(StripCache::TotalEntries(), 15) << "a second view decodes nothing";
    EXPECT_EQ(StripCache::FilledFrames(kImageLargeKnob), largeKnobFrames + 1);
    editors[0]->CloseSurface();
    EXPECT_EQ(editors[0]->Surface(), nullptr);
    EXPECT_EQ(StripCache::TotalEntries(), 15) << "the art stays for the next view";
}

}  // namespace
}  // namespace zalt
