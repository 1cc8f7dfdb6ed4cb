// The editor's gestures and values on their way to the host: the user-
// interface thread appends, whichever thread runs process or flush takes
// them out (never both at once, by the host's rules). A full queue drops the
// newest entry; the value itself is already set in the effect.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace zalt {

struct QueuedEdit {
    enum class Kind : std::uint8_t { kBegin, kValue, kEnd } kind = Kind::kValue;
    std::uint32_t paramId = 0;
    double plain = 0.0;
};

class EditQueue {
public:
    static constexpr std::uint32_t kCapacity = 256;

    // UI thread; no allocation; lock-free. False when full.
    bool Push(const QueuedEdit& edit) {
        const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) >= kCapacity) return false;
        entries_[tail % kCapacity] = edit;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    // Consumer thread; no allocation; lock-free. False when empty.
    bool Peek(QueuedEdit& edit) const {
        const std::uint32_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        edit = entries_[head % kCapacity];
        return true;
    }
    void Pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

private:
    std::array<QueuedEdit, kCapacity> entries_{};
    std::atomic<std::uint32_t> head_{0}, tail_{0};
};

}  // namespace zalt
