#include "editor/raster/raster_bitmap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zalt {

namespace {

bool SizeAllowed(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
    return static_cast<std::int64_t>(width) * height <= kMaxBitmapPixels;
}

// x / 255 rounded to nearest, exact for 0 <= x <= 255 * 255.
inline std::uint32_t Div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

inline std::uint32_t Channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFFu; }

// Fades from d to s by w (0..255), per channel.
inline std::uint32_t Lerp(std::uint32_t d, std::uint32_t s, std::uint32_t w) { return Div255(d * (255 - w) + s * w); }

std::uint32_t CopyPixel(std::uint32_t d, std::uint32_t s, std::uint32_t w) {
    if (w == 255) return s;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= Lerp(Channel(d, shift), Channel(s, shift), w) << shift;
    return out;
}

// Source-over with straight alpha on both sides. ea is the effective source
// opacity (source alpha x weight) in 0..255.
std::uint32_t OverPixel(std::uint32_t d, std::uint32_t s, std::uint32_t ea) {
    if (ea == 0) return d;
    if (ea == 255) return s | 0xFF000000u;
    const std::uint32_t da = AlphaOf(d);
    if (da == 255) {
        // Opaque destination (the usual case on the editor's surface): the general
        // form below reduces to a rounded division by 255, without a divide.
        std::uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= Div255(Channel(s, shift) * ea + Channel(d, shift) * (255 - ea)) << shift;
        return out;
    }
    // Everything below is scaled by 255 * 255 to stay in integers.
    const std::uint32_t srcWeight = ea * 255;
    const std::uint32_t dstWeight = da * (255 - ea);
    const std::uint32_t total = srcWeight + dstWeight;  // > 0 since ea > 0
    std::uint32_t out = ((total + 127) / 255) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = (Channel(s, shift) * srcWeight + Channel(d, shift) * dstWeight + total / 2) / total;
        out |= c << shift;
    }
    return out;
}

#if defined(__SSE2__)
// Source-over onto opaque destination pixels, four at a time: per channel
// Div255(s·ea + d·(255 − ea)) with ea = Div255(source alpha · w), exactly as
// OverPixel computes it for an opaque destination (every intermediate fits in
// 16 bits). Stops at the first group holding a translucent destination pixel
// and answers how many pixels it did.
std::int64_t OverOpaqueRun(std::uint32_t* d, const std::uint32_t* s, std::int64_t count, std::uint32_t w) {
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    const __m128i c128 = _mm_set1_epi16(128), c255 = _mm_set1_epi16(255);
    const __m128i weight = _mm_set1_epi16(static_cast<short>(w));
    auto div255 = [&](__m128i x) {
        const __m128i t = _mm_add_epi16(x, c128);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    auto blend = [&](__m128i s16, __m128i d16) {
        __m128i a = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i ea = div255(_mm_mullo_epi16(a, weight));
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(s16, ea), _mm_mullo_epi16(d16, _mm_sub_epi16(c255, ea)));
        return div255(sum);
    };
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(dv, alphaMask), alphaMask)) != 0xFFFF) break;
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i lo = blend(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
        const __m128i hi = blend(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(lo, hi), alphaMask));
    }
    return i;
}
#else
std::int64_t OverOpaqueRun(std::uint32_t*, const std::uint32_t*, std::int64_t, std::uint32_t) { return 0; }
#endif

std::uint32_t CoverAlpha(std::uint32_t da, std::uint32_t ea) { return da + Div255(ea * (255 - da)); }

std::uint32_t AddPixel(std::uint32_t d, std::uint32_t s, std::uint32_t ea) {
    if (ea == 0) return d;
    std::uint32_t out = CoverAlpha(AlphaOf(d), ea) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = Channel(d, shift) + Div255(Channel(s, shift) * ea);
        out |= std::min<std::uint32_t>(c, 255) << shift;
    }
    return out;
}

std::uint32_t DodgePixel(std::uint32_t d, std::uint32_t s, std::uint32_t ea) {
    if (ea == 0) return d;
    std::uint32_t out = CoverAlpha(AlphaOf(d), ea) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t dc = Channel(d, shift);
        const std::uint32_t sc = Channel(s, shift);
        std::uint32_t dodged;
        if (dc == 0)
            dodged = 0;
        else if (sc == 255)
            dodged = 255;
        else
            dodged = std::min<std::uint32_t>(255, (dc * 255 + (255 - sc) / 2) / (255 - sc));
        out |= Lerp(dc, dodged, ea) << shift;
    }
    return out;
}

}  // namespace

