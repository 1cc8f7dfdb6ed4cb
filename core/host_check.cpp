/*
 * Keeps, in builds with the test hooks, the last broken rule in three relaxed atomics, plus the
 * thread and overlap watches of HostWatch; the gesture pairing further down is compiled in every
 * build. Each gesture begin sets, and each end clears, one bit per parameter in open_, so a second
 * begin or an end with no begin is refused and recorded.
 */
#include "core/host_check.h"

#if defined(ZALT_TEST_HOOKS)
#include <atomic>

namespace zalt {

namespace {
// The three fields are stored one by one and relaxed, so a reader racing a writer may get the rule
// of one breach with the place of another.
std::atomic<const char*> brokenRule{nullptr};
std::atomic<const char*> brokenFile{nullptr};
std::atomic<int> brokenLine{0};
}  // namespace

void RecordBrokenRule(const char* rule, const char* file, int line) noexcept {
    brokenRule.store(rule, std::memory_order_relaxed);
    brokenFile.store(file, std::memory_order_relaxed);
    brokenLine.store(line, std::memory_order_relaxed);
}

BrokenRule LastBrokenRule() noexcept {
    return {brokenRule.load(std::memory_order_relaxed), brokenFile.load(std::memory_order_relaxed),
            brokenLine.load(std::memory_order_relaxed)};
}

void ForgetBrokenRules() noexcept { RecordBrokenRule(nullptr, nullptr, 0); }

void HostWatch::MainThreadCall(const char* file, int line) noexcept {
    const std::thread::id self = std::this_thread::get_id();
    // The first call names the main thread; a default-constructed id means no call has come yet.
    if (mainThread_ == std::thread::id{}) mainThread_ = self;
    HostRule(self == mainThread_, "a main-thread call from another thread", file, line);
}

HostWatch::Alone::Alone(HostWatch& watch, const char* file, int line) noexcept : watch_(watch) {
    // fetch_add answers the count before this guard, so any value above zero means another Alone
    // of the instance is still alive.
    const int before = watch_.running_.fetch_add(1, std::memory_order_acq_rel);
    HostRule(before == 0, "calls of one instance overlap", file, line);
}

HostWatch::Alone::~Alone() { watch_.running_.fetch_sub(1, std::memory_order_acq_rel); }

}  // namespace zalt
#endif

namespace zalt {

bool HostWatch::GestureBegin(int index, const char* file, int line) noexcept {
    // Indexes outside 0…255 are not tracked and always go on to the host.
    if (index < 0 || index >= kPairedGestures) return true;
    // Index 70, for example, lands in word 1, bit 6.
    std::uint64_t& word = open_[index / 64];
    const std::uint64_t bit = std::uint64_t{1} << (index % 64);
    if (!HostRule((word & bit) == 0, "a gesture begun twice", file, line)) return false;
    word |= bit;
    return true;
}

bool HostWatch::GestureEnd(int index, const char* file, int line) noexcept {
    if (index < 0 || index >= kPairedGestures) return true;
    std::uint64_t& word = open_[index / 64];
    const std::uint64_t bit = std::uint64_t{1} << (index % 64);
    if (!HostRule((word & bit) != 0, "a gesture ended without a begin", file, line)) return false;
    word &= ~bit;
    return true;
}

}  // namespace zalt
