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

std::uint32_t Pack(float a, float r, float g, float b) {
    a = std::min(255.0f, std::max(0.0f, a));
    if (a < 0.5f) return 0;
    auto channel = [a](float c) {
        c = std::min(a, std::max(0.0f, c)) * 255.0f / a;
        return static_cast<std::uint32_t>(std::lround(c));
    };
    return PackArgb(static_cast<std::uint32_t>(std::lround(a)), channel(r), channel(g), channel(b));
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

// One frame in premultiplied floats: source, then the horizontal pass
// (ow × fh), then the vertical pass straight into pixels.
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
    std::vector<float> pre(static_cast<std::size_t>(fw) * fh * 4);
    std::vector<float> mid(static_cast<std::size_t>(ow) * fh * 4);
    std::vector<float> acc(static_cast<std::size_t>(ow) * 4);
    const int f = frame;
    for (int y = 0; y < fh; ++y) {
        const std::uint32_t* row = source.Row(f * fh + y);
        float* p = &pre[static_cast<std::size_t>(y) * fw * 4];
        for (int x = 0; x < fw; ++x) {
            const float a = static_cast<float>(AlphaOf(row[x]));
            p[4 * x] = a;
            p[4 * x + 1] = static_cast<float>(RedOf(row[x])) * a / 255.0f;
            p[4 * x + 2] = static_cast<float>(GreenOf(row[x])) * a / 255.0f;
            p[4 * x + 3] = static_cast<float>(BlueOf(row[x])) * a / 255.0f;
        }
    }
    for (int y = 0; y < fh; ++y) {
        const float* src = &pre[static_cast<std::size_t>(y) * fw * 4];
        float* dst = &mid[static_cast<std::size_t>(y) * ow * 4];
        for (int o = 0; o < ow; ++o) {
            float sum[4] = {0, 0, 0, 0};
            const float* w = &across.weights[static_cast<std::size_t>(across.offset[o])];
            for (int k = 0; k < across.count[o]; ++k) {
                const float* s = src + 4 * ClampIndex(across.first[o] + k, fw);
                for (int c = 0; c < 4; ++c) sum[c] += w[k] * s[c];
            }
            for (int c = 0; c < 4; ++c) dst[4 * o + c] = sum[c];
        }
    }
    for (int o = 0; o < oh; ++o) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* w = &down.weights[static_cast<std::size_t>(down.offset[o])];
        for (int k = 0; k < down.count[o]; ++k) {
            const float* s = &mid[static_cast<std::size_t>(ClampIndex(down.first[o] + k, fh)) * ow * 4];
            for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += w[k] * s[i];
        }
        std::uint32_t* row = out.Row(f * oh + o);
        for (int x = 0; x < ow; ++x) row[x] = Pack(acc[4 * x], acc[4 * x + 1], acc[4 * x + 2], acc[4 * x + 3]);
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
