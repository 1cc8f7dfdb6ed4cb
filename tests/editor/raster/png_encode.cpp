/*
 * Builds a PNG in memory from a PngSpec using libpng's writer. A custom write function appends
 * every encoded chunk to a byte vector, and the spec's packed rows are split into one pointer per
 * row. The header, the optional palette and transparency chunks, the pixel data and the end chunk
 * are then written in that order. Any libpng error jumps back to the setjmp point, which frees the
 * writer and throws.
 */
#include "tests/editor/raster/png_encode.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

namespace zalt::testing {

namespace {

// libpng's write callback. The io pointer set by png_set_write_fn is the output vector, so each
// block of encoded bytes is appended to it in the order libpng produces it.
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes to memory, so a flush has nothing to do.
void Flush(png_structp) {}

}  // namespace

std::vector<std::uint8_t> EncodePng(const PngSpec& spec) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Every row is taken to have the same length, the total divided by the height; for example, 8
    // bytes over 2 rows gives 4 bytes a row.
    const std::size_t rowBytes = spec.rows.size() / static_cast<std::size_t>(spec.height);
    std::vector<png_bytep> rowPointers(spec.height);
    // The const is cast away because the libpng API takes non-const row pointers.
    for (int y = 0; y < spec.height; ++y) rowPointers[y] = const_cast<png_bytep>(spec.rows.data() + y * rowBytes);

    // setjmp returns nonzero when libpng reports an error and jumps back here; the write structs
    // are destroyed before throwing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("test PNG could not be encoded");
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Groups the flat bytes three at a time into palette entries; one or two trailing bytes that
    // do not make a full entry are dropped.
    for (std::size_t i = 0; i + 2 < spec.rgbPalette.size(); i += 3)
        palette.push_back({spec.rgbPalette[i], spec.rgbPalette[i + 1], spec.rgbPalette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!spec.paletteAlpha.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()), nullptr);
    // A negative value means no transparent grey; zero and above writes a grey tRNS key.
    if (spec.transparentGrey >= 0) {
        png_color_16 grey{};
        grey.gray = static_cast<png_uint_16>(spec.transparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace zalt::testing
