/*
 * Checks DecodePng on files built by the test encoder EncodePng from a PngSpec: every colour type
 * and bit depth must come out as straight, non-premultiplied 0xAARRGGBB. An interlaced image must
 * decode exactly like its plain twin, and damaged, truncated or oversized input must give no
 * bitmap. HeaderOnly writes a file holding only a valid IHDR chunk, so the size limits are
 * exercised before any image data is read.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/raster/raster_bitmap.h"
#include "tests/editor/raster/png_encode.h"

namespace zalt {
namespace {

using testing::EncodePng;
using testing::PngSpec;

// Each case is one row whose width comes from the spec; expected holds one value per pixel of that
// row.
struct DecodeCase {
    const char* what;
    PngSpec spec;
    std::vector<std::uint32_t> expected;  // one row, 0xAARRGGBB
};

std::vector<DecodeCase> DecodeCases() {
    std::vector<DecodeCase> cases;
    {
        PngSpec s;
        s.width = 3, s.colourType = PNG_COLOR_TYPE_PALETTE;
        s.rgbPalette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
        // The first entry keeps its colour 10, 20, 30 at alpha 0, because the output is straight
        // alpha, not premultiplied.
        s.paletteAlpha = {0, 128};  // third entry has no tRNS value: opaque
        s.rows = {0, 1, 2};
        cases.push_back({"palette with transparency", s, {0x000A141E, 0x8028323C, 0xFF46505A}});
    }
    {
        PngSpec s;
        s.width = 3, s.colourType = PNG_COLOR_TYPE_PALETTE, s.bitDepth = 2;
        s.rgbPalette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
        // The 2-bit indices 00, 01 and 10 are followed by two padding bits.
        s.rows = {0b00011000};  // indices 0, 1, 2 packed
        cases.push_back({"2-bit palette without transparency", s, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}});
    }
    {
        PngSpec s;
        s.width = 3, s.colourType = PNG_COLOR_TYPE_GRAY;
        s.rows = {0, 100, 255};
        cases.push_back({"8-bit grey", s, {0xFF000000, 0xFF646464, 0xFFFFFFFF}});
    }
    {
        PngSpec s;
        s.width = 3, s.colourType = PNG_COLOR_TYPE_GRAY, s.bitDepth = 4;
        // 0x0A holds samples 0 and 10, and 0xF0 holds 15 followed by padding. Scaling to 8 bits
        // multiplies by 17: 10 gives 170 (0xAA) and 15 gives 255.
        s.rows = {0x0A, 0xF0};  // 0, 10, 15 packed into nibbles
        cases.push_back({"4-bit grey expands to 8 bits", s, {0xFF000000, 0xFFAAAAAA, 0xFFFFFFFF}});
    }
    {
        PngSpec s;
        // Only the sample equal to the tRNS grey value becomes transparent; 101 stays opaque.
        s.width = 2, s.colourType = PNG_COLOR_TYPE_GRAY, s.transparentGrey = 100;
        s.rows = {100, 101};
        cases.push_back({"grey with a transparent value", s, {0x00646464, 0xFF656565}});
    }
    {
        PngSpec s;
        s.width = 1, s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.rows = {100, 50};
        cases.push_back({"grey with alpha", s, {0x32646464}});
    }
    {
        PngSpec s;
        s.width = 2, s.colourType = PNG_COLOR_TYPE_RGB;
        s.rows = {1, 2, 3, 250, 251, 252};
        cases.push_back({"RGB without alpha gets alpha 255", s, {0xFF010203, 0xFFFAFBFC}});
    }
    {
        PngSpec s;
        s.width = 1, s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        s.rows = {1, 2, 3, 4};
        cases.push_back({"RGBA", s, {0x04010203}});
    }
    {
        PngSpec s;
        s.width = 1, s.colourType = PNG_COLOR_TYPE_RGB_ALPHA, s.bitDepth = 16;
        // Each 16-bit sample is scaled by 255/65535 rather than cut to its high byte: alpha 0xC000
        // (49152) gives 191 = 0xBF, not 0xC0, while 0x1234 gives 0x12 and 0xABCD gives 0xAB.
        s.rows = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0xC0, 0x00};
        cases.push_back({"16-bit RGBA reduced to 8 bits", s, {0xBF12ABFF}});
    }
    {
        PngSpec s;
        s.width = 1, s.colourType = PNG_COLOR_TYPE_RGB, s.bitDepth = 16;
        s.rows = {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x01};
        cases.push_back({"16-bit RGB", s, {0xFFFF0001}});
    }
    {
        PngSpec s;
        s.width = 1, s.colourType = PNG_COLOR_TYPE_GRAY, s.bitDepth = 16;
        s.rows = {0x80, 0x80};
        cases.push_back({"16-bit grey", s, {0xFF808080}});
    }
    return cases;
}

TEST(DecodePng, ConvertsEveryColourTypeToStraightArgb) {
    for (const DecodeCase& c : DecodeCases()) {
        const std::vector<std::uint8_t> file = EncodePng(c.spec);
        auto bitmap = DecodePng(file.data(), file.size());
        ASSERT_NE(bitmap, nullptr) << c.what;
        ASSERT_EQ(bitmap->Width(), c.spec.width) << c.what;
        ASSERT_EQ(bitmap->Height(), 1) << c.what;
        for (int x = 0; x < c.spec.width; ++x)
            EXPECT_EQ(bitmap->At(x, 0), c.expected[x])
                << c.what << ", pixel " << x << std::hex << " got 0x" << bitmap->At(x, 0);
    }
}

TEST(DecodePng, InterlacedImageMatchesItsPlainTwin) {
    PngSpec s;
    s.width = 11, s.height = 9, s.colourType = PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int ch = 0; ch < 3; ++ch) s.rows.push_back(static_cast<std::uint8_t>(x * 20 + y * 7 + ch * 60));
    const auto plainFile = EncodePng(s);
    s.interlaced = true;
    const auto interlacedFile = EncodePng(s);
    // The two files must differ, or the comparison would not exercise interlaced decoding at all.
    ASSERT_NE(plainFile, interlacedFile);

    auto plain = DecodePng(plainFile.data(), plainFile.size());
    auto interlaced = DecodePng(interlacedFile.data(), interlacedFile.size());
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(interlaced, nullptr);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) ASSERT_EQ(interlaced->At(x, y), plain->At(x, y)) << x << ", " << y;
    // At x = 3, y = 2 the channels are 60 + 14 + ch × 60: 74, 134 and 194.
    EXPECT_EQ(plain->At(3, 2), PackArgb(255, 74, 134, 194));
}

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Signature plus an IHDR chunk with a valid CRC and nothing after it.
std::vector<std::uint8_t> HeaderOnly(std::uint32_t width, std::uint32_t height) {
    // The 8-byte PNG signature.
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
    PutBigEndian32(chunk, width);
    PutBigEndian32(chunk, height);
    // Bit depth 8, RGBA, then compression, filter and interlace methods all 0.
    chunk.insert(chunk.end(), {8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0});
    PutBigEndian32(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    // The CRC covers the chunk type and data but not the length, so the chunk is built apart from
    // its length.
    PutBigEndian32(out, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    return out;
}

TEST(DecodePng, BadInputGivesNoBitmap) {
    PngSpec s;
    s.width = 4, s.height = 4, s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    s.rows.assign(4 * 4 * 4, 0x5A);
    const std::vector<std::uint8_t> good = EncodePng(s);
    ASSERT_NE(DecodePng(good.data(), good.size()), nullptr);

    std::vector<std::uint8_t> badCrc = good;
    // Bytes 0..15 are the signature, the length and "IHDR"; byte 20 is the high byte of the
    // height.
    badCrc[20] ^= 0x01;  // inside IHDR's data: its CRC no longer matches
    std::vector<std::uint8_t> notPng = good;
    notPng[1] = 'J';
    const std::string text = "this is plainly not an image at all";

    struct Case {
        const char* what;
        const void* data;
        std::size_t size;
    };
    const Case cases[] = {
        {"null", nullptr, 0},
        {"empty", good.data(), 0},
        {"7 bytes", good.data(), 7},
        {"signature only", good.data(), 8},
        {"text", text.data(), text.size()},
        {"damaged signature", notPng.data(), notPng.size()},
        {"IHDR CRC mismatch", badCrc.data(), badCrc.size()},
        {"cut inside IHDR", good.data(), 20},
        {"cut halfway", good.data(), good.size() / 2},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodePng(c.data, c.size), nullptr) << c.what;

    // Every cut that loses part of the image data fails; the last 12 bytes
    // are the IEND chunk, which carries nothing the decoder needs.
    for (std::size_t length = 0; length + 12 < good.size(); ++length)
        EXPECT_EQ(DecodePng(good.data(), length), nullptr) << "truncated to " << length << " of " << good.size();

    // Each side of 1 << 30 is far over any limit, and the area overflows 32 bits.
    const auto huge = HeaderOnly(1u << 30, 1u << 30);
    EXPECT_EQ(DecodePng(huge.data(), huge.size()), nullptr) << "absurd dimensions";
    // Each side is allowed, but the area is over the limit, matching the bitmap-creation test.
    const auto wide = HeaderOnly(kMaxBitmapSide, kMaxBitmapSide);
    EXPECT_EQ(DecodePng(wide.data(), wide.size()), nullptr) << "area over the limit";
}

}  // namespace
}  // namespace zalt
