// The size rule every format's resizing goes through, over every request a
// host could make up to past the largest size.
#include "core/editor_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace zalt {
namespace {

constexpr EditorSizing kSizing(304, 416, 100, 300);

// Each snapped size is the size of its own scale, fits in the request when
// the request holds the smallest, is the largest that does, keeps the
// layout's aspect within the rounding of each side, and snaps to itself.
TEST(EditorSizing, SnapsToTheLargestSizeThatFitsAndStaysThere) {
    for (int width = 0; width <= 1000; width += 7) {
        for (int height = 0; height <= 1300; height += 11) {
            const EditorExtent s = kSizing.Snap(width, height);
            const int percent = kSizing.PercentFitting(width, height);
            ASSERT_EQ(s, kSizing.At(percent)) << width << " x " << height;
            ASSERT_EQ(kSizing.Snap(s.width, s.height), s) << width << " x " << height;
            ASSERT_LE(std::abs(s.width * 416 - s.height * 304), 416) << width << " x " << height;
            if (width >= 304 && height >= 416) {
                ASSERT_TRUE(s.width <= width && s.height <= height) << width << " x " << height;
                if (percent < 300) {
                    const EditorExtent next = kSizing.At(percent + 1);
                    ASSERT_TRUE(next.width > width || next.height > height) << width << " x " << height;
                }
            }
        }
    }
}

TEST(EditorSizing, LimitsAndWildRequests) {
    EXPECT_EQ(kSizing.Smallest(), (EditorExtent{304, 416}));
    EXPECT_EQ(kSizing.Largest(), (EditorExtent{912, 1248}));
    EXPECT_EQ(kSizing.At(150), (EditorExtent{456, 624}));
    EXPECT_EQ(kSizing.Snap(-5, -5), kSizing.Smallest());
    EXPECT_EQ(kSizing.Snap(INT64_MAX, INT64_MAX), kSizing.Largest());
    EXPECT_EQ(kSizing.Snap(INT64_MIN, 2000), kSizing.Smallest());
}

}  // namespace
}  // namespace zalt
