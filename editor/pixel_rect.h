#pragma once
#include <algorithm>
#include <cstdint>

namespace zalt {

// Integer rectangle in editor pixels, origin top-left. The all-zero
// rectangle is the one empty rectangle: a zero-width rectangle anywhere else
// still counts as a rectangle, which is what the dirty-union and clip rules
// of the paint pass rely on.
struct PixelRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;

    constexpr PixelRect() = default;
    constexpr PixelRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
        : left(l), top(t), right(r), bottom(b) {}

    constexpr bool IsEmpty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr std::int32_t Width() const { return right - left; }
    constexpr std::int32_t Height() const { return bottom - top; }

    constexpr bool Contains(int x, int y) const {
        return !IsEmpty() && left <= x && x < right && top <= y && y < bottom;
    }

    // Inclusive on this rectangle's right and bottom edges: a rectangle that
    // ends where another begins overlaps it, so neighbours repaint together.
    constexpr bool Overlaps(const PixelRect& b) const {
        return !IsEmpty() && !b.IsEmpty() && right >= b.left && left < b.right && bottom >= b.top && top < b.bottom;
    }

    // Accumulating union; an empty side contributes nothing.
    void UnionWith(const PixelRect& b) {
        if (b.IsEmpty()) return;
        if (IsEmpty()) {
            *this = b;
            return;
        }
        left = std::min(left, b.left);
        top = std::min(top, b.top);
        right = std::max(right, b.right);
        bottom = std::max(bottom, b.bottom);
    }

    // The part of this rectangle inside b; empty when they do not overlap.
    constexpr PixelRect ClippedTo(const PixelRect& b) const {
        if (!Overlaps(b)) return PixelRect{};
        return PixelRect{std::max(left, b.left), std::max(top, b.top), std::min(right, b.right),
                         std::min(bottom, b.bottom)};
    }

    constexpr PixelRect Offset(std::int32_t dx, std::int32_t dy) const {
        return PixelRect{left + dx, top + dy, right + dx, bottom + dy};
    }

    friend constexpr bool operator==(const PixelRect& a, const PixelRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    friend constexpr bool operator!=(const PixelRect& a, const PixelRect& b) { return !(a == b); }
};

}  // namespace zalt
