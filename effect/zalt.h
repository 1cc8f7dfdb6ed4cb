#pragma once
#include <cstdint>
#include <memory>

#include "core/param_table.h"
#include "core/plugin_base.h"
#include "dsp/biquad_section.h"
#include "dsp/noise_source.h"
#include "dsp/saturation_engine.h"
#include "dsp/vu_meter.h"

namespace zalt {

// The effect: trim, optional crosstalk, the saturation engine, a smoothed
// wet/dry bypass, output compensation, a shaped noise floor and a VU meter
// whose needle is handed to the editor at every block end.
class Zalt : public PluginBase {
public:
    Zalt();
    ~Zalt() override = default;

    // UI thread at processing set-up; takes the lock; no allocation.
    void ResetState() override;
    // Caller's thread; takes the lock; no allocation.
    void ParameterChanged(int index) override;
    // Audio thread with the lock held; no allocation.
    void ProcessBlock(double* const* inputs, double* const* outputs, std::int32_t frames) override;

    int MeterControlIndex() const { return meterControlIndex; }

    // Signal-processing state, public so tests can compare instances.
    double ramp = 0.0;
    double wetMix = 0.0;
    BiquadSection crossLeft, crossRight;
    double crossGainLeft = 0.0, crossGainRight = 0.0;
    double crosstalkLevel = -90.0;
    SaturationEngine engine;
    NoiseSource noiseLeft, noiseRight;
    BiquadSection noiseShapeLeft, noiseShapeRight;
    VuMeter meter;
    int meterControlIndex = -1;
    int vuMode = 0;
    double inputGain = 1.0;
    double outputGain = 1.0;
    double noiseLevel = 0.0;
    bool bypassed = false;
    double storedSampleRate = 44100.0;

protected:
    // Block end: the meter's needle position to the editor's meter control.
    // Audio thread with the lock held; lock-free, no allocation.
    void HandNeedleToEditor();

private:
    // What the block-start coefficients were last derived from. Deriving
    // them costs a few thousand instructions of exp/pow/sin/cos, so a block
    // whose rates and parameter values are all unchanged keeps them.
    struct BlockSettings {
        double sampleRate = 0.0;
        double storedSampleRate = 0.0;
        double values[kZaltParamCount] = {};
    };
    BlockSettings configured;
    bool configuredValid = false;

    void DefineParameters();
    // Input gain, output gain and bypass straight from the parameter table,
    // so what is heard follows the table even when a value changed without
    // a ParameterChanged call.
    void DeriveGains();
    void StartBlock();
    void ProcessMonoFrames(const double* in, double* out, std::int32_t frames);
    void ProcessStereoFrames(const double* inL, const double* inR, double* outL, double* outR, std::int32_t frames);
};

// The effect as a plug-in format's wrapper takes it. Construction thread; allocates.
std::unique_ptr<PluginBase> CreateZaltEffect();

}  // namespace zalt
