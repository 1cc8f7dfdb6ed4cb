// The wrapper takes the host's block length from the options feature when
// the host names a usable one, and falls back to its own otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "effect/zalt.h"
#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/lv2_plugin.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"

namespace {

using namespace zalt;

// A fixed URID map with Int as 1, maxBlockLength as 2, nominalBlockLength as 3, Float as 4 and
// every other URI as 9. The option table below writes these numbers as keys and types directly, so
// both must change together.
LV2_URID Map(LV2_URID_Map_Handle, const char* uri) {
    const std::string_view u = uri;
    if (u == LV2_ATOM__Int) return 1;
    if (u == LV2_BUF_SIZE__maxBlockLength) return 2;
    if (u == LV2_BUF_SIZE__nominalBlockLength) return 3;
    if (u == LV2_ATOM__Float) return 4;
    return 9;
}

// The first hook builds a fresh Zalt for each instance; the second returns 0.0 whatever plug-in it
// is given.
const lv2::EffectHooks kHooks{[]() -> std::unique_ptr<PluginBase> { return std::make_unique<Zalt>(); },
                              [](PluginBase&) { return 0.0; }};

TEST(Lv2BlockLength, FollowsTheHostsOptionsWhenUsable) {
    struct Case {
        const char* name;
        std::int32_t max, nominal;
        LV2_URID type;
        bool withMap;
        std::int32_t expected;
    };
    // Each case gives a maximum, a nominal, the type URID of the maximum and whether a map is
    // offered. For example, 1 << 21 is 2097152 frames and falls back to the default. A Float-typed
    // maximum with a nominal of 0 also falls back, so neither option is usable there.
    const Case cases[] = {
        {"maximum", 64, 0, 1, true, 64},
        {"nominal when no maximum", 0, 256, 1, true, 256},
        {"maximum beyond any set-up", 1 << 21, 0, 1, true, lv2::Lv2Plugin::kDefaultBlock},
        {"negative", -5, -5, 1, true, lv2::Lv2Plugin::kDefaultBlock},
        {"not an integer", 64, 0, 4, true, lv2::Lv2Plugin::kDefaultBlock},
        {"options without a map", 64, 0, 1, false, lv2::Lv2Plugin::kDefaultBlock},
    };
    for (const Case& c : cases) {
        LV2_URID_Map map{nullptr, Map};
        // The maximum is keyed 2 and carries the case's type; the nominal is keyed 3 and is always
        // typed Int (1). The all-zero entry ends the list. The values point into c, which outlives
        // Create.
        const LV2_Options_Option options[] = {{LV2_OPTIONS_INSTANCE, 0, 2, sizeof c.max, c.type, &c.max},
                                              {LV2_OPTIONS_INSTANCE, 0, 3, sizeof c.nominal, 1, &c.nominal},
                                              {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        const LV2_Feature mapFeature{LV2_URID__map, &map};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
        // The list ends at the first null, so without a map the options are the only feature the
        // wrapper sees.
        const LV2_Feature* features[] = {&optionsFeature, c.withMap ? &mapFeature : nullptr, nullptr};
        std::unique_ptr<lv2::Lv2Plugin> p(lv2::Lv2Plugin::Create(lv2::kVariants[0], 48000.0, features, kHooks));
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->BlockLength(), c.expected) << c.name;
    }
    // A null feature list on the mono variant must also give the default block length.
    std::unique_ptr<lv2::Lv2Plugin> none(lv2::Lv2Plugin::Create(lv2::kVariants[1], 48000.0, nullptr, kHooks));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->BlockLength(), lv2::Lv2Plugin::kDefaultBlock);
}

}  // namespace
