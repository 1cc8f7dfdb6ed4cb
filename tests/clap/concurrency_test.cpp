// The host's main thread reads values and texts, saves and loads state while
// its audio thread processes with parameter events (the calls a host may
// make concurrently). Meant for the ThreadSanitizer build; in others it
// checks that every answer stays well-formed.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "clap_host.h"

namespace zalt::testing {
namespace {

TEST(ClapConcurrency, MainThreadQueriesAndStateWhileProcessing) {
    ClapModule module(ZALT_CLAP_PATH);
    ASSERT_NE(module.factory, nullptr);
    TestHost host;
    const clap::abi::PluginFactory* f = module.factory;
    // Creates the factory's first plug-in, using the id of descriptor 0.
    const clap::abi::Plugin* p = f->createPlugin(f, &host.record, f->getPluginDescriptor(f, 0)->id);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->init(p));
    const auto* params = static_cast<const clap::abi::PluginParams*>(p->getExtension(p, clap::abi::ext::kParams));
    const auto* state = static_cast<const clap::abi::PluginState*>(p->getExtension(p, clap::abi::ext::kState));
    // Activates at 48 kHz with a block size from 1 to 256 frames, which covers the 256-frame
    // blocks below.
    ASSERT_TRUE(p->activate(p, 48000.0, 1, 256));

    std::atomic<bool> done{false};
    // This thread is not the host's main thread, so the host's thread check treats it as the audio
    // thread for the whole run.
    std::thread audio([&] {
        p->startProcessing(p);
        PortBuffers<float> in(2, 256), out(2, 256);
        for (int block = 0; block < 400; ++block) {
            for (auto& c : in.data)
                for (int i = 0; i < 256; ++i) c[i] = static_cast<float>(0.5 * std::sin(0.01 * (block * 256 + i)));
            // A fresh list each block, so the plug-in sees only that block's events.
            EventList events;
            // In each block, one of parameters 0 to 7 is set at a frame offset from 0 to 255, to
            // one of the values 0, 0.5, 1, 1.5 or 2.
            events.Value(static_cast<std::uint32_t>(block % 256), static_cast<clap::abi::Id>(block % 8),
                         (block % 5) * 0.5);
            // Every 50th block also sets parameter 0x62706173, to 1.0 on multiples of 100 and to
            // 0.0 otherwise.
            if (block % 50 == 0) events.Value(0, 0x62706173, block % 100 == 0 ? 1.0 : 0.0);
            clap::abi::Process call = ProcessOver(in, out, 256);
            call.inEvents = &events.list;
            p->process(p, &call);
        }
        p->stopProcessing(p);
        done = true;
    });
    int rounds = 0;
    // The main thread keeps querying until the audio thread finishes its 400 blocks.
    while (!done) {
        for (std::uint32_t i = 0; i < params->count(p); ++i) {
            clap::abi::ParamInfo info{};
            ASSERT_TRUE(params->getInfo(p, i, &info));
            double v = 0.0;
            ASSERT_TRUE(params->getValue(p, info.id, &v));
            // Each value read while audio runs must stay within the parameter's own declared
            // range.
            EXPECT_TRUE(v >= info.minValue && v <= info.maxValue) << info.name << " " << v;
            char text[64];
            ASSERT_TRUE(params->valueToText(p, info.id, v, text, sizeof text));
        }
        MemoryStreams s;
        ASSERT_TRUE(state->save(p, &s.out));
        // Every save must be exactly 120 bytes, however far the concurrent updates have got.
        ASSERT_EQ(s.bytes.size(), 64u + 4u + 12u + 3u * 12u + 4u);  // values, flag, block
        if (++rounds % 4 == 0) {
            // Every fourth round loads back the bytes it has just saved, while processing may
            // still be running.
            EXPECT_TRUE(state->load(p, &s.in));
        }
    }
    audio.join();
    p->deactivate(p);
    p->destroy(p);
    EXPECT_GT(rounds, 0);
    // No logged message may contain "expected the".
    EXPECT_EQ(host.Logged("expected the"), 0);
}

}  // namespace
}  // namespace zalt::testing
