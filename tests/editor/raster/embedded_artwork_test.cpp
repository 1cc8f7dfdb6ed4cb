// The compiled-in images and the facts the editor relies on about them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/raster/embedded_resources.h"
#include "editor/raster/raster_bitmap.h"

namespace zalt {
namespace {

struct ImageFacts {
    int id;
    int width;
    int height;
    int frames;  // stacked top to bottom
};

const ImageFacts kImages[] = {
    {101, 304, 416, 1}, {102, 304, 416, 1}, {103, 48, 36, 2},     {104, 100, 12800, 128}, {105, 40, 2040, 51},
    {106, 12, 37, 1},   {107, 192, 76, 2},  {108, 32, 3232, 101}, {109, 28, 28, 2},       {110, 14, 48, 2},
    {111, 140, 32, 1},  {112, 6, 1045, 95}, {113, 6, 24, 4},      {114, 140, 64, 2},      {115, 6, 22, 2},
};

std::unique_ptr<MemoryBitmap> Load(int id) {
    const EmbeddedResource r = FindEmbeddedResource(id, "PNG");
    if (r.data == nullptr) return nullptr;
    return DecodePng(r.data, r.size);
}

TEST(EmbeddedResources, LookupByNumberAndType) {
    EXPECT_NE(FindEmbeddedResource(101, "PNG").data, nullptr);
    EXPECT_EQ(FindEmbeddedResource(101, "png").data, FindEmbeddedResource(101, "PNG").data);
    EXPECT_EQ(FindEmbeddedResource(101, "BMP").data, nullptr);
    EXPECT_EQ(FindEmbeddedResource(101, "PNGX").data, nullptr);
    EXPECT_EQ(FindEmbeddedResource(101, nullptr).data, nullptr);
    EXPECT_EQ(FindEmbeddedResource(100, "PNG").size, 0u);
    EXPECT_EQ(FindEmbeddedResource(199, "PNG").data, nullptr);
}

TEST(EmbeddedResources, EveryImageDecodesToItsLayoutSize) {
    for (const ImageFacts& f : kImages) {
        auto b = Load(f.id);
        ASSERT_NE(b, nullptr) << f.id;
        EXPECT_EQ(b->Width(), f.width) << f.id;
        EXPECT_EQ(b->Height(), f.height) << f.id;
        EXPECT_EQ(f.height % f.frames, 0) << f.id;
    }
}

bool FramesEqual(const RasterBitmap& b, int frameHeight, int i, int j) {
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.At(x, i * frameHeight + y) != b.At(x, j * frameHeight + y)) return false;
    return true;
}

TEST(Artwork, KnobStripsHaveADistinctFrameForEveryStep) {
    for (const ImageFacts& f : kImages) {
        if (f.id != 104 && f.id != 105 && f.id != 108) continue;
        auto b = Load(f.id);
        ASSERT_NE(b, nullptr);
        const int frameHeight = f.height / f.frames;
        ASSERT_EQ(frameHeight, f.width) << "knob frames are square";
        for (int i = 0; i + 1 < f.frames; ++i)
            EXPECT_FALSE(FramesEqual(*b, frameHeight, i, i + 1))
                << "knob " << f.id << " frames " << i << " and " << i + 1;
        // The corners are outside the knob, so the plate shows there.
        EXPECT_EQ(AlphaOf(b->At(0, 0)), 0u);
        EXPECT_EQ(AlphaOf(b->At(f.width - 1, f.height - 1)), 0u);
    }
}

double MeanLuminance(const RasterBitmap& b, int left, int top, int right, int bottom) {
    double sum = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const std::uint32_t p = b.At(x, y);
            sum += 0.3 * RedOf(p) + 0.59 * GreenOf(p) + 0.11 * BlueOf(p);
        }
    return sum / ((right - left) * (bottom - top));
}

TEST(Artwork, LampFrameTwoIsLit) {
    auto b = Load(103);
    ASSERT_NE(b, nullptr);
    const double unlit = MeanLuminance(*b, 8, 6, 40, 12);
    const double lit = MeanLuminance(*b, 8, 18 + 6, 40, 18 + 12);
    EXPECT_GT(lit, unlit + 100.0);
    auto autoGain = Load(109);
    ASSERT_NE(autoGain, nullptr);
    EXPECT_GT(MeanLuminance(*autoGain, 6, 14 + 5, 22, 14 + 9), MeanLuminance(*autoGain, 6, 5, 22, 9) + 100.0);
}

// The lever's handle is up (High) in frame 2 and down (Standard) in frame 1.
TEST(Artwork, QualityLeverPointsUpForHigh) {
    auto b = Load(110);
    ASSERT_NE(b, nullptr);
    auto inkAbove = [&](int frame) {
        int n = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 14; ++x) n += AlphaOf(b->At(x, frame * 24 + y)) > 128;
        return n;
    };
    EXPECT_EQ(inkAbove(0), 0);
    EXPECT_GT(inkAbove(1), 4);
}

