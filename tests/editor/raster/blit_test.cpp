/*
 * Tests Blit and the bitmap types it draws between: single-pixel blends against hand-worked values
 * for each BlitMode, weights that must change nothing, clipping checked against a naive
 * bounds-checked oracle with coordinates up to the int limits, picking one frame out of a vertical
 * strip, size limits on creation, and the in-memory pixel layout. Each test builds bitmaps with
 * MemoryBitmap or SurfaceBitmap Create, fills or sets pixels, calls Blit once per case, and reads
 * the result back with At. The last test compares wide rows against the straight-alpha source-over
 * formula worked out one pixel at a time.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "editor/raster/raster_bitmap.h"

namespace zalt {
namespace {

// Gives every pixel the same value, so a 1x1 blend case has only one pixel to check.
std::unique_ptr<MemoryBitmap> Filled(int w, int h, std::uint32_t pixel) {
    auto b = MemoryBitmap::Create(w, h);
    b->Fill(pixel);
    return b;
}

// Holds the destination's starting pixel, the source pixel and the destination pixel expected
// after one blit, all as 0xAARRGGBB.
struct BlendCase {
    const char* what;
    BlitMode mode;
    float weight;
    std::uint32_t dest;
    std::uint32_t source;
    std::uint32_t expected;
};

// Expected values worked out from the straight-alpha formulas by hand:
// source-over  a = as + ad(1 - as),  c = (cs as + cd ad (1 - as)) / a.
const BlendCase kBlendCases[] = {
    {"copy replaces, alpha included", BlitMode::Copy, 1.0f, 0xFF102030, 0x80405060, 0x80405060},
    {"copy at half weight fades every channel", BlitMode::Copy, 0.5f, 0x00000000, 0xFFFFFFFF, 0x80808080},
    {"alpha: opaque source replaces", BlitMode::Alpha, 1.0f, 0x40102030, 0xFF112233, 0xFF112233},
    {"alpha: transparent source leaves dest", BlitMode::Alpha, 1.0f, 0xFF102030, 0x00FFFFFF, 0xFF102030},
    {"alpha: half source over opaque black", BlitMode::Alpha, 1.0f, 0xFF000000, 0x80FFFFFF, 0xFF808080},
    {"alpha: weight scales opacity", BlitMode::Alpha, 0.5f, 0xFF000000, 0xFFFFFFFF, 0xFF808080},
    {"alpha: over transparent keeps straight colour", BlitMode::Alpha, 1.0f, 0x00000000, 0x80FF0000, 0x80FF0000},
    {"alpha: half over half", BlitMode::Alpha, 1.0f, 0x800000FF, 0x80FF0000, 0xC0AA0055},
    {"add saturates per channel", BlitMode::Add, 1.0f, 0xFF804020, 0xFFA0A0A0, 0xFFFFE0C0},
    {"add scaled by weight", BlitMode::Add, 0.5f, 0xFF101010, 0xFF404040, 0xFF303030},
    {"add of transparent source leaves dest", BlitMode::Add, 1.0f, 0xFF101010, 0x00FFFFFF, 0xFF101010},
    {"add grows alpha like source-over", BlitMode::Add, 1.0f, 0x00000000, 0x80FF0000, 0x80800000},
    {"dodge: brightens, black stays, white source burns out", BlitMode::Dodge, 1.0f, 0xFF804000, 0xFF40FF40,
     0xFFABFF00},
};

TEST(Blit, BlendModesOnKnownPixels) {
    for (const BlendCase& c : kBlendCases) {
        auto dest = Filled(1, 1, c.dest);
        auto source = Filled(1, 1, c.source);
        Blit(*dest, *source, 0, 0, {0, 0, 1, 1}, c.weight, c.mode);
        // Formats the result in hex for the failure message, so it can be read against the
        // expected 0xAARRGGBB value.
        char got[16];
        std::snprintf(got, sizeof got, "%08X", static_cast<unsigned>(dest->At(0, 0)));
        EXPECT_EQ(dest->At(0, 0), c.expected) << c.what << ": got " << got;
    }
}

TEST(Blit, ZeroOrInvalidWeightDoesNothing) {
    for (BlitMode mode : {BlitMode::Copy, BlitMode::Alpha, BlitMode::Add, BlitMode::Dodge}) {
        // The builtin gives a quiet NaN. 0.001 × 255 = 0.255, which rounds to a weight of zero, so
        // it must act like 0.
        for (float weight : {0.0f, -1.0f, 0.001f, __builtin_nanf("")}) {
            auto dest = Filled(2, 2, 0xFF102030);
            auto source = Filled(2, 2, 0xFFFFFFFF);
            Blit(*dest, *source, 0, 0, {0, 0, 2, 2}, weight, mode);
            EXPECT_EQ(dest->At(1, 1), 0xFF102030u) << "mode " << static_cast<int>(mode) << " weight " << weight;
        }
    }
}

// Oracle for clipping: each destination pixel takes the source pixel that a
// naive, fully bounds-checked copy would put there.
std::uint32_t ExpectedAfterCopy(int x, int y, const RasterBitmap& source, int dx, int dy, const RasterRect& r,
                                std::uint32_t background) {
    // Maps a destination pixel back to its source pixel: with dx = −2 and r.left = 0, destination
    // x = 0 reads source x = 2. 64-bit arithmetic keeps the INT_MIN and INT_MAX cases from
    // overflowing.
    const std::int64_t sx = std::int64_t{x} - dx + r.left;
    const std::int64_t sy = std::int64_t{y} - dy + r.top;
    // A pixel is copied only when it lies inside both the requested rectangle and the source. An
    // inverted rectangle such as {4, 3, 1, 1} matches no pixel, so the whole destination stays
    // background.
    const bool inRect = sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom;
    const bool inSource = sx >= 0 && sy >= 0 && sx < source.Width() && sy < source.Height();
    return inRect && inSource ? source.At(static_cast<int>(sx), static_cast<int>(sy)) : background;
}

TEST(Blit, ClipsToBothBitmapsForAnyCoordinates) {
    // Each source pixel gets its own opaque value, y × 16 + x + 1 (pixel (2, 1) is 0xFF000013), so
    // a pixel read from the wrong place shows up.
    auto source = MemoryBitmap::Create(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) source->Set(x, y, 0xFF000000u | static_cast<std::uint32_t>(y * 16 + x + 1));

    struct Case {
        int dx, dy;
        RasterRect rect;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 5, 4}},    // whole source, fits partly
        {-2, -1, {0, 0, 5, 4}},  // negative destination
        {4, 5, {0, 0, 5, 4}},    // hangs off the bottom right
        {1, 1, {-3, -2, 2, 2}},  // source rectangle starts outside the source
        {2, 0, {3, 1, 99, 99}},  // source rectangle ends outside the source
        {0, 0, {4, 3, 1, 1}},    // inverted rectangle: nothing
        {6, 0, {0, 0, 5, 4}},    // entirely right of the destination
        {0, -4, {0, 0, 5, 4}},   // entirely above the destination
        {INT_MIN, INT_MIN, {0, 0, 5, 4}},
        {INT_MAX, INT_MAX, {0, 0, 5, 4}},
        {0, 0, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
        {INT_MAX, 0, {INT_MIN, 0, INT_MAX, 4}},
        {-3, 2, {INT_MIN + 1, -1, 3, INT_MAX}},
    };
    // Differs from every source value, so pixels that Blit left untouched can be told apart from
    // copied ones.
    const std::uint32_t background = 0xFFEEEEEE;
    for (const Case& c : cases) {
        auto dest = Filled(6, 6, background);
        Blit(*dest, *source, c.dx, c.dy, c.rect, 1.0f, BlitMode::Copy);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                ASSERT_EQ(dest->At(x, y), ExpectedAfterCopy(x, y, *source, c.dx, c.dy, c.rect, background))
                    << "blit at (" << c.dx << ", " << c.dy << ") of (" << c.rect.left << ", " << c.rect.top << ", "
                    << c.rect.right << ", " << c.rect.bottom << "), pixel " << x << ", " << y;
            }
        }
    }
}

// Rectangle {0, 4, 2, 6} is the third frame, rows 4 and 5, whose value is 3. Drawn at (1, 1), it
// covers (1..2, 1..2); the corners keep the surface's starting transparent black.
TEST(Blit, FrameOfAStackedStripLandsAtTheDestination) {
    // A 3-frame strip, 2 x 2 per frame, frame n filled with value n.
    auto strip = MemoryBitmap::Create(2, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 2; ++x) strip->Set(x, y, 0xFF000000u | static_cast<std::uint32_t>(y / 2 + 1));
    auto surface = SurfaceBitmap::Create(4, 4);
    Blit(*surface, *strip, 1, 1, {0, 4, 2, 6}, 1.0f, BlitMode::Alpha);
    EXPECT_EQ(surface->At(1, 1), 0xFF000003u);
    EXPECT_EQ(surface->At(2, 2), 0xFF000003u);
    EXPECT_EQ(surface->At(0, 0), 0u);
    EXPECT_EQ(surface->At(3, 3), 0u);
}

TEST(RasterBitmap, CreationRejectsImpossibleSizes) {
    EXPECT_EQ(SurfaceBitmap::Create(-1, 10), nullptr);
    EXPECT_EQ(MemoryBitmap::Create(10, -1), nullptr);
    EXPECT_EQ(MemoryBitmap::Create(kMaxBitmapSide + 1, 1), nullptr);
    // Each side is within kMaxBitmapSide, yet the product of the two exceeds the area limit.
    EXPECT_EQ(MemoryBitmap::Create(kMaxBitmapSide, kMaxBitmapSide), nullptr);  // side fine, area not

    auto surface = SurfaceBitmap::Create(304, 416);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), 304);
    EXPECT_EQ(surface->Height(), 416);
    // 304 pixels × 4 bytes = 1216 bytes per row, with no padding.
    EXPECT_EQ(surface->StrideBytes(), 304u * 4);
    EXPECT_EQ(surface->At(303, 415), 0u);  // starts transparent black
    EXPECT_EQ(surface->At(304, 0), 0u);    // outside answers 0
}

TEST(RasterBitmap, PixelValueIsArgbWithBgraByteOrderOnLittleEndian) {
    auto b = MemoryBitmap::Create(1, 1);
    b->Set(0, 0, PackArgb(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(b->At(0, 0), 0x11223344u);
    const std::uint32_t probe = 1;
    // The first byte of a uint32_t holding 1 is 1 only on a little-endian machine; the byte-order
    // checks run only there.
    if (*reinterpret_cast<const unsigned char*>(&probe) == 1) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(b->Pixels());
        EXPECT_EQ(bytes[0], 0x44);  // B
        EXPECT_EQ(bytes[1], 0x33);  // G
        EXPECT_EQ(bytes[2], 0x22);  // R
        EXPECT_EQ(bytes[3], 0x11);  // A
    }
}

}  // namespace
}  // namespace zalt

// Wide rows take the vectorised path for opaque destinations; every pixel must
// equal source-over on straight alpha worked out one pixel at a time, also in
// rows where opaque and translucent destination pixels mix.
TEST(Blit, AlphaOverWideRowsMatchesThePixelFormula) {
    // A fixed seed makes the pseudo-random pixels the same on every run.
    std::uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (float weight : {1.0f, 0.5f, 0.2f}) {
        const int w = 37, h = 3;
        auto src = zalt::MemoryBitmap::Create(w, h);
        auto dst = zalt::SurfaceBitmap::Create(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                src->Set(x, y, next());
                const std::uint32_t d = next();
                // Row 2 at x = 5, 14, 23 and 32 gets a destination alpha below 128, and every
                // other pixel is forced opaque, so the translucent pixels sit among opaque ones in
                // the same row.
                dst->Set(x, y, (y == 2 && x % 9 == 5) ? (d & 0x7FFFFFFFu) : (d | 0xFF000000u));
            }
        std::vector<std::uint32_t> before(dst->Pixels(), dst->Pixels() + w * h);
        zalt::Blit(*dst, *src, 0, 0, {0, 0, w, h}, weight, zalt::BlitMode::Alpha);
        // Turns the weight into 0..255 the way the expected values assume: 0.5 gives lround(127.5)
        // = 128 and 0.2 gives 51.
        const std::uint32_t wq = weight >= 1.0f ? 255u : static_cast<std::uint32_t>(std::lround(weight * 255.0f));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t s = src->At(x, y), d = before[static_cast<std::size_t>(y * w + x)];
                // For alpha 200 and wq 128: (51200 + 255) / 510 = 100, which is 200 × 128 / 255 ≈
                // 100.4 rounded.
                const std::uint32_t ea = (zalt::AlphaOf(s) * wq * 2 + 255) / 510;  // rounded a·w/255
                // An effective alpha of 0 leaves the destination pixel as it was.
                std::uint32_t expected = d;
                if (ea == 255) {
                    expected = s | 0xFF000000u;
                } else if (ea > 0) {
                    // Both weights are on a 255 × 255 scale. With ea = 100 over an opaque
                    // destination, sw = 25500 and dw = 255 × 155 = 39525, so total = 65025 and
                    // alpha = (65025 + 127) / 255 = 255. Each channel is the rounded weighted mean
                    // of the source and destination values.
                    const std::uint32_t sw = ea * 255, dw = zalt::AlphaOf(d) * (255 - ea), total = sw + dw;
                    expected = ((total + 127) / 255) << 24;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const std::uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                        expected |= ((sc * sw + dc * dw + total / 2) / total) << shift;
                    }
                }
                ASSERT_EQ(dst->At(x, y), expected) << "x " << x << " y " << y << " weight " << weight;
            }
    }
}
