// Checks what an LV2 host hands over, once, where it enters: a handle that
// is null or belongs to another object type, a port number outside the
// plug-in. Rates and block lengths are the host session's to check.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/host_check.h"
#include "lv2/core/lv2.h"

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

// The C entry of a host call on an instance: the object behind the handle
// (Checked), then `Method` with the call's arguments. A refused handle
// answers R{Refusal...}: zero or the given value. `&Entry<&C::M>::Call`
// goes into the host's function table.
template <auto Method, auto... Refusal>
struct Entry;
template <class C, class R, class... A, R (C::*Method)(A...), auto... Refusal>
struct Entry<Method, Refusal...> {
    static R Call(void* handle, A... args) {
        C* self = Checked<C>(handle);
        if constexpr (std::is_void_v<R>) {
            if (self) (self->*Method)(args...);
        } else {
            return self ? (self->*Method)(args...) : R{Refusal...};
        }
    }
};

// The host's cleanup: the object goes, and its tag first, so a stale handle
// to the freed memory is less likely to pass as one.
template <class C>
void Destroy(void* handle) {
    if (C* self = Checked<C>(handle)) {
        self->tag.value = 0;
        delete self;
    }
}

// The data of the feature the host names `uri`, or null when it offers
// none. Any thread; no allocation.
inline const void* FeatureData(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f && *f; ++f)
        if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    return nullptr;
}

}  // namespace zalt::lv2
