// How the X11 window host reads the desktop's scale when no host gives one:
// the resource database's Xft.dpi (96 dpi is 1x), else GDK_SCALE.
#include <gtest/gtest.h>

#include "editor/x11_graphics.h"

namespace zalt {
namespace {

TEST(X11DesktopScale, XftDpiThenGdkScale) {
    struct Case {
        const char* resources;
        const char* gdkScale;
        double scale;  // 0: the desktop says nothing usable
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", nullptr, 2.0},
        {"Xft.dpi:\t144", nullptr, 1.5},  // last line without a newline
        {"Xft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n", nullptr, 1.25},
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", nullptr, 2.0},  // a later line wins, as in the database
        {"Xft.dpi:\t192\n", "3", 2.0},                    // Xft.dpi before GDK_SCALE
        {"Xft.dpi:\t96\n", "2", 1.0},
        {"Xft.dpix:\t192\n*Xft.dpi:\t192\nXft.dpi:\n", "2", 2.0},  // not exactly Xft.dpi: GDK_SCALE
        {"Xft.dpi:\t0\nXft.dpi:\t-96\nXft.dpi:\tnan\n", nullptr, 0.0},
        {nullptr, "2", 2.0},
        {"", "1.5", 1.5},
        {nullptr, "", 0.0},
        {nullptr, "two", 0.0},
        {nullptr, "-2", 0.0},
        {nullptr, nullptr, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.resources ? c.resources : "(no database)")
                                          << " GDK_SCALE=" << (c.gdkScale ? c.gdkScale : "(unset)"));
        EXPECT_DOUBLE_EQ(X11Graphics::ScaleFromDesktop(c.resources, c.gdkScale), c.scale);
    }
}

}  // namespace
}  // namespace zalt
