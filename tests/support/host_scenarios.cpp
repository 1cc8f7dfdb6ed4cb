// The host-behaviour scenarios every format runs, each with one expectation
// for all of them: what differs between formats is only how the adapter
// carries the host's calls, never what the plug-in is expected to do.
#include "tests/support/host_scenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/param_table.h"

namespace zalt::testing {
namespace {

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;
// The effect's latency, which the host's bypass keeps.
constexpr int kBypassDelay = 6;

// A reproducible signal per channel: two partials at about −6 dBFS.
HostAudio Signal(int channels, int frames, int start = 0) {
    HostAudio x(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames)));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i) {
            const double t = (start + i) / kRate;
            x[c][i] = static_cast<float>(0.4 * std::sin(2 * kPi * (330.0 + 110.0 * c) * t) +
                                         0.1 * std::sin(2 * kPi * 1870.0 * t));
        }
    return x;
}

HostAudio Slice(const HostAudio& x, int from, int frames) {
    HostAudio part;
    for (const auto& channel : x) part.emplace_back(channel.begin() + from, channel.begin() + from + frames);
    return part;
}

// Runs `in` in host calls of `block` frames, each change inside the call
// that holds its frame.
HostAudio RunInBlocks(HostAdapter& fx, const HostAudio& in, int block, const std::vector<HostChange>& changes) {
    const int frames = static_cast<int>(in[0].size());
    HostAudio out(in.size());
    for (int at = 0; at < frames; at += block) {
        const int n = std::min(block, frames - at);
        std::vector<HostChange> inside;
        for (const HostChange& c : changes)
            if (c.frame >= at && c.frame < at + n) inside.push_back({c.frame - at, c.index, c.plain});
        const HostAudio part = fx.Process(Slice(in, at, n), inside);
        for (std::size_t c = 0; c < in.size(); ++c) out[c].insert(out[c].end(), part[c].begin(), part[c].end());
    }
    return out;
}

// The input `kBypassDelay` frames late, the first of them silent: what a
// bypass with an empty delay gives.
void ExpectDelayedInput(const HostAudio& out, const HostAudio& in) {
    for (std::size_t c = 0; c < in.size(); ++c)
        for (std::size_t i = 0; i < in[c].size(); ++i)
            ASSERT_EQ(out[c][i], i < kBypassDelay ? 0.0f : in[c][i - kBypassDelay])
                << "channel " << c << " frame " << i;
}

float LargestDeparture(const HostAudio& out, const HostAudio& in) {
    float most = 0.0f;
    for (std::size_t c = 0; c < in.size(); ++c)
        for (std::size_t i = kBypassDelay; i < in[c].size(); ++i)
            most = std::max(most, std::fabs(out[c][i] - in[c][i - kBypassDelay]));
    return most;
}

int FirstDifference(const HostAudio& a, const HostAudio& b) {
    for (std::size_t i = 0; i < a[0].size(); ++i)
        for (std::size_t c = 0; c < a.size(); ++c)
            if (a[c][i] != b[c][i]) return static_cast<int>(i);
    return -1;
}

using Make = std::function<std::unique_ptr<HostAdapter>()>;

// The host's bypass sends the input through exactly the effect's latency
// (an empty delay at first), in every sample size the format has, follows
// the host's switch back, and the host sees it on.
void BypassDelaysTheInputByExactlyTheLatency(const Make& make) {
    const int channels = make()->Channels();
    for (const bool wide : {false, true}) {
        auto fx = make();
        if (wide && !fx->Has64BitSamples()) continue;
        SCOPED_TRACE(wide ? "64-bit samples" : "32-bit samples");
        ASSERT_TRUE(fx->Start(kRate, 64, wide));
        const HostAudio in = Signal(channels, 256);
        const HostAudio out = RunInBlocks(*fx, in, 64, {{0, kDrive, 8.0}, {0, kHostBypassIndex, 1.0}});
        ExpectDelayedInput(out, in);
        EXPECT_EQ(fx->Value(kHostBypassIndex), 1.0);
        // Switched back, the driven effect is heard again.
        const HostAudio later = Signal(channels, 256, 256);
        EXPECT_GT(LargestDeparture(fx->Process(later, {{0, kHostBypassIndex, 0.0}}), later), 1e-2f);
        EXPECT_EQ(fx->Value(kHostBypassIndex), 0.0);
    }
}

// A state saved from one instance and loaded into a fresh one before it
// starts gives the same values, the same saved state and the same sound,
// the host's bypass included.
void StateRoundTrip(const Make& make) {
    const std::vector<HostChange> settings = {{0, kInputTrim, -3.0}, {0, kDrive, 6.5},   {0, kVuMode, 2.0},
                                              {0, kMix, 60.0},       {0, kQuality, 1.0}, {0, kHostBypassIndex, 1.0}};
    auto source = make();
    const int channels = source->Channels();
    ASSERT_TRUE(source->Start(kRate, 256));
    source->Process(Signal(channels, 256), settings);
    const std::vector<std::uint8_t> saved = source->SaveState();
    ASSERT_FALSE(saved.empty());

    auto copy = make(), direct = make();
    ASSERT_TRUE(copy->LoadState(saved));
    ASSERT_TRUE(copy->Start(kRate, 256));
    EXPECT_EQ(copy->SaveState(), saved);
    for (int i = 0; i < kZaltParamCount; ++i) EXPECT_EQ(copy->Value(i), source->Value(i)) << kZaltParams[i].name;
    EXPECT_EQ(copy->Value(kHostBypassIndex), 1.0);

    // The loaded bypass is heard; after it the effect sounds as one given
    // the same values by the host.
    const HostAudio first = Signal(channels, 256), second = Signal(channels, 256, 256);
    ExpectDelayedInput(copy->Process(first, {}), first);
    ASSERT_TRUE(direct->Start(kRate, 256));
    direct->Process(first, settings);
    EXPECT_EQ(copy->Process(second, {{0, kHostBypassIndex, 0.0}}),
              direct->Process(second, {{0, kHostBypassIndex, 0.0}}));
}

