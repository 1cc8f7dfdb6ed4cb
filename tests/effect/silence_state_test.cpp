// Long silence after a signal must leave no subnormal in any filter or
// detector the chain keeps: a host that does not flush denormals pays for
// every one of them in every frame, for as long as the silence lasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effect_fixture.h"

using namespace zalt;
using namespace zalt::testing;

namespace {

// Reads every double of filter and detector state in the chain and
// collects the names of those that are subnormal.
class SubnormalFinder {
public:
    // Names of the state doubles seen subnormal, gathered over every Walk call; a std::set drops
    // repeats across blocks and keeps the joined failure message in sorted order.
    std::set<std::string> found;

    // Covers the crosstalk, noise-shaping and dry-path filters, the meter's follower and RMS
    // detectors, and every engine member checked below. Each call adds to `found` and never clears
    // it, so one finder built before the silence reports a field that was subnormal at any checked
    // block end, even if it is flushed later.
    void Walk(const ZaltChain& c) {
        Walk("crossLeft", c.crossLeft);
        Walk("crossRight", c.crossRight);
        Walk("noiseShapeLeft", c.noiseShapeLeft);
        Walk("noiseShapeRight", c.noiseShapeRight);
        Walk("dryLeft", c.dryLeft);
        Walk("dryRight", c.dryRight);
        Check("meter.follower.smoothed", c.meter.follower.smoothed);
        Check("meter.follower.level", c.meter.follower.level);
        Check("meter.rms.inMeanSquare", c.meter.rms.inMeanSquare);
        Check("meter.rms.outMeanSquare", c.meter.rms.outMeanSquare);
        const SaturationEngine& e = c.engine;
        Walk("engine.left", e.left);
        Walk("engine.right", e.right);
        Walk("engine.highUp", e.highUp);
        Walk("engine.highGainUp", e.highGainUp);
        Walk("engine.highDown", e.highDown);
        Walk("engine.fadeLeft", e.fadeLeft);
        Walk("engine.fadeRight", e.fadeRight);
        Check("engine.compressor.envelope", e.compressor.envelope);
        Check("engine.feedback", e.feedback);
        Check("engine.drift.current", e.drift.current);
    }

private:
    // std::fpclassify sets exact zero apart as FP_ZERO, so a state that has decayed all the way to
    // 0.0 passes. Only non-zero magnitudes below the smallest normal double are reported.
    void Check(const std::string& name, double v) {
        if (std::fpclassify(v) == FP_SUBNORMAL) found.insert(name);
    }
    // Each of the two lanes is checked on its own, with "[0]" or "[1]" added to the name, so a
    // report shows which lane went subnormal.
    void Check(const std::string& name, Double2 v) {
        Check(name + "[0]", Lane0(v));
        Check(name + "[1]", Lane1(v));
    }
    // All four delay values are reported under the section's single name, so a report does not say
    // which of the four it was.
    void Walk(const std::string& name, const BiquadSection& s) {
        for (double v : {s.x1, s.x2, s.y1, s.y2}) Check(name, v);
    }
    void Walk(const std::string& name, const OnePoleSection& s) {
        Check(name + ".state", s.state);
        Check(name + ".out", s.out);
    }
    void Walk(const std::string& name, const Waveshaper& w) {
        Check(name + ".lp", w.lp);
        Check(name + ".previous", w.previous);
    }
    // Both polyphase phases and both chains of each phase are visited, and for each one its input
    // and every element of its y array.
    void Walk(const std::string& name, const HalfBandFilter& f) {
        for (int phase = 0; phase < 2; ++phase) {
            for (int chain = 0; chain < 2; ++chain) {
                const HalfBandFilter::ChainState& s = f.state[phase][chain];
                const std::string at = name + ".state[" + std::to_string(phase) + "][" + std::to_string(chain) + "]";
                Check(at + ".in", s.in);
                for (double y : s.y) Check(at + ".y", y);
            }
        }
        Check(name + ".held", f.held);
    }
    // One template serves every chain length and lane type. Only x1 and y1 of each section are
    // read, and `held` is checked through whichever Check overload matches its type.
    template <int kA, int kB, class V>
    void Walk(const std::string& name, const PolyphaseHalfBand<kA, kB, V>& f) {
        for (const auto& s : f.chainA) Check(name + ".chainA", s.x1), Check(name + ".chainA", s.y1);
        for (const auto& s : f.chainB) Check(name + ".chainB", s.x1), Check(name + ".chainB", s.y1);
        Check(name + ".held", f.held);
    }
    // The three stages are visited under the suffixes two, four and eight.
    template <class V>
    void Walk(const std::string& name, const high::Stages<V>& s) {
        Walk(name + ".two", s.two);
        Walk(name + ".four", s.four);
        Walk(name + ".eight", s.eight);
    }
    void Walk(const std::string& name, const DryPhase& d) {
        Walk(name + ".up", d.up);
        Walk(name + ".down", d.down);
        Walk(name + ".highUp", d.highUp);
        Walk(name + ".highDown", d.highDown);
    }
    // The dither source and the drift gain are not visited here. Only the filter sections, the
    // waveshaper and the two DC-blocker doubles are checked.
    void Walk(const std::string& name, const SaturationEngine::Channel& c) {
        Walk(name + ".up", c.up);
        Walk(name + ".down", c.down);
        Walk(name + ".pre", c.pre);
        Walk(name + ".post", c.post);
        Walk(name + ".lowBump", c.lowBump);
        Walk(name + ".toneLowpass", c.toneLowpass);
        Walk(name + ".treble", c.treble);
        Walk(name + ".air", c.air);
        Walk(name + ".shaper", c.shaper);
        Check(name + ".dcState", c.dcState);
        Check(name + ".dcPrevious", c.dcPrevious);
    }
};

struct Case {
    Zalt::Form form;
    bool stereo;
    int quality;
    double mix;
    double crosstalk;  // dB; the minimum is off
};

// Makes the label that SCOPED_TRACE attaches to each case, so a failure names the form, channel
// layout, quality, Mix and crosstalk setting that produced it.
std::string Describe(const Case& c) {
    return std::string(c.form == Zalt::Form::kBlockLoop ? "block loop" : "frame by frame") +
           (c.stereo ? ", stereo" : ", mono") + (c.quality == kQualityHigh ? ", High" : ", Standard") + ", Mix " +
           std::to_string(c.mix) + ", crosstalk " + std::to_string(c.crosstalk);
}

}  // namespace

