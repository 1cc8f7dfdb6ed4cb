// run() as lv2lint's real-time check sees it. The description claims
// lv2:hardRTCapable, so while the bundle's binary (loaded through lilv, as a
// host loads it) runs, the audio thread must take no mutex and allocate
// nothing. This binary defines pthread_mutex_lock, _trylock and _unlock and
// the global allocator, and exports them (ENABLE_EXPORTS), so the plug-in's
// calls reach these first; each counts while the test's own thread is inside
// run() and then does what the real one does.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/param_table.h"
#include "lilv_host.h"
#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"

// The replacement pair below is malloc/free underneath on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

thread_local bool counting = false;
std::atomic<long> locks{0};
std::atomic<long> allocations{0};

using MutexCall = int (*)(pthread_mutex_t*);

// The C library's own function, looked up at its first use. No guarded
// static: its guard could itself want a mutex.
int Forward(std::atomic<MutexCall>& slot, const char* name, pthread_mutex_t* m) {
    if (counting) locks.fetch_add(1);
    MutexCall next = slot.load(std::memory_order_acquire);
    if (next == nullptr) {
        next = reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, name));
        slot.store(next, std::memory_order_release);
    }
    return next(m);
}

std::atomic<MutexCall> realLock{nullptr}, realTrylock{nullptr}, realUnlock{nullptr};

}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) { return Forward(realLock, "pthread_mutex_lock", m); }
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) { return Forward(realTrylock, "pthread_mutex_trylock", m); }
extern "C" int pthread_mutex_unlock(pthread_mutex_t* m) { return Forward(realUnlock, "pthread_mutex_unlock", m); }

void* operator new(std::size_t n) {
    if (counting) allocations.fetch_add(1);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p && counting) allocations.fetch_add(1);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace zalt::testing {
namespace {

LV2_URID Map(LV2_URID_Map_Handle, const char* uri) {
    const std::string_view u = uri;
    if (u == LV2_ATOM__Int) return 1;
    if (u == LV2_BUF_SIZE__maxBlockLength) return 2;
    return 9;
}

// Locks and allocations made on this thread during one run() call.
struct Counts {
    long locks, allocations;
};
Counts CountedRun(Lv2Instance& instance, std::uint32_t frames) {
    locks = 0;
    allocations = 0;
    counting = true;
    instance.Run(frames);
    counting = false;
    return {locks.load(), allocations.load()};
}

TEST(Lv2Realtime, TheCountersSeeTheCallsOfLoadedBinaries) {
    // Global lookup, which the plug-in binary's calls go through, finds ours.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "pthread_mutex_lock"), reinterpret_cast<void*>(&pthread_mutex_lock));
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "pthread_mutex_unlock"), reinterpret_cast<void*>(&pthread_mutex_unlock));
    std::recursive_mutex m;
    locks = 0;
    counting = true;
    m.lock();
    m.unlock();
    counting = false;
    EXPECT_EQ(locks.load(), 2);
}

class Lv2RealtimeRun : public ::testing::TestWithParam<int> {
protected:
    const lv2::Variant& V() const { return lv2::kVariants[GetParam()]; }
    Lv2World world;
};

// Blocks at steady settings, then every parameter moving in every block,
// the host's enable switch going off and on, a block longer than the
// effect's block length and an empty one: none takes a lock or allocates.
TEST_P(Lv2RealtimeRun, RunTakesNoLockAndAllocatesNothing) {
    const std::int32_t maxBlock = 256;
    LV2_URID_Map map{nullptr, Map};
    const LV2_Options_Option options[] = {{LV2_OPTIONS_INSTANCE, 0, 2, sizeof maxBlock, 1, &maxBlock},
                                          {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature* withOptions[] = {&mapFeature, &optionsFeature, nullptr};

    for (const LV2_Feature* const* features :
         {static_cast<const LV2_Feature* const*>(nullptr), static_cast<const LV2_Feature* const*>(withOptions)}) {
        SCOPED_TRACE(features ? "host's block length 256" : "no options");
        const std::uint32_t longBlock = features ? 1000 : 5000;
        Lv2Instance instance(world.Plugin(V().uri), V(), 48000.0, longBlock, features);
        ASSERT_TRUE(instance.Ok());
        for (std::uint32_t c = 0; c < V().channels; ++c) instance.Fill(c, TestSignal(longBlock, 220.0 + c, 48000.0, c));

        long locksSeen = 0, allocationsSeen = 0;
        auto run = [&](std::uint32_t frames) {
            const Counts n = CountedRun(instance, frames);
            locksSeen += n.locks;
            allocationsSeen += n.allocations;
        };
        for (int block = 0; block < 4; ++block) run(128);
        for (int block = 0; block < 24; ++block) {
            for (const ParamDescriptor& d : kZaltParams) {
                const double t = ((block + d.id) % 5) / 4.0;
                instance.Control(lv2::ParamPort(V(), d.id)) = static_cast<float>(d.min + t * (d.max - d.min));
            }
            instance.Control(lv2::kEnabledPort) = block % 6 == 5 ? 0.0f : 1.0f;
            run(block % 3 == 0 ? 64 : 128);
        }
        run(longBlock);
        run(0);
        EXPECT_EQ(locksSeen, 0) << "pthread mutex calls during run()";
        EXPECT_EQ(allocationsSeen, 0) << "allocations and frees during run()";
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, Lv2RealtimeRun, ::testing::Values(0, 1), [](const ::testing::TestParamInfo<int>& p) {
    return std::string(lv2::kVariants[p.param].channels == 2 ? "Stereo" : "Mono");
});

}  // namespace
}  // namespace zalt::testing
