// PNG decoding through libpng's classic interface. libpng reports errors by
// longjmp; each setjmp lives in a small function whose locals are all
// trivial, so no C++ destructor is ever skipped, and everything that owns
// memory is created outside those functions.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "editor/raster/raster_bitmap.h"

namespace zalt {

namespace {

struct MemoryReader {
    const png_byte* data;
    std::size_t size;
    std::size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader == nullptr || count > reader->size - reader->position) {
        png_error(png, "read past the end of the data");
        return;
    }
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

void ErrorHandler(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarningHandler(png_structp, png_const_charp) {}  // the editor logs nothing

bool HostIsLittleEndian() {
    const std::uint32_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Reads the header and sets up the conversions to 8-bit 0xAARRGGBB.
bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
    if (setjmp(png_jmpbuf(png))) return false;

    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, kMaxBitmapSide, kMaxBitmapSide);
    png_read_info(png, info);

    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, width, height, &bitDepth, &colourType, &interlace, nullptr, nullptr);

    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);

    // Memory order B,G,R,A on little-endian hosts, A,R,G,B on big-endian
    // ones: either way one native uint32_t reads 0xAARRGGBB.
    if (HostIsLittleEndian()) {
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    return png_get_rowbytes(png, info) == static_cast<png_size_t>(*width) * 4 && png_get_bit_depth(png, info) == 8 &&
           png_get_channels(png, info) == 4;
}

bool ReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

std::unique_ptr<MemoryBitmap> DecodePng(const void* bytes, std::size_t length) {
    if (bytes == nullptr || length < 8) return nullptr;
    const auto* data = static_cast<const png_byte*>(bytes);
    if (png_sig_cmp(data, 0, 8) != 0) return nullptr;

    ReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorHandler, WarningHandler);
    if (structs.png == nullptr) return nullptr;
    structs.info = png_create_info_struct(structs.png);
    if (structs.info == nullptr) return nullptr;
    // Bounds what a single ancillary chunk (text, ICC profile) may allocate.
    png_set_chunk_malloc_max(structs.png, 8u << 20);

    MemoryReader reader{data, length, 8};
    png_set_read_fn(structs.png, &reader, ReadFromMemory);

    png_uint_32 width = 0, height = 0;
    if (!ReadHeader(structs.png, structs.info, &width, &height)) return nullptr;
    if (width == 0 || height == 0 || width > static_cast<png_uint_32>(kMaxBitmapSide) ||
        height > static_cast<png_uint_32>(kMaxBitmapSide))
        return nullptr;

    std::unique_ptr<MemoryBitmap> bitmap = MemoryBitmap::Create(static_cast<int>(width), static_cast<int>(height));
    if (!bitmap) return nullptr;
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(bitmap->Row(static_cast<int>(y)));

    if (!ReadRows(structs.png, rows.data())) return nullptr;
    return bitmap;
}

bool ReadPngSize(const void* bytes, std::size_t length, int& width, int& height) {
    // Signature (8), IHDR length and type (8), then width and height, big-endian.
    static const unsigned char kIhdr[4] = {'I', 'H', 'D', 'R'};
    if (bytes == nullptr || length < 24) return false;
    const auto* data = static_cast<const unsigned char*>(bytes);
    if (png_sig_cmp(data, 0, 8) != 0 || std::memcmp(data + 12, kIhdr, 4) != 0) return false;
    auto be32 = [](const unsigned char* p) {
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    };
    const std::uint32_t w = be32(data + 16), h = be32(data + 20);
    if (w == 0 || h == 0 || w > static_cast<std::uint32_t>(kMaxBitmapSide) ||
        h > static_cast<std::uint32_t>(kMaxBitmapSide))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace zalt
