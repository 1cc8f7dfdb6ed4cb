/*
 * Counts heap activity while an effect processes blocks and fails if any occurs. The global
 * operator new and delete are replaced so that, while `counting` is set, each allocation and each
 * non-null free adds one to `allocations`. The test turns counting on only around the block loop,
 * so set-up and teardown are not counted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The replacement pair below is malloc/free underneath on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "effect_fixture.h"
#if defined(ZALT_TEST_WITH_EDITOR)
#include "editor/zalt_editor_layout.h"
#endif

namespace {
// Atomics, because the replaced operators may be called from any thread that allocates.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
    // A zero-byte request asks malloc for one byte, so each new returns a distinct non-null
    // pointer or throws.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Counted frees go through the same malloc/free pair as the counted allocations.
void operator delete(void* p) noexcept {
    // Frees count too, so the test fails on any heap traffic.
    if (p && counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

using namespace zalt;
using namespace zalt::testing;

namespace {
// With an editor, every block end also hands the needle to it.
#if defined(ZALT_TEST_WITH_EDITOR)
const EditorMaker kEditors[] = {kNoEditor, MakePlatformEditor};
#else
const EditorMaker kEditors[] = {kNoEditor};
#endif
}  // namespace

TEST(ZaltRealtime, ProcessingAllocatesNothing) {
    for (EditorMaker editor : kEditors)
        for (bool stereo : {false, true}) {
            auto z = MakeHostedZalt(48000, 256, stereo, editor);
            std::vector<double> l = Sine(0.5, 300, 48000, 256), r = l, ol(256), or_(256);
            double* ins[2] = {l.data(), r.data()};
            double* outs[2] = {ol.data(), or_.data()};
            allocations = 0;
            counting = true;
            for (int block = 0; block < 400; ++block) {
                const int index = block % kZaltParamCount;
                // Cycles every parameter through seven normalised values, 0 to 1 in sixths, so
                // changes during processing are also checked.
                z->ParamAt(index)->SetFromNormalised((block % 7) / 6.0);
                z->ParameterChanged(index);
                // Preset recall every 50 blocks must not allocate either.
                if (block % 50 == 0) z->RecallPreset(0);
                z->ProcessBlock(ins, outs, 256);
            }
            counting = false;
            EXPECT_EQ(allocations.load(), 0) << stereo << (editor != kNoEditor);
        }
}
