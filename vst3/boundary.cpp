/*
 * Under ZALT_TEST_HOOKS, keeps the latest refusal in three process-wide atomics. RecordRefusal
 * overwrites them, LastRefusal reads them back, and ForgetRefusal resets them to null and zero.
 */
#include "vst3/boundary.h"

#if defined(ZALT_TEST_HOOKS)
#include <atomic>

namespace zalt::vst3 {

namespace {
// Only the pointer is stored, so the condition and file strings must outlive any later LastRefusal
// call.
std::atomic<const char*> refusedCondition{nullptr};
std::atomic<const char*> refusedFile{nullptr};
std::atomic<int> refusedLine{0};
}  // namespace

void RecordRefusal(const char* condition, const char* file, int line) noexcept {
    // The three relaxed stores are separate, so a reader on another thread can see fields from two
    // different refusals.
    refusedCondition.store(condition, std::memory_order_relaxed);
    refusedFile.store(file, std::memory_order_relaxed);
    refusedLine.store(line, std::memory_order_relaxed);
}

Refusal LastRefusal() noexcept {
    return {refusedCondition.load(std::memory_order_relaxed), refusedFile.load(std::memory_order_relaxed),
            refusedLine.load(std::memory_order_relaxed)};
}

void ForgetRefusal() noexcept { RecordRefusal(nullptr, nullptr, 0); }

}  // namespace zalt::vst3
#endif
