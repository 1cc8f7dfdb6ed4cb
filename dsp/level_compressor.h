#pragma once
#include <cmath>

#include "dsp/decibels.h"
#include "dsp/voicing.h"

namespace zalt {

// Feedback leveller acting on a squared detector value u:
//   envelope ← (envelope − u)·coefficient + u          (same time constant up and down)
//   L = 20·log10|envelope| + offset; L ← L·slope if L > 0, else 0
//   G = 25·10^(L/20); gain = G / √(G² + 1)
// With no reduction the gain is 25/√626; an envelope of 0 gives L = −∞ → no reduction.
struct LevelCompressor {
    double envelope = 0.0;
    double envelopeCoefficient = 0.0;
    double levelOffset = 0.0;
    double slope = 0.0;

    void Configure(double sampleRate) {
        levelOffset = voicing::kLevellerOffsetDb;
        envelopeCoefficient = std::exp(-1.0 / (sampleRate * voicing::kLevellerSeconds));
        slope = voicing::kLevellerSlope;
    }

    double GainFor(double u) {
        envelope = (envelope - u) * envelopeCoefficient + u;
        double L = AmplitudeToDb(envelope) + levelOffset;
        if (L > 0.0) {
            L = L * slope;
        } else {
            L = 0.0;
        }
        return GainAtLevel(L);
    }

    // G = 25·10^(L/20); gain = G / √(G² + 1)
    static double GainAtLevel(double L) {
        const double G = voicing::kLevellerCeiling * DbToAmplitude(L);
        return G / std::sqrt(G * G + 1.0);
    }
};

}  // namespace zalt