// The readout's glass hides the plate's legend beneath it wholly (only its
// rounded corners let the plate through), and every character cell but the
// space has ink and is told apart from every other.
TEST(Artwork, ReadoutGlassAndCharacters) {
    auto glass = Load(111);
    ASSERT_NE(glass, nullptr);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 140; ++x) {
            const bool corner = (x < 4 || x >= 136) && (y < 4 || y >= 28);
            if (!corner) {
                ASSERT_EQ(AlphaOf(glass->At(x, y)), 255u) << x << ", " << y;
            }
        }
    auto font = Load(112);
    ASSERT_NE(font, nullptr);
    const int cellHeight = 11;
    auto ink = [&](int cell) {
        int n = 0;
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < 6; ++x) n += AlphaOf(font->At(x, cell * cellHeight + y)) > 0;
        return n;
    };
    EXPECT_EQ(ink(0), 0) << "space";
    for (int c = 1; c < 95; ++c) {
        EXPECT_GT(ink(c), 0) << static_cast<char>(' ' + c);
        for (int d = 1; d < c; ++d)
            EXPECT_FALSE(FramesEqual(*font, cellHeight, c, d))
                << static_cast<char>(' ' + c) << static_cast<char>(' ' + d);
    }
}

TEST(Artwork, BypassGlassIsClearThenDarkAndSeeThrough) {
    auto b = Load(107);
    ASSERT_NE(b, nullptr);
    std::uint32_t frame1Max = 0, frame2Max = 0, frame2Min = 255;
    for (int y = 0; y < 76; ++y)
        for (int x = 0; x < 192; ++x) {
            const std::uint32_t a = AlphaOf(b->At(x, y));
            if (y < 38) {
                frame1Max = std::max(frame1Max, a);
            } else {
                frame2Max = std::max(frame2Max, a);
                frame2Min = std::min(frame2Min, a);
            }
        }
    EXPECT_EQ(frame1Max, 0u) << "frame 1 must be fully transparent";
    EXPECT_LE(frame2Max, 185u);
    EXPECT_GT(frame2Min, 100u) << "frame 2 is a pane over the whole meter";
    EXPECT_LT(MeanLuminance(*b, 0, 38, 192, 76), 40.0) << "and a dark one";
}

TEST(Artwork, NeedleHasTransparentSurroundings) {
    auto b = Load(106);
    ASSERT_NE(b, nullptr);
    for (int y = 0; y < 37; ++y)
        for (int x : {0, 1, 2, 3, 9, 10, 11}) EXPECT_EQ(AlphaOf(b->At(x, y)), 0u) << x << ", " << y;
    for (int x = 0; x < 12; ++x) EXPECT_EQ(AlphaOf(b->At(x, 0)), 0u) << "top row, " << x;
    EXPECT_EQ(AlphaOf(b->At(5, 20)), 255u);
    EXPECT_EQ(AlphaOf(b->At(6, 20)), 255u);
}

// Paints the editor's bottom layers the way the editor does (panel copied,
// needle and faceplate laid over) with the needle at both ends of its
// travel: the result must have no hole anywhere.
TEST(Artwork, PanelNeedleAndFaceplateComposeToAnOpaqueEditor) {
    auto panel = Load(101);
    auto plate = Load(102);
    auto needle = Load(106);
    ASSERT_TRUE(panel && plate && needle);

    bool plateHasWindow = false;
    for (int y = 0; y < 416; ++y)
        for (int x = 0; x < 304; ++x) {
            const std::uint32_t a = AlphaOf(plate->At(x, y));
            ASSERT_GT(a, 0u) << "faceplate is nowhere fully transparent: " << x << ", " << y;
            if (a < 255) {
                plateHasWindow = true;
                ASSERT_EQ(AlphaOf(panel->At(x, y)), 255u) << "panel opaque wherever the faceplate lets it show";
            }
        }
    EXPECT_TRUE(plateHasWindow);
    EXPECT_EQ(AlphaOf(panel->At(0, 0)), 0u);
    EXPECT_EQ(AlphaOf(panel->At(150, 60)), 255u);

    for (double value : {0.015, 0.5, 0.98}) {
        auto surface = SurfaceBitmap::Create(304, 416);
        Blit(*surface, *panel, 0, 0, {0, 0, 304, 416}, 1.0f, BlitMode::Copy);
        const int needleLeft = 55 + static_cast<int>(190 * value);
        Blit(*surface, *needle, needleLeft, 42, {0, 0, 12, 37}, 1.0f, BlitMode::Alpha);
        Blit(*surface, *plate, 0, 0, {0, 0, 304, 416}, 1.0f, BlitMode::Alpha);
        for (int y = 0; y < 416; ++y)
            for (int x = 0; x < 304; ++x) ASSERT_EQ(AlphaOf(surface->At(x, y)), 255u) << x << ", " << y;
        // The needle shows through the window: its column is much darker than
        // the bare face just left of it (rows between the scale and the legend).
        const double atNeedle = MeanLuminance(*surface, needleLeft + 5, 63, needleLeft + 7, 67);
        const double beside = MeanLuminance(*surface, needleLeft + 1, 63, needleLeft + 3, 67);
        EXPECT_LT(atNeedle + 80.0, beside) << "needle value " << value;
    }
}

