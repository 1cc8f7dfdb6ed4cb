#pragma once
#include <cstdint>

namespace zalt {

enum BlendMethod : std::int32_t {
    BlendAlpha = 0,  // source-over on straight alpha
    BlendCopy = 1,   // source replaces the surface pixel
    BlendAdd = 2,
    BlendDodge = 3,
};

// How a control's bitmap is combined with the surface. Unknown method codes
// are drawn as BlendAlpha.
struct BlendSpec {
    std::int32_t method = BlendAlpha;
    float weight = 1.0f;
};

}  // namespace zalt
