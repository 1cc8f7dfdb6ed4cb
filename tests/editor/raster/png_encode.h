// Test helper: builds PNG files in memory with libpng's writer, so the
// decoder is checked against images the reference encoder produced.
#pragma once

#include <cstdint>
#include <vector>

namespace zalt::testing {

struct PngSpec {
    int width = 1;
    int height = 1;
    int colourType = 0;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> rgbPalette;    // 3 bytes per entry
    std::vector<std::uint8_t> paletteAlpha;  // tRNS for palette images
    int transparentGrey = -1;                // tRNS for grey images
    // Packed rows exactly as PNG stores them (big-endian 16-bit samples).
    std::vector<std::uint8_t> rows;
};

std::vector<std::uint8_t> EncodePng(const PngSpec& spec);

}  // namespace zalt::testing
