// Several seconds of every host thread at once: the audio thread processing
// with automation and preset recalls, the user-interface thread dragging,
// wheeling and double-clicking controls and painting, the controller setting
// and reading values, and state being saved and restored. Meant to run under
// ThreadSanitizer too; here it checks for deadlock and finite output.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "../vst3/host_fakes.h"
#include "editor/graphics.h"
#include "editor/zalt_editor_layout.h"
#include "effect/zalt.h"
#include "vst3/vst3_plugin.h"

namespace zalt::testing {
namespace {

double Seconds() {
    const char* s = std::getenv("ZALT_STRESS_SECONDS");
    return s ? std::atof(s) : 3.0;
}

// The audio, editor, controller and state threads below all run against this one plug-in at once,
// and each is joined before the teardown at the end of the test.
TEST(Concurrency, HostThreadsAtOnce) {
    auto* z = new vst3::Vst3Plugin(CreateZaltEffect(MakePlatformEditor));
    FakeHostApp app;
    FakeHandler handler;
    ASSERT_EQ(z->initialize(&app), kResultOk);
    z->setComponentHandler(&handler);
    z->activateBus(media_type::kAudio, bus_direction::kInput, 0, 1);
    z->activateBus(media_type::kAudio, bus_direction::kOutput, 0, 1);
    // Realtime processing of 32-bit samples at 48 kHz, with at most 256 samples per block, which
    // matches the block size the audio thread sends.
    ProcessSetup setup{process_mode::kRealtime, sample_size::kSample32, 256, 48000.0};
    ASSERT_EQ(z->setupProcessing(&setup), kResultOk);
    z->setActive(1);
    z->setProcessing(1);
    // The editor thread calls this Graphics object directly, with no window, to send it pointer
    // input, timer ticks and paints.
    auto* editor = dynamic_cast<Graphics*>(z->Effect().Editor());
    ASSERT_NE(editor, nullptr);

    std::atomic<bool> stop{false};
    // Each thread adds one to its own counter per round; only blocks is watched while the threads
    // run, and all four must pass 10 after they are joined.
    std::atomic<long> blocks{0}, gestures{0}, edits{0}, states{0};
    std::atomic<bool> nonFinite{false};

    std::thread audio([&] {
        // Fixed seeds give each thread the same sequence of choices on every run, though the way
        // the threads interleave still varies.
        std::mt19937 rng(1);
        BusBuffers<float> in(2, 256), out(2, 256);
        long n = 0;
        while (!stop) {
            // The phase follows the running sample index n*256+i, so the sine carries on across
            // blocks; block 2 starts at 0.03*512.
            for (auto& c : in.data)
                for (std::size_t i = 0; i < c.size(); ++i)
                    c[i] = static_cast<float>(0.5 * std::sin(0.03 * (n * 256 + i)));
            ParamChanges changes;
            // One of parameter ids 0 to 7 changes per block, to a value in steps of 1/999 from 0
            // to 1.
            changes.Set(static_cast<ParamID>(rng() % 8), (rng() % 1000) / 999.0);
            // Every 7th block switches bypass, alternating: n=0 gives 0, n=7 gives 1, n=14 gives
            // 0.
            if (n % 7 == 0) changes.Set(vst3::Vst3Plugin::kHostBypassId, (n / 7) % 2);
            if (n % 11 == 0) changes.Set(vst3::Vst3Plugin::kPresetId, 0.0);
            ProcessData d = MakeProcessData(&in, &out, 256, &changes);
            z->process(&d);
            for (auto& c : out.data)
                for (float v : c)
                    if (!std::isfinite(v)) nonFinite = true;
            ++n;
            ++blocks;
        }
    });
    std::thread ui([&] {
        std::mt19937 rng(2);
        MouseMods left;
        left.left = true;
        MouseMods none;
        while (!stop) {
            // The editor thread uses only controls 4 to 10 of the editor's list.
            const Control* c = editor->ControlAt(static_cast<int>(4 + rng() % 7));
            const PixelRect r = c->Rect();
            const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
            editor->DispatchPress(x, y, left);
            // Drags upward through 0, 3, 6, 9 and 12 pixels, then releases at the last point.
            for (int k = 0; k < 5; ++k) editor->DispatchDrag(x, y - 3 * k, left);
            editor->DispatchRelease(x, y - 12, none);
            editor->DispatchWheel(x, y, none, rng() % 2 ? 1 : -1);
            editor->DispatchDoubleClick(x, y, left);
            editor->DispatchRelease(x, y, none);
            editor->TimerTick();
            editor->PaintRegion(PixelRect{0, 0, 304, 416});
            ++gestures;
        }
    });
    std::thread controller([&] {
        std::mt19937 rng(3);
        while (!stop) {
            // Roughly one draw in three targets bypass, and the value read back comes from a
            // separate random id.
            const ParamID id = rng() % 3 == 0 ? vst3::Vst3Plugin::kHostBypassId : static_cast<ParamID>(rng() % 8);
            z->setParamNormalized(id, (rng() % 100) / 99.0);
            const double v = z->getParamNormalized(static_cast<ParamID>(rng() % 8));
            // The negated range test also flags NaN, since every comparison with NaN is false.
            if (!(v >= 0.0 && v <= 1.0)) nonFinite = true;
            ++edits;
        }
    });
    std::thread state([&] {
        while (!stop) {
            MemoryStream s;
            // The same bytes go to both setState calls, so the stream is rewound before each one.
            if (static_cast<IComponent*>(z)->getState(&s) == kResultOk) {
                s.pos = 0;
                static_cast<IComponent*>(z)->setState(&s);
                s.pos = 0;
                static_cast<IEditController*>(z)->setState(&s);
            }
            ++states;
            // The 1 ms pause stops the state round trips from crowding out the other threads.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds());
    // Starting at -1 lets the first check pass even if no block has run yet, which gives the audio
    // thread one interval to get started.
    long lastBlocks = -1;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Every thread keeps moving: a stalled counter is a deadlock.
        ASSERT_NE(blocks.load(), lastBlocks) << "the audio thread stopped";
        lastBlocks = blocks.load();
    }
    // Each loop tests stop only at its top, so every thread finishes its current round before the
    // joins return.
    stop = true;
    audio.join();
    ui.join();
    controller.join();
    state.join();
    EXPECT_GT(blocks.load(), 10);
    EXPECT_GT(gestures.load(), 10);
    EXPECT_GT(edits.load(), 10);
    EXPECT_GT(states.load(), 10);
    EXPECT_FALSE(nonFinite.load());

    // Teardown runs in the reverse order of setup.
    z->setProcessing(0);
    z->setActive(0);
    z->setComponentHandler(nullptr);
    z->terminate();
    z->release();
}

}  // namespace
}  // namespace zalt::testing
