#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "effect_fixture.h"

using namespace zalt;
using namespace zalt::testing;

namespace {

// Signals a host may deliver on a bad day, each a block of 4800 frames.
std::vector<double> Extreme(int kind, std::mt19937& rng) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> v(4800);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double square = (i / 24) % 2 ? 1.0 : -1.0;
        switch (kind) {
            case 0:
                v[i] = (i % 2 ? 1e30 : -1e30);
                break;
            case 1:
                v[i] = i % 3 == 0 ? nan : unit(rng);
                break;
            case 2:
                v[i] = i % 2 ? inf : -inf;
                break;
            case 3:
                v[i] = std::numeric_limits<double>::denorm_min() * (1 + i % 5);
                break;
            case 4:
                v[i] = 1.0;
                break;  // DC at full scale
            case 5:
                v[i] = square;
                break;
            case 6:
                v[i] = i < 2400 ? unit(rng) : 0.0;
                break;  // sudden silence
            case 7:
                v[i] = (i % 2 ? 1 : -1) * std::numeric_limits<double>::max();
                break;
            default:
                v[i] = unit(rng) * 1e300;
                break;
        }
    }
    return v;
}

}  // namespace

// Random settings, every kind of hostile input: the output is finite at every
// sample, and a normal signal afterwards comes out at a normal level.
TEST(ZaltExtremeInput, OutputStaysFiniteAndRecovers) {
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 24; ++trial) {
        const bool stereo = trial % 2 == 0;
        auto z = MakeHostedZalt(trial % 3 ? 48000 : 44100, 480, stereo);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // The first release's settings, drawn as they always were.
        for (int p = 0; p < kFirstReleaseParamCount; ++p) {
            z->ParamAt(p)->SetFromNormalised(unit(rng));
            z->ParameterChanged(p);
        }
        z->ParamAt(kBypass)->SetValue(0);
        z->ParameterChanged(kBypass);
        for (int kind = 0; kind < 9; ++kind) {
            Stereo in{Extreme(kind, rng), Extreme((kind + 4) % 9, rng)};
            Stereo out = ProcessSignal(*z, in, 480);
            for (std::size_t i = 0; i < out.left.size(); ++i) {
                ASSERT_TRUE(std::isfinite(out.left[i])) << "trial " << trial << " kind " << kind << " frame " << i;
                ASSERT_LE(std::fabs(out.left[i]), 40.0);
                if (stereo) {
                    ASSERT_TRUE(std::isfinite(out.right[i])) << "trial " << trial << " kind " << kind;
                }
            }
        }
        // Ten seconds of a quiet sine: the chain has forgotten the abuse.
        Stereo sine{Sine(0.01, 1000, z->sampleRate, static_cast<std::size_t>(z->sampleRate) * 10), {}};
        sine.right = sine.left;
        Stereo out = ProcessSignal(*z, sine, 480);
        const double tailDb = RmsDb(out.left, out.left.size() - static_cast<std::size_t>(z->sampleRate));
        EXPECT_GT(tailDb, RmsDb(sine.left, 0) - 30.0) << "trial " << trial;
        EXPECT_LT(tailDb, RmsDb(sine.left, 0) + 30.0) << "trial " << trial;
    }
}
