// Decibels and amplitudes with the factors the effect was voiced with.
#pragma once
#include <cmath>

namespace zalt {

// amplitude = exp(dB·kDbToLog), dB = kLogToDb·ln|amplitude|.
// kDbToLog is ln(10)/20 cut to 13 places and kLogToDb is 20/ln(10) to the
// last bit, so the two are not exact inverses; each conversion keeps the
// factor its place in the sound was tuned with. A few tone settings go
// through the rounder kDbToLogRounded instead (a 10 dB setting there is a
// gain of about 10.01 dB).
constexpr double kDbToLog = 0.1151292546497;
constexpr double kDbToLogRounded = 0.115;
constexpr double kLogToDb = 8.685889638065037;

// The exponent of a dB value; constant arguments give constants, which is
// how fixed gains stay out of the per-block work.
constexpr double DbToLog(double db) { return db * kDbToLog; }
constexpr double DbToLogRounded(double db) { return db * kDbToLogRounded; }

inline double DbToAmplitude(double db) { return std::exp(DbToLog(db)); }
inline double DbToAmplitudeRounded(double db) { return std::exp(DbToLogRounded(db)); }

// The sign is ignored; 0 gives −∞.
inline double AmplitudeToDb(double amplitude) { return kLogToDb * std::log(std::fabs(amplitude)); }

}  // namespace zalt