// A second of a loud sine, then three seconds of digital silence: at no
// block end of the silence may a state double be subnormal. The meter's
// detectors decay over minutes, so they start the silence just above the
// subnormal range instead.
TEST(Silence, LeavesNoSubnormalInAnyFilterState) {
    constexpr double kRate = 48000;
    constexpr int kBlock = 512;
    // 2 forms × 2 qualities × 2 mixes × (1 mono + 2 stereo) gives 24 cases. Mono is run only with
    // crosstalk at its minimum, because a single channel has nothing to cross to.
    std::vector<Case> cases;
    for (Zalt::Form form : {Zalt::Form::kBlockLoop, Zalt::Form::kFrameByFrame})
        for (int quality : {kQualityStandard, kQualityHigh})
            for (double mix : {50.0, 100.0}) {
                cases.push_back({form, false, quality, mix, -120.0});
                for (double crosstalk : {-120.0, -90.0}) cases.push_back({form, true, quality, mix, crosstalk});
            }
    // The same two buffers serve as input and output, so the effect writes its result over its own
    // input.
    std::vector<double> l(kBlock), r(kBlock);
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c));
        auto z = MakeHostedZalt(kRate, kBlock, c.stereo);
        z->form = c.form;
        z->ParamAt(kMix)->SetValue(c.mix);
        z->ParamAt(kQuality)->SetValue(c.quality);
        z->ParamAt(kCrosstalkLevel)->SetValue(c.crosstalk);
        z->ParamAt(kDrive)->SetValue(6.0);
        // Mono hands over nullptr for the right channel in both the input and the output array.
        double* ins[2] = {l.data(), c.stereo ? r.data() : nullptr};
        double* outs[2] = {l.data(), c.stereo ? r.data() : nullptr};
        long frame = 0;
        // 48000 / 512 = 93 whole blocks, which is 47616 frames, just under a second of signal.
        for (int b = 0; b < static_cast<int>(kRate) / kBlock; ++b) {
            for (int i = 0; i < kBlock; ++i, ++frame) {
                // At 48 kHz, 0.031 and 0.047 radians per sample are roughly 237 Hz and 359 Hz.
                // Using different tones keeps the two channels from being identical.
                l[i] = 0.5 * std::sin(0.031 * static_cast<double>(frame));
                r[i] = 0.5 * std::sin(0.047 * static_cast<double>(frame));
            }
            z->ProcessBlock(ins, outs, kBlock);
        }
        // 3e-308 lies just above the smallest normal double, about 2.2e-308. Any further decay
        // would therefore pass through the subnormal range within the three seconds, unless the
        // code flushes it.
        z->chain.meter.follower.smoothed = 3e-308;
        z->chain.meter.rms.inMeanSquare = 3e-308;
        SubnormalFinder finder;
        // 3 × 48000 / 512 = 281 blocks of silence.
        for (int b = 0; b < 3 * static_cast<int>(kRate) / kBlock; ++b) {
            // Both buffers are refilled with zeros before each block, because the previous block's
            // output overwrote them in place.
            std::fill(l.begin(), l.end(), 0.0);
            std::fill(r.begin(), r.end(), 0.0);
            z->ProcessBlock(ins, outs, kBlock);
            finder.Walk(z->chain);
        }
        std::string names;
        for (const std::string& n : finder.found) names += n + " ";
        // The names are compared as one joined string, so a failing expectation prints every
        // offending field instead of just a count.
        EXPECT_EQ(names, "");
    }
}
