/*
 * Tests ResampleFrames on a vertical strip of equal square frames and ReadPngSize on a hand-built
 * PNG header. The resample test paints three 8×8 frames and scales them by several ratios. For
 * each output frame it checks the size, the flat colour and the alpha at both edges of the
 * half-transparent frame, and it also checks that bad frame counts or a zero ratio are refused.
 * The header test edits single bytes to reach each rejection.
 */
#include <gtest/gtest.h>

#include "editor/raster/raster_bitmap.h"

namespace zalt {
namespace {

// Frames of distinct flat colours, the middle one with a transparent left
// half: resampling must keep every frame to itself and lend no colour (nor
// darkness) from transparent pixels to opaque ones.
TEST(ResampleFrames, FramesStayApartAndTransparencyLendsNoColour) {
    const int side = 8, frames = 3;
    // Alpha is in the top byte, which the 0xFFFFFF colour mask below relies on; all three colours
    // are fully opaque.
    const std::uint32_t colours[frames] = {0xFFFF0000u, 0xFFFFFFFFu, 0xFF0000FFu};
    auto strip = MemoryBitmap::Create(side, side * frames);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) strip->Set(x, f * side + y, f == 1 && x < side / 2 ? 0u : colours[f]);

    struct Case {
        double ratio;
        int frameSide;
    };
    // The output frame side is the input side times the ratio: 8×0.75 = 6, 8×1.5 = 12, 8×0.625 =
    // 5, and 1.0 keeps 8.
    const Case cases[] = {{0.75, 6}, {1.5, 12}, {0.625, 5}, {1.0, 8}};
    for (const Case& c : cases) {
        const auto out = ResampleFrames(*strip, frames, c.ratio);
        ASSERT_NE(out, nullptr) << c.ratio;
        ASSERT_EQ(out->Width(), c.frameSide) << c.ratio;
        ASSERT_EQ(out->Height(), c.frameSide * frames) << c.ratio;
        for (int f = 0; f < frames; ++f) {
            for (int y = 0; y < c.frameSide; ++y) {
                const std::uint32_t* row = out->Row(f * c.frameSide + y);
                for (int x = 0; x < c.frameSide; ++x) {
                    if (f == 1) {
                        // Colour wherever any opacity shows is pure white.
                        if (AlphaOf(row[x]) > 0) {
                            ASSERT_EQ(row[x] & 0xFFFFFFu, 0xFFFFFFu) << c.ratio << " " << x;
                        }
                        // At every ratio the rightmost output column comes only from the opaque
                        // half, and the leftmost only from the transparent half.
                        if (x == c.frameSide - 1) {
                            ASSERT_EQ(AlphaOf(row[x]), 255u) << c.ratio;
                        }
                        if (x == 0) {
                            ASSERT_EQ(AlphaOf(row[x]), 0u) << c.ratio;
                        }
                    } else {
                        ASSERT_EQ(row[x], colours[f]) << c.ratio << " frame " << f << " at " << x << "," << y;
                    }
                }
            }
        }
    }
    EXPECT_EQ(ResampleFrames(*strip, 0, 1.5), nullptr);
    // The strip's 24 rows cannot be split into 25 frames of at least one row.
    EXPECT_EQ(ResampleFrames(*strip, 25, 1.5), nullptr) << "frames of no height";
    EXPECT_EQ(ResampleFrames(*strip, 3, 0.0), nullptr);
}

TEST(ReadPngSize, HeaderOnly) {
    // Signature, IHDR length and type, then 300 × 70000 (too tall) / 3 × 5.
    unsigned char bytes[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                               'I',  'H', 'D', 'R', 0,    0,    0,    3,    0, 0, 0, 5};
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPngSize(bytes, sizeof bytes, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 5);
    // One byte short, so the height field is cut off.
    EXPECT_FALSE(ReadPngSize(bytes, 23, w, h));
    // Byte 21 is the second byte of the big-endian height, so a 1 there adds 65536 rows.
    bytes[21] = 0x01;  // 65536 + 5 rows
    EXPECT_FALSE(ReadPngSize(bytes, sizeof bytes, w, h));
    bytes[21] = 0;
    bytes[12] = 'i';
    EXPECT_FALSE(ReadPngSize(bytes, sizeof bytes, w, h)) << "first chunk is not IHDR";
    EXPECT_FALSE(ReadPngSize(nullptr, 24, w, h));
}

}  // namespace
}  // namespace zalt
