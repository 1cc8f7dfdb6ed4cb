// Arbitrary bytes through the PNG decoder: a bitmap within the limits, or
// none; and through the frame-by-frame decoder, every frame of an index that
// reads, without touching anything outside the bitmap.
#include "editor/raster/raster_bitmap.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bitmap = zalt::DecodePng(data, size);
    if (bitmap) {
        zalt::fuzz::Require(bitmap->Width() > 0 && bitmap->Height() > 0);
        zalt::fuzz::Require(static_cast<long long>(bitmap->Width()) * bitmap->Height() <= zalt::kMaxBitmapPixels);
        // Touch every pixel so a short buffer shows.
        std::uint32_t sum = 0;
        for (int y = 0; y < bitmap->Height(); ++y)
            for (int x = 0; x < bitmap->Width(); ++x) sum += bitmap->Row(y)[x];
        (void)sum;
    }
    zalt::PngFrameIndex index;
    if (zalt::ReadPngFrameIndex(data, size, index) && static_cast<long long>(index.width) * index.height <= (1 << 22)) {
        zalt::fuzz::Require(index.frameCount > 0 && index.height % index.frameCount == 0);
        if (auto frames = zalt::MemoryBitmap::Create(index.width, index.height))
            for (int f = 0; f < index.frameCount; ++f) (void)zalt::DecodePngFrame(index, f, *frames);
    }
    return 0;
}
