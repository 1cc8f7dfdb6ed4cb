// The reference count of an object handed to a host that shares it by
// counting: whoever creates the object holds its first reference.
#pragma once

#include <atomic>
#include <cstdint>

namespace zalt {

// Any thread; no allocation; lock-free.
class RefCount {
public:
    std::uint32_t Add() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Answers the new count; the caller deletes the object at 0.
    std::uint32_t Drop() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    // Adds a reference unless the count already reached 0 (an object being
    // destroyed must not be revived by a concurrent lookup).
    bool AddIfAlive() {
        std::uint32_t n = count_.load(std::memory_order_relaxed);
        while (n != 0)
            if (count_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
        return false;
    }

private:
    std::atomic<std::uint32_t> count_{1};
};

}  // namespace zalt
