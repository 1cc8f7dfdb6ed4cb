#include "core/identity.h"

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

}  // namespace zalt
