#pragma once

namespace zalt {

// Button and modifier state delivered with every pointer event.
struct MouseMods {
    bool left = false;
    bool right = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
};

}  // namespace zalt
