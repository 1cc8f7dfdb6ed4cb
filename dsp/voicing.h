// The numbers the effect's sound was tuned with, named once for the
// frame-by-frame chain and the block loop alike.
#pragma once
#include <cstdint>

#include "dsp/decibels.h"

namespace zalt {
namespace voicing {

// Each value is exactly the double the sound was voiced with, and every
// formula that uses one keeps its operand order: the renders are
// reproducible to the bit, so neither may be tidied.

// ---- Settings into the saturation engine's terms

// driveDb = Drive·kDriveDbPerStep − kDriveDbOffset: −40 (Drive 0) to +20 dB
// (Drive 10). driveDb + kDriveDbOffset, the drive above its floor, is what
// the tone settings follow.
constexpr double kDriveDbPerStep = 6.0;
constexpr double kDriveDbOffset = 40.0;
// driftBase = Input Trim·kDriftPerTrimDb + kDriftAtZeroTrim.
constexpr double kDriftPerTrimDb = 0.01;
constexpr double kDriftAtZeroTrim = 0.2;
// The engine's asymmetry 0…1 = Asymmetry·kAsymmetryScale.
constexpr double kAsymmetryScale = 0.1;
// What processing set-up configures the engine with until the settings
// arrive: 0 dB of drive (not Drive 0), flat response, the drift of trim 0
// and the asymmetry of the knob's middle.
constexpr double kSetUpDriveDb = 0.0;
constexpr double kSetUpResponse = 0.0;
constexpr double kSetUpAsymmetry = 0.5;

// ---- Around the engine (the effect's chain)

// Start-up fade: ramp ← ramp + kRampStep while ramp ≤ 1 (10 000 frames).
constexpr double kRampStep = 0.0001;
// Bypass smoother: wet ← wet·kWetKeep (+ kWetTake towards wet).
constexpr double kWetKeep = 0.99;
constexpr double kWetTake = 1.0 - kWetKeep;  // the double 0.010000000000000009
// Host input held within ±kInputCeiling (+120 dBFS), output within ±kOutputCeiling.
constexpr double kInputCeiling = 1e6;
constexpr double kOutputCeiling = 20.0;
// Stereo output test: magnitudes below kStereoFloor = 2^kStereoFloorExponent
// become +0.0.
constexpr int kStereoFloorExponent = -54;
constexpr double kStereoFloor = [] {
    double v = 1.0;
    for (int e = 0; e > kStereoFloorExponent; --e) v *= 0.5;  // exact: powers of two
    return v;
}();
// Output Compensation sits on a fixed offset: output = 10^((c + offset)/20).
constexpr double kOutputOffsetDb = -1.2;
constexpr double kOutputOffsetLog = DbToLog(kOutputOffsetDb);
// Noise floor at (Input Trim·kNoisePerTrimDb + kNoiseFloorDb) dB, through a
// high shelf of gain driveDb·kNoiseShelfPerDriveDb − kNoiseShelfCutDb (−24 dB
// at Drive 0, −9 at Drive 10): the noise is cut strongly above about 1 kHz.
constexpr double kNoisePerTrimDb = 0.1;
constexpr double kNoiseFloorDb = -90.0;
constexpr double kNoiseFloorLog = DbToLog(kNoiseFloorDb);
constexpr double kNoiseShelfHz = 850.0;
constexpr double kNoiseShelfQ = 0.2;
constexpr double kNoiseShelfPerDriveDb = 0.25;
constexpr double kNoiseShelfCutDb = 14.0;
// Crosstalk: each channel takes a low-shelved copy of the other at the
// Crosstalk Level, the right channel kCrossRightLiftDb more. At
// kCrosstalkOffDb (the setting's minimum) the filters do not run.
constexpr double kCrosstalkOffDb = -120.0;
constexpr double kCrossRightLiftDb = 1.0;
constexpr double kCrossShelfHz = 867.0;
constexpr double kCrossShelfQ = 0.24;
constexpr double kCrossShelfDb = -3.1;

// ---- The saturation engine

// Drive smoother: smoothed ← target·(1 − k) + smoothed·k.
constexpr double kDriveSmoothing = 0.999;
// makeup = kMakeupLevel / driveSmoothed, so the drive is taken back out.
constexpr double kMakeupLevel = 0.28061551207734;
constexpr double kDitherLevel = 1e-11;
// Pre-emphasis and de-emphasis shelves, ±kEmphasisPerResponse·Freq Response dB.
constexpr double kPreEmphasisHz = 2374.0;
constexpr double kDeEmphasisHz = 3374.0;
constexpr double kEmphasisQ = 0.4;
constexpr double kEmphasisPerResponse = 0.5;
// Drift: targets (r mod levels + 1)·step, glide time kDriftSeconds, depth
// kDriftDepthScale·driftBase^kDriftDepthPower.
constexpr std::int32_t kDriftLevels = 4;
constexpr double kDriftStep = 0.25;
constexpr double kDriftSeconds = 0.005;
constexpr double kDriftDepthScale = 0.5;
constexpr double kDriftDepthPower = 5.0;
// Leveller (LevelCompressor): level = dB of the envelope + kLevellerOffsetDb,
// reduced by kLevellerSlope above 0; gain G/√(G² + 1), G = kLevellerCeiling·10^(level/20).
constexpr double kLevellerOffsetDb = 122.0;
constexpr double kLevellerSeconds = 0.0008;
constexpr double kLevellerSlope = -0.5238095238095238;  // −11/21
constexpr double kLevellerCeiling = 25.0;
// The levelled sample enters the shaper kShaperDrive times louder; the next
// frame's detector takes kFeedbackShare of it (stereo: of the mid, so
// (f·xR + f·xL)·kFeedbackShareOfSum).
constexpr double kShaperDrive = 4.0;
constexpr double kFeedbackShare = 0.1;
constexpr double kFeedbackShareOfSum = 0.05;
// 2× oversampling by zero insertion; the real sample is scaled by the ratio
// to keep the passband level.
constexpr std::int32_t kOversampling = 2;
constexpr double kZeroInsertionGain = kOversampling;
// A switch of Quality cross-fades between the two paths over this long.
constexpr double kQualityFadeSeconds = 0.005;
// Shaper: pre-smoothing a = exp(−1/(rate·kShaperSeconds)) at the doubled
// rate, de-emphasis by the power kShaperEmphasis of a and 1 − a; even-order
// weight E = (driveDb + kDriveDbOffset)·kEvenPerDriveDb + kEvenAtDriveFloor;
// P = 1 − kPositiveAsymmetry·s, N = kNegativeAtZero − kNegativeAsymmetry·s.
constexpr double kShaperSeconds = 0.0017958;
constexpr double kShaperEmphasis = 3.131;
constexpr double kEvenPerDriveDb = 0.0121875;
constexpr double kEvenAtDriveFloor = 0.0125;
constexpr double kPositiveAsymmetry = 0.1;
constexpr double kNegativeAtZero = 1.1;
constexpr double kNegativeAsymmetry = 0.9;
// Air shelf: gain 10^(max(0, kAirDriveSpanDb − drive above floor)·s·kAirPerAsymmetry/20)
// through the rounded factor; flat at Drive 10.
constexpr double kAirShelfHz = 14000.0;
constexpr double kAirDriveSpanDb = 60.0;
constexpr double kAirPerAsymmetry = 0.17;
// Tone low-pass: kToneCutoffHz, for negative Freq Response lowered by
// kToneCutoffDropHz·(kToneCutoffPerResponse·|R|)^kToneCutoffCurve; no shelf.
constexpr double kToneCutoffHz = 12000.0;
constexpr double kToneCutoffDropHz = 6000.0;
constexpr double kToneCutoffPerResponse = 0.05;
constexpr double kToneCutoffCurve = 0.3;
constexpr double kToneShelfDb = 0.0;
// Low bump: kBumpPerResponse·|R| + (kBumpDriveDb − drive above floor)·kBumpPerDriveDb dB.
constexpr double kBumpHz = 56.0;
constexpr double kBumpOctaves = 1.8;
constexpr double kBumpPerResponse = 0.05;
constexpr double kBumpDriveDb = 30.0;
constexpr double kBumpPerDriveDb = 0.02;
// Treble shelf: R·kTreblePerResponse dB through the rounded factor, for positive R only.
constexpr double kTrebleShelfHz = 10000.0;
constexpr double kTreblePerResponse = 0.7;
// DC blocker: dc ← dc·kDcBlockerPole + y − y_prev.
constexpr double kDcBlockerPole = 0.999;

}  // namespace voicing
}  // namespace zalt
