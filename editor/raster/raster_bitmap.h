// Raster kit of the editor: 32-bit bitmaps with straight alpha, blitting
// with a blend mode and a weight, and PNG decoding from memory.
//
// Pixel format (every bitmap, surface and decoded image alike):
//   one uint32_t per pixel, value 0xAARRGGBB, alpha straight (colour is not
//   premultiplied). On little-endian machines the bytes in memory are
//   B, G, R, A, which is what a 32-bit top-down GDI DIB section and an X11
//   32-bit ZPixmap expect, so the window host can copy rows unchanged.
//   Rows are stored top to bottom with no padding (stride = width pixels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zalt {

// Channel helpers for the 0xAARRGGBB pixel value.
constexpr std::uint32_t PackArgb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr std::uint32_t AlphaOf(std::uint32_t p) { return p >> 24; }
constexpr std::uint32_t RedOf(std::uint32_t p) { return (p >> 16) & 0xFFu; }
constexpr std::uint32_t GreenOf(std::uint32_t p) { return (p >> 8) & 0xFFu; }
constexpr std::uint32_t BlueOf(std::uint32_t p) { return p & 0xFFu; }

// Largest bitmap the kit will allocate. The editor's biggest strip is
// 100 x 12800, and 300 x 38400 resampled for a screen at 3x; anything near
// these limits is a corrupt or hostile image.
constexpr int kMaxBitmapSide = 65536;
constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 25;  // 128 MiB of pixels

class RasterBitmap {
public:
    virtual ~RasterBitmap() = default;
    RasterBitmap(const RasterBitmap&) = delete;
    RasterBitmap& operator=(const RasterBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Row-major, top row first, Width() pixels per row.
    std::uint32_t* Pixels() { return pixels_.get(); }
    const std::uint32_t* Pixels() const { return pixels_.get(); }
    std::uint32_t* Row(int y) { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
    std::size_t StrideBytes() const { return static_cast<std::size_t>(width_) * 4; }

    // Bounds-checked access; outside the bitmap At answers 0 and Set ignores.
    std::uint32_t At(int x, int y) const;
    void Set(int x, int y, std::uint32_t pixel);
    void Fill(std::uint32_t pixel);

protected:
    // Callers guarantee 0 <= width, height within the limits above, and
    // check Allocated() afterwards.
    RasterBitmap(int width, int height);
    bool Allocated() const { return pixels_ != nullptr; }

private:
    struct FreePixels {
        void operator()(std::uint32_t* p) const;
    };
    int width_;
    int height_;
    // From calloc: a large bitmap filled frame by frame costs memory only
    // for the pages its frames land on.
    std::unique_ptr<std::uint32_t[], FreePixels> pixels_;
};

// The editor's off-screen back buffer, the bitmap the window host copies to
// the screen. Starts fully transparent black.
class SurfaceBitmap final : public RasterBitmap {
public:
    // None when a side is negative or the size exceeds the limits.
    static std::unique_ptr<SurfaceBitmap> Create(int width, int height);

private:
    using RasterBitmap::RasterBitmap;
};

// A decoded image (or any bitmap built in memory). Starts fully transparent.
class MemoryBitmap final : public RasterBitmap {
public:
    static std::unique_ptr<MemoryBitmap> Create(int width, int height);

private:
    using RasterBitmap::RasterBitmap;
};

enum class BlitMode {
    Copy,   // source replaces destination, source alpha included; weight fades
            // all four channels between destination and source
    Alpha,  // source-over on straight alpha, opacity = source alpha x weight
    Add,    // colour += source colour x opacity, saturating at 255
    Dodge,  // colour dodge (dst / (1 - src)), mixed in with the opacity
};

// Source rectangle, half open: left <= x < right, top <= y < bottom.
struct RasterRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Copies the part of `source` inside `sourceRect` to (destX, destY) of
// `dest` with `mode`. Clipped to both bitmaps, so any coordinates are safe.
// Weight is clamped to 0..1; a weight of 0 (or NaN) does nothing. For Add and
// Dodge the destination alpha grows as in source-over. Blitting a bitmap onto
// itself is undefined unless the rectangles do not overlap.
void Blit(RasterBitmap& dest, const RasterBitmap& source, int destX, int destY, const RasterRect& sourceRect,
          float weight, BlitMode mode);

// Decodes a PNG image held in memory into a new MemoryBitmap of the image's
// size. Palette images take their tRNS transparency as alpha, grey becomes
// colour, 16-bit samples are reduced to 8 bits and images without alpha get
// alpha 255. None for anything that is not a complete, valid PNG, or whose
// size exceeds the limits above. Never throws.
std::unique_ptr<MemoryBitmap> DecodePng(const void* bytes, std::size_t length);

// Width and height from a PNG's header alone (signature and IHDR), without
// decoding anything: what laying out an editor needs. False for data that
// does not start like a PNG or whose size exceeds the limits above.
bool ReadPngSize(const void* bytes, std::size_t length, int& width, int& height);

// A PNG whose frames were compressed one by one, as the artwork generator
// writes its strips: a private "frIX" chunk holds the frame count and where
// each frame starts in the zlib stream of the image's single IDAT chunk.
// Points into the PNG bytes, which must outlive it.
struct PngFrameIndex {
    int width = 0;
    int height = 0;
    int frameCount = 0;
    const unsigned char* stream = nullptr;  // the IDAT chunk's data
    std::size_t streamSize = 0;
    std::vector<std::uint32_t> offsets;  // one per frame, into stream
};

// Reads the index of an 8-bit RGBA, non-interlaced PNG that has one. False
// for anything else (an ordinary PNG included); decode those whole.
bool ReadPngFrameIndex(const void* bytes, std::size_t length, PngFrameIndex& index);

// Inflates one frame (0-based) into its rows of `dest`, which has the
// image's size; the other rows are left alone. The pixels are those
// DecodePng gives for the same rows. False when the frame's data is damaged
// (its rows may then hold anything).
bool DecodePngFrame(const PngFrameIndex& index, int frame, RasterBitmap& dest);

// Resizes every one of `frameCount` equal frames stacked top to bottom in
// `source` by `ratio` on its own (so no frame bleeds into its neighbour), and
// stacks the results in the same order. Each output frame is
// ceil(frame size × ratio) pixels each way. The filter is a Catmull-Rom
// cubic, widened by 1 / ratio when shrinking so every source pixel counts,
// applied to premultiplied colour so transparent pixels lend no colour to
// the edges. None when the frames or the result are empty or too large.
std::unique_ptr<MemoryBitmap> ResampleFrames(const RasterBitmap& source, int frameCount, double ratio);

// The same for one frame (0-based) at a time: ResampledSize gives the size
// of the whole result (false where ResampleFrames gives none), and
// ResampleFrameInto fills that frame's rows of `out`, a bitmap of that size,
// reading only the frame's own rows of `source`.
bool ResampledSize(const RasterBitmap& source, int frameCount, double ratio, int& width, int& height);
bool ResampleFrameInto(const RasterBitmap& source, int frameCount, double ratio, int frame, RasterBitmap& out);

}  // namespace zalt
