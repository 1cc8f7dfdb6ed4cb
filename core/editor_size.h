#pragma once
#include <algorithm>
#include <cstdint>

namespace zalt {

struct EditorExtent {
    std::int32_t width = 0, height = 0;
    friend bool operator==(const EditorExtent& a, const EditorExtent& b) {
        return a.width == b.width && a.height == b.height;
    }
    friend bool operator!=(const EditorExtent& a, const EditorExtent& b) { return !(a == b); }
};

// The sizes a bitmap editor can take: its layout times a whole-percent scale
// within a range, each side rounded to nearest. Free resizing moves through
// these sizes only, so the aspect stays the layout's (within a pixel of
// rounding) and every size is exactly the picture its scale paints. Widths
// grow by more than a pixel per percent, so each size has one scale and
// snapping a snapped size changes nothing.
//
// Pure arithmetic: any thread, no allocation.
class EditorSizing {
public:
    constexpr EditorSizing(int layoutWidth, int layoutHeight, int minPercent, int maxPercent)
        : layoutWidth_(layoutWidth), layoutHeight_(layoutHeight), minPercent_(minPercent), maxPercent_(maxPercent) {}

    // One side at a scale, as the editor's layout-to-physical rounding has it.
    static constexpr std::int32_t Scaled(std::int64_t layout, int percent) {
        return static_cast<std::int32_t>((layout * percent + 50) / 100);
    }
    constexpr EditorExtent At(int percent) const {
        return {Scaled(layoutWidth_, percent), Scaled(layoutHeight_, percent)};
    }
    constexpr EditorExtent Smallest() const { return At(minPercent_); }
    constexpr EditorExtent Largest() const { return At(maxPercent_); }

    // The scale of the largest size that fits in width × height: a host's
    // window of another aspect gets the biggest editor it can hold whole.
    // Below the smallest size, the smallest; above the largest, the largest.
    constexpr int PercentFitting(std::int64_t width, std::int64_t height) const {
        return static_cast<int>(
            std::clamp(std::min(MostPercent(width, layoutWidth_), MostPercent(height, layoutHeight_)),
                       static_cast<std::int64_t>(minPercent_), static_cast<std::int64_t>(maxPercent_)));
    }
    constexpr EditorExtent Snap(std::int64_t width, std::int64_t height) const {
        return At(PercentFitting(width, height));
    }

private:
    // The largest percent p with Scaled(layout, p) <= side: (layout × p + 50)
    // / 100 <= side holds exactly while layout × p <= 100 × side + 49.
    static constexpr std::int64_t MostPercent(std::int64_t side, std::int64_t layout) {
        if (layout <= 0) return 0;
        const std::int64_t top = std::clamp<std::int64_t>(side, -1, 1 << 24) * 100 + 49;
        return top < 0 ? -1 : top / layout;
    }

    int layoutWidth_, layoutHeight_, minPercent_, maxPercent_;
};

}  // namespace zalt
