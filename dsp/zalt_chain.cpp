#include "dsp/zalt_chain.h"

#include <cmath>
#include <cstring>

#include "core/flush_subnormal.h"

namespace zalt {

using frame::kDbToLog;

ZaltGains ZaltGains::For(const ZaltSettings& s) {
    ZaltGains g;
    g.input = std::exp(s.inputTrim * kDbToLog);
    // The second factor is 10^(−1.2/20).
    g.output = std::exp(s.outputCompensation * kDbToLog) * std::exp(-0.13815510557964);
    g.crossLeft = std::exp(s.crosstalkLevel * kDbToLog);
    g.crossRight = std::exp(s.crosstalkLevel * kDbToLog + kDbToLog);
    // 10^((0.1·trim − 90)/20)
    g.noise = std::exp(s.inputTrim * 0.1 * kDbToLog - 10.361632918473001);
    return g;
}

bool ZaltGains::operator==(const ZaltGains& o) const {
    return input == o.input && output == o.output && crossLeft == o.crossLeft && crossRight == o.crossRight &&
           noise == o.noise;
}

void ZaltChain::Reset(double sampleRate) {
    storedSampleRate = sampleRate;
    engine.Configure(sampleRate, 0.0, 0.0, 0.2, 0.5);
    configuredValid = false;
    meter.ResetReading();
    ramp = 1.0;
}

void ZaltChain::Configure(const ZaltSettings& s, double sampleRate) {
    vuMode = s.vuMode;
    bypassed = s.bypassed;
    crosstalkLevel = s.crosstalkLevel;
    const Configured now{sampleRate,  storedSampleRate, s.inputTrim,     s.drive,
                         s.asymmetry, s.freqResponse,   s.crosstalkLevel};
    if (configuredValid && std::memcmp(&now, &configured, sizeof now) == 0) return;
    configured = now;
    configuredValid = true;
    meter.ConfigureBlock(sampleRate);
    const double driveDb = s.drive * 6.0 - 40.0;
    // The gain runs from −24 (Drive 0) to −9 (Drive 10): the noise is cut
    // strongly above about 1 kHz.
    noiseShapeLeft.Design(BiquadKind::HighShelf, 850.0, storedSampleRate, 0.2, driveDb * 0.25 - 14.0);
    noiseShapeRight.Design(BiquadKind::HighShelf, 850.0, storedSampleRate, 0.2, driveDb * 0.25 - 14.0);
    crossLeft.Design(BiquadKind::LowShelf, 867.0, storedSampleRate, 0.24, -3.1);
    crossRight.Design(BiquadKind::LowShelf, 867.0, storedSampleRate, 0.24, -3.1);
    engine.Configure(sampleRate, driveDb, s.freqResponse, s.inputTrim * 0.01 + 0.2, s.asymmetry * 0.1);
}

void ZaltChain::ProcessMono(const double* in, double* out, std::int32_t frames, const ZaltGains& to) {
    using namespace frame;
    const ZaltGains from = gains;
    const double step = frames > 0 ? 1.0 / frames : 0.0;
    const double dIn = to.input - from.input, dOut = to.output - from.output, dNoise = to.noise - from.noise;
    for (std::int32_t i = 0; i < frames; ++i) {
        ramp = AdvanceRamp(ramp);
        const double x = ConditionInput(in[i] * GainAt(from.input, dIn, step, i) * ramp);
        wetMix = SmoothWet(wetMix, bypassed);
        const double y = engine.ProcessMono(x);
        double o = y * GainAt(from.output, dOut, step, i) * wetMix + (1.0 - wetMix) * x;
        o = Clamp20(o);
        const double n = noiseLeft.Next() * GainAt(from.noise, dNoise, step, i);
        o = (noiseShapeLeft.Tick(n) + o) * ramp;
        o = FlushSubnormal(o);
        out[i] = o;
        meter.Feed(vuMode == 0 ? x : o, x, o);
    }
    gains = to;
}

void ZaltChain::ProcessStereo(const double* inL, const double* inR, double* outL, double* outR, std::int32_t frames,
                              const ZaltGains& to) {
    using namespace frame;
    const ZaltGains from = gains;
    const double step = frames > 0 ? 1.0 / frames : 0.0;
    const double dIn = to.input - from.input, dOut = to.output - from.output, dNoise = to.noise - from.noise;
    const double dCrossL = to.crossLeft - from.crossLeft, dCrossR = to.crossRight - from.crossRight;
    // Strictly above the minimum: at −120 the crosstalk filters do not run.
    const bool crosstalk = crosstalkLevel > -120.0;
    for (std::int32_t i = 0; i < frames; ++i) {
        ramp = AdvanceRamp(ramp);
        const double gIn = GainAt(from.input, dIn, step, i);
        const double xL = ConditionInput(inL[i] * gIn * ramp);
        const double xR = ConditionInput(inR[i] * gIn * ramp);
        wetMix = SmoothWet(wetMix, bypassed);
        double yL, yR;
        if (crosstalk) {
            const double eR = xR + GainAt(from.crossRight, dCrossR, step, i) * crossRight.Tick(xL);
            const double eL = xL + GainAt(from.crossLeft, dCrossL, step, i) * crossLeft.Tick(xR);
            engine.ProcessStereo(eL, eR, yL, yR);
        } else {
            engine.ProcessStereo(xL, xR, yL, yR);
        }
        // The dry signal is the one before crosstalk.
        const double gOut = GainAt(from.output, dOut, step, i);
        double oL = yL * gOut * wetMix + (1.0 - wetMix) * xL;
        double oR = yR * gOut * wetMix + (1.0 - wetMix) * xR;
        oL = Clamp20(oL);
        oR = Clamp20(oR);
        const double gNoise = GainAt(from.noise, dNoise, step, i);
        oL = (noiseShapeLeft.Tick(noiseLeft.Next() * gNoise) + oL) * ramp;
        oR = (noiseShapeRight.Tick(noiseRight.Next() * gNoise) + oR) * ramp;
        oL = StereoOutputTest(oL);
        oR = StereoOutputTest(oR);
        outL[i] = oL;
        outR[i] = oR;
        const double inMean = (xL + xR) * 0.5;
        const double outMean = (oR + oL) * 0.5;
        meter.Feed(vuMode == 0 ? inMean : outMean, inMean, outMean);
    }
    gains = to;
}

}  // namespace zalt
