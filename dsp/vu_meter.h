#pragma once
#include <cmath>

#include "dsp/decibels.h"
#include "dsp/level_follower.h"
#include "dsp/rms_difference.h"

namespace zalt {

// The VU Mode setting's values.
enum VuMode : int { kVuInput = 0, kVuRmsDifference = 1, kVuOutput = 2 };

// VU needle source. Mode 1 shows the RMS difference as 10^((dB − 3.95)/20)
// (readings beyond ±50 dB, ±∞ and NaN park the needle at 0.638); other modes
// show the follower level +18 dB. The scale is linear up to 0.638, slope 0.43
// above, and clamped to 0.015…0.98. Only ResetReading clears anything: the
// detectors carry over blocks, resets and mode switches.
struct VuMeter {
    LevelFollower follower;
    RmsDifference rms;
    double reading = 0.0;

    void ConfigureBlock(double sampleRate) {
        follower.Configure(sampleRate);
        rms.Configure(sampleRate);
    }

    void Feed(double levelSample, double inputSample, double outputSample) {
        follower.Feed(levelSample);
        reading = rms.Feed(inputSample, outputSample);
    }

    // Feed without the reading; Read brings it up to date. Feeding a run of
    // frames this way and reading once equals feeding them one by one.
    void Accumulate(double levelSample, double inputSample, double outputSample) {
        follower.Feed(levelSample);
        rms.Accumulate(inputSample, outputSample);
    }
    void Read() { reading = rms.Read(); }
    // A run's end: the reading, two logarithms, is brought up to date only
    // while the needle shows it; the mean squares behind it always are.
    void Finish(int vuMode) {
        if (vuMode == kVuRmsDifference) Read();
    }

    double NeedlePosition(int vuMode) const {
        double value;
        if (vuMode == kVuRmsDifference) {
            value = std::fabs(reading) < 50.0 ? DbToAmplitude(reading - 3.95) : 0.638;
        } else {
            constexpr double kLevelLiftLog = DbToLog(18.0);
            value = std::exp(kLevelLiftLog) * follower.level;
        }
        if (value > 0.638) value = (value - 0.638) * 0.43 + 0.638;
        if (value < 0.015) {
            value = 0.015;
        } else if (value > 0.98) {
            value = 0.98;
        }
        return value;
    }

    void ResetReading() { reading = 0.0; }
};

}  // namespace zalt