// A value change at frame k of a call is heard from frame k, whatever the
// host's call length (one frame, odd lengths, longer calls than the set-up
// announced), and the host sees the value it sent.
void ValueChangeIsHeardFromItsFrame(const Make& make) {
    const int channels = make()->Channels();
    const HostAudio in = Signal(channels, 4096);
    // Earlier changes, so each checked one lands while values glide.
    const std::vector<HostChange> before = {{90, kDrive, 4.0}, {333, kFreqResponse, 2.0}};
    auto render = [&](int block, int maxFrames, const std::vector<HostChange>& changes) {
        auto fx = make();
        EXPECT_TRUE(fx->Start(kRate, maxFrames));
        HostAudio out = RunInBlocks(*fx, in, block, changes);
        if (changes.size() > before.size()) {
            EXPECT_EQ(fx->Value(kInputTrim), 12.0);
        }
        return out;
    };
    struct Calls {
        int block, maxFrames;
    } const calls[] = {{512, 512}, {1, 1}, {7, 7}, {64, 64}, {500, 512}, {4096, 512}};
    for (const int at : {1000, 1037}) {
        std::vector<HostChange> with = before;
        with.push_back({at, kInputTrim, 12.0});
        for (const Calls& c : calls) {
            SCOPED_TRACE("change at " + std::to_string(at) + ", calls of " + std::to_string(c.block));
            EXPECT_EQ(FirstDifference(render(c.block, c.maxFrames, with), render(c.block, c.maxFrames, before)), at);
        }
    }
}

// Activation after deactivation, and a reset, start from silence: the
// bypass delay empty, the effect's filters clear and its glides at their
// targets. The host's bypass and values stay as the host left them.
void ActivationAndResetStartFromSilence(const Make& make) {
    struct Case {
        const char* name;
        void (*restart)(HostAdapter&);
    } const cases[] = {
        {"deactivated and activated again",
         [](HostAdapter& fx) {
             fx.Stop();
             ASSERT_TRUE(fx.Start(kRate, 256));
         }},
        {"reset", [](HostAdapter& fx) { fx.Reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fx = make(), fresh = make();
        const int channels = fx->Channels();
        ASSERT_TRUE(fx->Start(kRate, 256));
        // A loud run through the effect, then one through the bypass delay.
        HostAudio loud = Signal(channels, 256);
        for (auto& channel : loud)
            for (float& v : channel) v *= 2.0f;
        fx->Process(loud, {{0, kDrive, 8.0}});
        fx->Process(loud, {{0, kHostBypassIndex, 1.0}});
        c.restart(*fx);

        const HostAudio first = Signal(channels, 256, 512), second = Signal(channels, 256, 768);
        EXPECT_EQ(fx->Value(kHostBypassIndex), 1.0);
        EXPECT_EQ(fx->Value(kDrive), 8.0);
        ExpectDelayedInput(fx->Process(first, {}), first);
        ASSERT_TRUE(fresh->Start(kRate, 256));
        fresh->Process(first, {{0, kDrive, 8.0}, {0, kHostBypassIndex, 1.0}});
        EXPECT_EQ(fx->Process(second, {{0, kHostBypassIndex, 0.0}}),
                  fresh->Process(second, {{0, kHostBypassIndex, 0.0}}));
    }
}

struct Scenario {
    const char* name;
    void (*run)(const Make&);
};

const Scenario kScenarios[] = {
    {"BypassDelaysTheInputByExactlyTheLatency", BypassDelaysTheInputByExactlyTheLatency},
    {"StateRoundTrip", StateRoundTrip},
    {"ValueChangeIsHeardFromItsFrame", ValueChangeIsHeardFromItsFrame},
    {"ActivationAndResetStartFromSilence", ActivationAndResetStartFromSilence},
};

class HostScenario : public ::testing::Test {
public:
    HostScenario(HostAdapterFactory make, const Scenario& scenario) : make_(make), scenario_(scenario) {}
    void TestBody() override {
        const std::string problem = make_()->Problem();
        ASSERT_EQ(problem, "");
        scenario_.run([this] { return make_(); });
    }

private:
    HostAdapterFactory make_;
    const Scenario& scenario_;
};

}  // namespace

// Each scenario becomes a test "HostScenario.<format>_<scenario>".
bool RegisterHostFormat(const char* name, HostAdapterFactory make) {
    for (const Scenario& scenario : kScenarios) {
        const std::string test = std::string(name) + "_" + scenario.name;
        ::testing::RegisterTest("HostScenario", test.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [make, &scenario]() -> HostScenario* { return new HostScenario(make, scenario); });
    }
    return true;
}

}  // namespace zalt::testing
