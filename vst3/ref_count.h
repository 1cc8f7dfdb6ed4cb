// Reference counting and interface queries for the objects the module hands
// to hosts.
#pragma once

#include <atomic>

#include "vst3/abi/funknown.h"

namespace zalt::vst3 {

// A count that starts at 1: whoever creates an object holds its first reference.
class RefCount {
public:
    vst::uint32 Add() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Answers the new count; the caller deletes the object at 0.
    vst::uint32 Drop() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    // Adds a reference unless the count already reached 0 (an object being
    // destroyed must not be revived by a concurrent lookup).
    bool AddIfAlive() {
        vst::uint32 n = count_.load(std::memory_order_relaxed);
        while (n != 0)
            if (count_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
        return false;
    }
    vst::uint32 Current() const { return count_.load(std::memory_order_relaxed); }

private:
    std::atomic<vst::uint32> count_{1};
};

// The common ending of queryInterface: checks the out-pointer and hands out
// `found` with one more reference, or null and kNoInterface.
template <typename Object>
inline vst::tresult AnswerQuery(Object* self, void* found, void** obj) {
    if (!found) {
        *obj = nullptr;
        return vst::kNoInterface;
    }
    self->addRef();
    *obj = found;
    return vst::kResultOk;
}

// Releases a host object held with one reference and forgets it.
template <typename Interface>
inline void ReleaseAndClear(Interface*& p) {
    if (p) {
        Interface* q = p;
        p = nullptr;
        q->release();
    }
}

}  // namespace zalt::vst3
