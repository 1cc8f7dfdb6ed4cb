#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/raster/raster_bitmap.h"

namespace zalt {

namespace {

// Catmull-Rom: interpolates (k(0) = 1, k(±1) = 0) and stays sharp, with a
// small overshoot that the packing step clamps away.
double CatmullRom(double x) {
    x = std::fabs(x);
    if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
    if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
    return 0.0;
}

// The source positions and weights that make each output position along one
// axis. The same for every frame, so computed once.
struct AxisTaps {
    std::vector<int> first;  // first source index per output index
    std::vector<int> count;
    std::vector<int> offset;  // into weights
    std::vector<float> weights;
};

AxisTaps MakeTaps(int outputLength, double ratio) {
    AxisTaps taps;
    const double stretch = ratio < 1.0 ? 1.0 / ratio : 1.0;
    const double support = 2.0 * stretch;
    for (int o = 0; o < outputLength; ++o) {
        const double centre = (o + 0.5) / ratio - 0.5;
        const int lo = static_cast<int>(std::floor(centre - support)) + 1;
        const int hi = static_cast<int>(std::floor(centre + support));
        taps.first.push_back(lo);
        taps.count.push_back(hi - lo + 1);
        taps.offset.push_back(static_cast<int>(taps.weights.size()));
        double sum = 0.0;
        const std::size_t start = taps.weights.size();
        for (int i = lo; i <= hi; ++i) {
            const double w = CatmullRom((i - centre) / stretch);
            taps.weights.push_back(static_cast<float>(w));
            sum += w;
        }
        if (sum != 0.0)
            for (std::size_t k = start; k < taps.weights.size(); ++k)
                taps.weights[k] = static_cast<float>(taps.weights[k] / sum);
    }
    return taps;
}

int ClampIndex(int i, int length) { return i < 0 ? 0 : (i >= length ? length - 1 : i); }

int OutputLength(int length, double ratio) {
    // The small allowance keeps 100 × 1.25 at 125 despite rounding.
    return std::max(1, static_cast<int>(std::ceil(length * ratio - 1e-6)));
}

// Non-negative value to the nearest integer (halves up); no library call.
inline std::uint32_t RoundNonNegative(float v) { return static_cast<std::uint32_t>(v + 0.5f); }

std::uint32_t Pack(float a, float r, float g, float b) {
    a = std::min(255.0f, std::max(0.0f, a));
    if (a < 0.5f) return 0;
    const float unpremultiply = 255.0f / a;
    auto channel = [a, unpremultiply](float c) {
        return RoundNonNegative(std::min(a, std::max(0.0f, c)) * unpremultiply);
    };
    return PackArgb(RoundNonNegative(a), channel(r), channel(g), channel(b));
}

}  // namespace

bool ResampledSize(const RasterBitmap& source, int frameCount, double ratio, int& width, int& height) {
    if (frameCount < 1 || !(ratio > 0.0) || !std::isfinite(ratio)) return false;
    const int fw = source.Width();
    const int fh = source.Height() / frameCount;
    if (fw <= 0 || fh <= 0) return false;
    const int ow = OutputLength(fw, ratio);
    const int oh = OutputLength(fh, ratio);
    if (ow > kMaxBitmapSide || static_cast<std::int64_t>(oh) * frameCount > kMaxBitmapSide) return false;
    width = ow;
    height = oh * frameCount;
    return true;
}

// One output row at a time, in premultiplied floats: the vertical taps
// gather the frame's source rows into one row (fw wide), then the
// horizontal taps make the output row from it and it is packed. Two rows of
// scratch, however large the frame: large scratch buffers cost a page fault
// per 4 kB on first touch, more than the arithmetic.
bool ResampleFrameInto(const RasterBitmap& source, int frameCount, double ratio, int frame, RasterBitmap& out) {
    int width = 0, height = 0;
    if (!ResampledSize(source, frameCount, ratio, width, height) || out.Width() != width || out.Height() != height ||
        frame < 0 || frame >= frameCount)
        return false;
    const int fw = source.Width();
    const int fh = source.Height() / frameCount;
    const int ow = width;
    const int oh = height / frameCount;
    const AxisTaps across = MakeTaps(ow, ratio);
    const AxisTaps down = MakeTaps(oh, ratio);
    std::vector<float> gathered(static_cast<std::size_t>(fw) * 4);
    for (int o = 0; o < oh; ++o) {
        std::fill(gathered.begin(), gathered.end(), 0.0f);
        const float* w = &down.weights[static_cast<std::size_t>(down.offset[o])];
        for (int k = 0; k < down.count[o]; ++k) {
            const std::uint32_t* row = source.Row(frame * fh + ClampIndex(down.first[o] + k, fh));
            const float weight = w[k];
            float* g = gathered.data();
            for (int x = 0; x < fw; ++x, g += 4) {
                const float a = static_cast<float>(AlphaOf(row[x]));
                const float premultiply = a * (1.0f / 255.0f);
                g[0] += weight * a;
                g[1] += weight * (static_cast<float>(RedOf(row[x])) * premultiply);
                g[2] += weight * (static_cast<float>(GreenOf(row[x])) * premultiply);
                g[3] += weight * (static_cast<float>(BlueOf(row[x])) * premultiply);
            }
        }
        std::uint32_t* outRow = out.Row(frame * oh + o);
        for (int x = 0; x < ow; ++x) {
            float sum[4] = {0, 0, 0, 0};
            const float* wx = &across.weights[static_cast<std::size_t>(across.offset[x])];
            for (int k = 0; k < across.count[x]; ++k) {
                const float* g = &gathered[4 * static_cast<std::size_t>(ClampIndex(across.first[x] + k, fw))];
                for (int c = 0; c < 4; ++c) sum[c] += wx[k] * g[c];
            }
            outRow[x] = Pack(sum[0], sum[1], sum[2], sum[3]);
        }
    }
    return true;
}

std::unique_ptr<MemoryBitmap> ResampleFrames(const RasterBitmap& source, int frameCount, double ratio) {
    int width = 0, height = 0;
    if (!ResampledSize(source, frameCount, ratio, width, height)) return nullptr;
    std::unique_ptr<MemoryBitmap> out = MemoryBitmap::Create(width, height);
    if (!out) return nullptr;
    for (int f = 0; f < frameCount; ++f)
        if (!ResampleFrameInto(source, frameCount, ratio, f, *out)) return nullptr;
    return out;
}

}  // namespace zalt
