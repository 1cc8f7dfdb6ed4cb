/*
 * Drives the snapshot tool's own code path, ParseSnapshotArgs then RunSnapshot, writing a PNG to
 * the test temp directory and decoding it back. Each picture test takes a baseline shot and shots
 * that change one setting, the hover, the focus or the typed text. DiffBox then checks that the
 * differing pixels lie within the expected control rectangle or the readout. The last test feeds
 * malformed argument lists, expecting a usage error with a message, and values or names that only
 * RunSnapshot can reject. It also covers an unwritable output path, which gives the failed status.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editor/pixel_rect.h"
#include "editor/raster/raster_bitmap.h"
#include "tools/zalt-snapshot/snapshot.h"

namespace zalt {
namespace {

// Runs the tool's code path and reads its PNG back.
std::unique_ptr<MemoryBitmap> Snapshot(const std::vector<std::string>& args, const std::string& name) {
    // The output path is appended last, where the parser takes it as the output file.
    const std::string path = ::testing::TempDir() + name;
    std::vector<std::string> all = args;
    all.push_back(path);
    SnapshotOptions options;
    std::string error;
    EXPECT_EQ(ParseSnapshotArgs(all, options, error), kSnapshotOk) << error;
    EXPECT_EQ(RunSnapshot(options, error), kSnapshotOk) << error;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is removed right after reading so the cases leave nothing behind; the callers'
    // ASSERT_TRUE catches a null decode.
    std::remove(path.c_str());
    return DecodePng(bytes.data(), bytes.size());
}

// Walks every pixel of a, so b must be at least as large. The result is the smallest rectangle
// holding every differing pixel, and it is empty when the two match.
PixelRect DiffBox(const RasterBitmap& a, const RasterBitmap& b) {
    PixelRect box;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.At(x, y) != b.At(x, y)) box.UnionWith(PixelRect{x, y, x + 1, y + 1});
    return box;
}

TEST(ZaltSnapshot, SettingsAndNeedleChangeOnlyTheirControls) {
    // The needle is pinned to zero, and every case below pins it too, so the baseline and a case
    // differ only in what the case changes.
    const auto base = Snapshot({"--needle", "0.0"}, "base.png");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->Width(), 304);
    EXPECT_EQ(base->Height(), 416);
    EXPECT_EQ(AlphaOf(base->At(0, 0)), 255u) << "written opaque, as the window shows it";

    struct Case {
        std::vector<std::string> args;
        PixelRect within;
    };
    // Each rectangle is the changed control's own rectangle in the editor layout; for example,
    // Drive=10 may change only 34,118 to 134,218.
    const Case cases[] = {
        {{"--needle", "0.5"}, {55, 42, 257, 79}},
        {{"--set", "bypass=on", "--needle", "0"}, {57, 41, 249, 79}},
        {{"--set", "VU Mode=Output", "--needle", "0"}, {105, 16, 261, 34}},
        {{"--set", "Drive=10", "--needle", "0"}, {34, 118, 134, 218}},
        {{"--set", "crosstalk level=-60", "--needle", "0"}, {252, 47, 292, 87}},
        {{"--set", "Auto Gain=On", "--needle", "0"}, {138, 161, 166, 175}},
        {{"--set", "Mix=0", "--needle", "0"}, {136, 216, 168, 248}},
        {{"--set", "Quality=High", "--needle", "0"}, {145, 284, 159, 308}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const auto shot = Snapshot(c.args, "case" + std::to_string(n++) + ".png");
        ASSERT_TRUE(shot);
        const PixelRect box = DiffBox(*base, *shot);
        // args[1] is the needle value or the --set assignment, which names the case in messages.
        ASSERT_FALSE(box.IsEmpty()) << c.args[1];
        EXPECT_TRUE(box.left >= c.within.left && box.top >= c.within.top && box.right <= c.within.right &&
                    box.bottom <= c.within.bottom)
            << c.args[1] << ": " << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    }
}

// The readout is the only difference hovering makes, and what it shows
// follows the control's value.
TEST(ZaltSnapshot, HoverShowsTheReadoutAndNothingElse) {
    // The readout's rectangle on the 304×416 picture.
    const PixelRect readout{146, 375, 286, 407};
    const auto plain = Snapshot({"--set", "Drive=6.5"}, "plain.png");
    const auto hover = Snapshot({"--set", "Drive=6.5", "--hover", "drive"}, "hover.png");
    // Lowercase drive above and Drive here both pick the same control; the different value is what
    // the readout comparison below needs.
    const auto other = Snapshot({"--set", "Drive=2", "--hover", "Drive"}, "other.png");
    ASSERT_TRUE(plain && hover && other);
    const PixelRect box = DiffBox(*plain, *hover);
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_TRUE(box.left >= readout.left && box.top >= readout.top && box.right <= readout.right &&
                box.bottom <= readout.bottom)
        << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    // Any differing pixel inside the readout shows that the value text follows the parameter, here
    // 6.5 against 2.
    bool valueDiffers = false;
    for (int y = readout.top; y < readout.bottom; ++y)
        for (int x = readout.left; x < readout.right; ++x) valueDiffers |= hover->At(x, y) != other->At(x, y);
    EXPECT_TRUE(valueDiffers) << "the readout shows the value";

    // At scale 2 the picture doubles: 304 × 2 = 608.
    const auto big = Snapshot({"--hover", "Drive", "--scale", "2"}, "big.png");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->Width(), 608);
}

// The focus mark changes the picture just around its control (and the
// readout names it); typing shows the text in the readout and nothing else.
TEST(ZaltSnapshot, FocusAndTypingDrawTheirStates) {
    const PixelRect readout{146, 375, 286, 407};
    // The Drive control's rectangle, grown by 4 pixels on every side to leave room for the focus
    // mark.
    const PixelRect aroundDrive{34 - 4, 118 - 4, 134 + 4, 218 + 4};
    const auto plain = Snapshot({"--set", "Drive=6.5"}, "plain.png");
    const auto hover = Snapshot({"--set", "Drive=6.5", "--hover", "Drive"}, "hover.png");
    const auto focus = Snapshot({"--set", "Drive=6.5", "--focus", "drive"}, "focus.png");
    const auto typing = Snapshot({"--set", "Drive=6.5", "--typing", "Drive", "7.25"}, "typing.png");
    const auto typed = Snapshot({"--set", "Drive=6.5", "--typing", "Drive", "7.5"}, "typed.png");
    ASSERT_TRUE(plain && hover && focus && typing && typed);
    const auto inside = [](const PixelRect& box, const PixelRect& r) {
        return box.left >= r.left && box.top >= r.top && box.right <= r.right && box.bottom <= r.bottom;
    };
    // The focused picture is the hovered one plus the mark around Drive.
    const PixelRect mark = DiffBox(*hover, *focus);
    ASSERT_FALSE(mark.IsEmpty());
    EXPECT_TRUE(inside(mark, aroundDrive)) << mark.left << "," << mark.top << "," << mark.right << "," << mark.bottom;
    // Against the plain shot, the focused one also changes rows below the readout's top, so the
    // readout appears with focus alone.
    EXPECT_TRUE(DiffBox(*plain, *focus).bottom > readout.top) << "the readout shows the focused control";
    for (const auto* shot : {typing.get(), typed.get()}) {
        const PixelRect box = DiffBox(*hover, *shot);
        ASSERT_FALSE(box.IsEmpty());
        EXPECT_TRUE(inside(box, readout)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    }
    // The texts 7.25 and 7.5 differ, so the readout pixels must differ.
    EXPECT_FALSE(DiffBox(*typing, *typed).IsEmpty()) << "the typed text shows";
}

TEST(ZaltSnapshot, BadArguments) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Each list is malformed: no output path, an option without its value, a NaN value, an unknown
    // option, two outputs, a trailing option, typing with too few arguments, or typed text
    // containing a tab.
    const Case cases[] = {
        {{}, kSnapshotUsageError},
        {{"--needle"}, kSnapshotUsageError},
        {{"--needle", "nan", "x.png"}, kSnapshotUsageError},
        {{"--bogus", "x.png"}, kSnapshotUsageError},
        {{"a.png", "b.png"}, kSnapshotUsageError},
        {{"x.png", "--hover"}, kSnapshotUsageError},
        {{"x.png", "--focus"}, kSnapshotUsageError},
        {{"--typing", "Drive", "x.png"}, kSnapshotUsageError},
        {{"--typing", "Drive", "t\tab", "x.png"}, kSnapshotUsageError},
    };
    for (const Case& c : cases) {
        SnapshotOptions options;
        std::string error;
        EXPECT_EQ(ParseSnapshotArgs(c.args, options, error), c.status);
        // Every refusal must also explain itself in error.
        EXPECT_FALSE(error.empty());
    }
    SnapshotOptions options;
    std::string error;
    // Parsing accepts these; value ranges and control names are checked only when the snapshot
    // runs.
    ASSERT_EQ(ParseSnapshotArgs({"--set", "Drive=99", "x.png"}, options, error), kSnapshotOk);
    EXPECT_EQ(RunSnapshot(options, error), kSnapshotUsageError) << "out-of-range values are refused";
    options = SnapshotOptions{};
    ASSERT_EQ(ParseSnapshotArgs({"--hover", "Loudness", "x.png"}, options, error), kSnapshotOk);
    EXPECT_EQ(RunSnapshot(options, error), kSnapshotUsageError) << "no control shows such a parameter";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--focus", "Loudness", "x.png"}, {"--typing", "Loudness", "1", "x.png"}}) {
        options = SnapshotOptions{};
        ASSERT_EQ(ParseSnapshotArgs(args, options, error), kSnapshotOk);
        EXPECT_EQ(RunSnapshot(options, error), kSnapshotUsageError) << args[0];
    }
    options = SnapshotOptions{};
    // The path parses, but writing fails because the directory does not exist, giving
    // kSnapshotFailed rather than a usage error.
    ASSERT_EQ(ParseSnapshotArgs({"/nonexistent-dir/x.png"}, options, error), kSnapshotOk);
    EXPECT_EQ(RunSnapshot(options, error), kSnapshotFailed);
}

}  // namespace
}  // namespace zalt
