// The audio thread must never touch the heap: this binary interposes malloc,
// calloc, realloc, free and operator new/delete, and counts every call made
// while a process call runs — across changes of every parameter, preset
// recalls, host bypass toggles and the needle hand-over to the editor.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "../vst3/host_fakes.h"
#include "editor/zalt_editor_layout.h"
#include "effect/zalt.h"
#include "vst3/vst3_plugin.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
thread_local bool counting = false;
std::atomic<long> heapCalls{0};
inline void Count() {
    if (counting) heapCalls.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

// Sanitizers own malloc themselves; there operator new/delete are counted only.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* malloc(std::size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t s) {
    Count();
    return __libc_calloc(n, s);
}
void* realloc(void* p, std::size_t n) {
    Count();
    return __libc_realloc(p, n);
}
void free(void* p) {
    if (p) Count();
    __libc_free(p);
}
}
#endif

void* operator new(std::size_t n) {
    Count();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
    if (p) Count();
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace zalt::testing {
namespace {

template <typename Sample>
long HeapCallsWhileProcessing(bool stereo) {
    auto* z = new vst3::Vst3Plugin(CreateZaltEffect(MakePlatformEditor));
    FakeHostApp app;
    z->initialize(&app);
    SpeakerArrangement arrangement = stereo ? 0x3 : 0x80000;
    z->setBusArrangements(&arrangement, 1, &arrangement, 1);
    z->activateBus(media_type::kAudio, bus_direction::kInput, 0, 1);
    z->activateBus(media_type::kAudio, bus_direction::kOutput, 0, 1);
    ProcessSetup setup{process_mode::kRealtime, sizeof(Sample) == 4 ? sample_size::kSample32 : sample_size::kSample64,
                       512, 48000.0};
    z->setupProcessing(&setup);
    z->setActive(1);
    BusBuffers<Sample> in(stereo ? 2 : 1, 512), out(stereo ? 2 : 1, 512);
    for (auto& c : in.data)
        for (std::size_t i = 0; i < c.size(); ++i) c[i] = Sample(0.4 * std::sin(0.02 * i));
    heapCalls = 0;
    for (int block = 0; block < 300; ++block) {
        ParamChanges changes;  // built outside the counted window, as a host would
        changes.Set(static_cast<ParamID>(block % 8), (block % 13) / 12.0);
        if (block % 5 == 0) changes.Set(vst3::Vst3Plugin::kHostBypassId, (block / 5) % 2);
        if (block % 17 == 0) changes.Set(vst3::Vst3Plugin::kPresetId, 0.0);
        ProcessData d = MakeProcessData(&in, &out, block % 3 ? 512 : 300, &changes);
        counting = true;
        z->process(&d);
        counting = false;
    }
    const long calls = heapCalls.load();
    z->setActive(0);
    z->terminate();
    z->release();
    return calls;
}

TEST(RealtimeHeap, ProcessCallsNeverTouchTheHeap) {
    EXPECT_EQ(HeapCallsWhileProcessing<float>(true), 0);
    EXPECT_EQ(HeapCallsWhileProcessing<float>(false), 0);
    EXPECT_EQ(HeapCallsWhileProcessing<double>(true), 0);
    EXPECT_EQ(HeapCallsWhileProcessing<double>(false), 0);
}

// The counter itself works: a heap call inside the window is seen.
TEST(RealtimeHeap, CounterSeesAnAllocation) {
    heapCalls = 0;
    counting = true;
    void* volatile p = std::malloc(16);
    std::free(p);
    auto* q = new int(3);
    delete q;
    counting = false;
    EXPECT_GE(heapCalls.load(), 2);
}

}  // namespace
}  // namespace zalt::testing