// Every strip of several frames, at 1x and 2x, inflates frame by frame to
// exactly the pixels the whole-image decoder gives, in any order (here last
// frame first, so no frame leans on the one before it). Single pictures are
// ordinary PNGs without an index.
TEST(EmbeddedResources, StripsDecodeFrameByFrameToTheWholeImagesPixels) {
    for (const ImageFacts& f : kImages) {
        for (int id : {f.id, f.id + 100}) {
            const EmbeddedResource r = FindEmbeddedResource(id, "PNG");
            ASSERT_NE(r.data, nullptr) << id;
            PngFrameIndex index;
            const bool indexed = ReadPngFrameIndex(r.data, r.size, index);
            EXPECT_EQ(indexed, f.frames > 1) << id;
            if (!indexed) continue;
            EXPECT_EQ(index.frameCount, f.frames) << id;
            const auto whole = DecodePng(r.data, r.size);
            ASSERT_NE(whole, nullptr) << id;
            auto frames = MemoryBitmap::Create(whole->Width(), whole->Height());
            for (int frame = f.frames - 1; frame >= 0; --frame)
                ASSERT_TRUE(DecodePngFrame(index, frame, *frames)) << id << " frame " << frame;
            EXPECT_EQ(std::memcmp(frames->Pixels(), whole->Pixels(), whole->StrideBytes() * whole->Height()), 0) << id;
        }
    }
}

// Damage the index reader must catch rather than paint garbage from: each
// case edits a copy of the lamp strip (2 frames).
TEST(PngFrameIndex, DamagedIndexesAreRefused) {
    const EmbeddedResource r = FindEmbeddedResource(103, "PNG");
    ASSERT_NE(r.data, nullptr);
    const std::vector<unsigned char> good(r.data, r.data + r.size);
    // Chunks after the signature: IHDR at 8 (body at 16), then frIX at 33
    // (body at 41: count, offset of frame 0, offset of frame 1).
    ASSERT_EQ(std::memcmp(&good[37], "frIX", 4), 0);
    auto put32 = [](std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    };
    struct Case {
        const char* what;
        void (*edit)(std::vector<unsigned char>&, decltype(put32)&);
    };
    const Case cases[] = {
        {"colour type 2 (RGB)", [](auto& b, auto&) { b[25] = 2; }},
        {"interlaced", [](auto& b, auto&) { b[28] = 1; }},
        {"frame count that does not divide the height", [](auto& b, auto& p) { p(b, 20, 35); }},
        {"offsets that do not rise", [](auto& b, auto& p) { p(b, 49, 2); }},
        {"offset past the stream", [](auto& b, auto& p) { p(b, 49, 0x7FFFFFFF); }},
        {"first frame inside the zlib header", [](auto& b, auto& p) { p(b, 45, 1); }},
        {"chunk longer than the file", [](auto& b, auto& p) { p(b, 33, 0x10000); }},
        {"not a PNG", [](auto& b, auto&) { b[1] = 'Q'; }},
    };
    PngFrameIndex index;
    ASSERT_TRUE(ReadPngFrameIndex(good.data(), good.size(), index));
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = good;
        c.edit(bad, put32);
        EXPECT_FALSE(ReadPngFrameIndex(bad.data(), bad.size(), index)) << c.what;
    }
    // A stream cut inside the last frame, and a bitmap of the wrong size.
    ASSERT_TRUE(ReadPngFrameIndex(good.data(), good.size(), index));
    auto target = MemoryBitmap::Create(index.width, index.height);
    PngFrameIndex cut = index;
    cut.streamSize = cut.offsets[1] + 4;
    EXPECT_FALSE(DecodePngFrame(cut, 1, *target));
    auto wrong = MemoryBitmap::Create(index.width, index.height + 1);
    EXPECT_FALSE(DecodePngFrame(index, 0, *wrong));
    EXPECT_FALSE(DecodePngFrame(index, 2, *target));
}

}  // namespace
}  // namespace zalt
