// Checks what an LV2 host hands over, once, where it enters: a handle that
// is null or belongs to another object type, a port number outside the
// plug-in. Rates and block lengths are the host session's to check.
#pragma once
#include <cstdint>

#include "core/host_check.h"

namespace zalt::lv2 {

// Objects behind an LV2 handle start with a tag naming their type, so a
// handle of the wrong kind (a UI handle passed to the DSP, a stale pointer
// reused by another object) is refused instead of being driven.
struct HandleTag {
    std::uint32_t value;
};

// The object behind `handle`, or null when the handle is null or its tag
// is not T's. Any thread; no allocation.
template <class T>
inline T* Checked(void* handle, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    T* object = static_cast<T*>(handle);
    return HostRule(object && object->tag.value == T::kTag, "a handle this binary did not make", file, line) ? object
                                                                                                             : nullptr;
}

}  // namespace zalt::lv2
