/*
 * Builds the product record that every format shares, with its version parts required from the
 * build by the preprocessor check, and assembles a plug-in's reverse-domain id and display name
 * into fixed arrays without allocating.
 */
#include "core/identity.h"

#include <cctype>
#include <cstddef>
#include <cstdio>

#if !defined(ZALT_VERSION) || !defined(ZALT_VERSION_MAJOR) || !defined(ZALT_VERSION_MINOR) || \
    !defined(ZALT_VERSION_PATCH)
#error "the build defines ZALT_VERSION and its parts for this file (core/CMakeLists.txt)"
#endif

namespace zalt {

const ProductIdentity& Product() {
    static constexpr ProductIdentity kProduct = {
        "Zalt",
        "Mardlow",
        "Saturation and distortion",
        ZALT_VERSION,
        ZALT_VERSION_MAJOR,
        ZALT_VERSION_MINOR,
        ZALT_VERSION_PATCH,
    };
    return kProduct;
}

PluginIdTexts::PluginIdTexts(const char* maker, const char* effect, const char* idSuffix, const char* nameSuffix) {
    std::size_t n = 0;
    auto word = [&](const char* text) {
        // Keeps only letters and digits, lower-cased, so a maker "Mard Low!" becomes "mardlow"; it
        // stops two bytes short of the end, which leaves room for the following '.' and the final
        // zero.
        for (; *text && n + 2 < sizeof id; ++text) {
            const auto c = static_cast<unsigned char>(*text);
            if (std::isalnum(c)) id[n++] = static_cast<char>(std::tolower(c));
        }
    };
    word("com");
    id[n++] = '.';
    word(maker);
    id[n++] = '.';
    word(effect);
    if (*idSuffix) {
        id[n++] = '.';
        word(idSuffix);
    }
    // snprintf cuts an over-long name to fit and always ends it with a zero.
    std::snprintf(name, sizeof name, "%s%s", effect, nameSuffix);
}

}  // namespace zalt
