#pragma once
#include "core/plug_param.h"
#include "core/state_chunk.h"

namespace zalt {

// A named set of stored parameter values, in the state layout without the host flag.
struct PlugPreset {
    bool initialised = false;
    char name[256] = {};
    StateChunk chunk;
};

}  // namespace zalt