void RasterBitmap::FreePixels::operator()(std::uint32_t* p) const { std::free(p); }

// calloc's zeroes are all-bits-zero, which is 0u. An empty bitmap still
// gets one pixel's block so Pixels() is never null.
RasterBitmap::RasterBitmap(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::uint32_t*>(
          std::calloc(std::max<std::size_t>(1, static_cast<std::size_t>(width) * height), sizeof(std::uint32_t)))) {}

std::uint32_t RasterBitmap::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return Row(y)[x];
}

void RasterBitmap::Set(int x, int y, std::uint32_t pixel) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Row(y)[x] = pixel;
}

void RasterBitmap::Fill(std::uint32_t pixel) {
    std::fill(pixels_.get(), pixels_.get() + static_cast<std::size_t>(width_) * height_, pixel);
}

std::unique_ptr<SurfaceBitmap> SurfaceBitmap::Create(int width, int height) {
    if (!SizeAllowed(width, height)) return nullptr;
    std::unique_ptr<SurfaceBitmap> bitmap(new SurfaceBitmap(width, height));
    return bitmap->Allocated() ? std::move(bitmap) : nullptr;
}

std::unique_ptr<MemoryBitmap> MemoryBitmap::Create(int width, int height) {
    if (!SizeAllowed(width, height)) return nullptr;
    std::unique_ptr<MemoryBitmap> bitmap(new MemoryBitmap(width, height));
    return bitmap->Allocated() ? std::move(bitmap) : nullptr;
}

void Blit(RasterBitmap& dest, const RasterBitmap& source, int destX, int destY, const RasterRect& sourceRect,
          float weight, BlitMode mode) {
    if (!(weight > 0.0f)) return;  // also rejects NaN
    const std::uint32_t w = weight >= 1.0f ? 255u : static_cast<std::uint32_t>(std::lround(weight * 255.0f));
    if (w == 0) return;

    // 64-bit arithmetic so that extreme coordinates cannot overflow.
    std::int64_t sl = sourceRect.left, st = sourceRect.top;
    std::int64_t sr = sourceRect.right, sb = sourceRect.bottom;
    std::int64_t dx = destX, dy = destY;

    // Clip the source rectangle to the source bitmap, moving the destination along.
    if (sl < 0) {
        dx -= sl;
        sl = 0;
    }
    if (st < 0) {
        dy -= st;
        st = 0;
    }
    sr = std::min<std::int64_t>(sr, source.Width());
    sb = std::min<std::int64_t>(sb, source.Height());
    // Then the destination to the destination bitmap, moving the source along.
    if (dx < 0) {
        sl -= dx;
        dx = 0;
    }
    if (dy < 0) {
        st -= dy;
        dy = 0;
    }
    const std::int64_t cols = std::min(sr - sl, dest.Width() - dx);
    const std::int64_t rows = std::min(sb - st, dest.Height() - dy);
    if (cols <= 0 || rows <= 0) return;

    // A full-weight copy between two bitmaps is the source's pixels as they
    // are: one memcpy a row (the background under the needle, every frame).
    const bool plainCopy = mode == BlitMode::Copy && w == 255 && &dest != &source;
    for (std::int64_t row = 0; row < rows; ++row) {
        const std::uint32_t* s = source.Row(static_cast<int>(st + row)) + sl;
        std::uint32_t* d = dest.Row(static_cast<int>(dy + row)) + dx;
        switch (mode) {
            case BlitMode::Copy:
                if (plainCopy) {
                    std::memcpy(d, s, static_cast<std::size_t>(cols) * sizeof(std::uint32_t));
                    break;
                }
                for (std::int64_t i = 0; i < cols; ++i) d[i] = CopyPixel(d[i], s[i], w);
                break;
            case BlitMode::Add:
                for (std::int64_t i = 0; i < cols; ++i) d[i] = AddPixel(d[i], s[i], Div255(AlphaOf(s[i]) * w));
                break;
            case BlitMode::Dodge:
                for (std::int64_t i = 0; i < cols; ++i) d[i] = DodgePixel(d[i], s[i], Div255(AlphaOf(s[i]) * w));
                break;
            case BlitMode::Alpha:
            default: {
                std::int64_t i = OverOpaqueRun(d, s, cols, w);
                for (; i < cols; ++i) d[i] = OverPixel(d[i], s[i], Div255(AlphaOf(s[i]) * w));
                break;
            }
        }
    }
}

}  // namespace zalt
