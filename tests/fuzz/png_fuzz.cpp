// Arbitrary bytes through the PNG decoder: a bitmap within the limits, or none.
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
    return 0;
}
