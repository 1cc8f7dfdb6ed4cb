#pragma once
#include "dsp/auto_gain_table.h"

namespace zalt {

// Auto Gain's level: the dB that bring pink noise at −18 dBFS RMS back to its
// input level through the effected path (Input Trim and Output Compensation
// at 0), by trilinear interpolation in the table measured over Drive ×
// Asymmetry × Freq Response (dsp/auto_gain_table.h, written by
// zalt-calibrate). A static gain that follows the settings, never the
// signal, so it cannot pump. Settings beyond the table take its edge.
// Plain arithmetic; the caller turns the dB into a gain per run of frames.
inline double AutoGainDb(double drive, double asymmetry, double response) {
    using namespace auto_gain;
    // Grid position of v: cell index and fraction within the cell.
    auto locate = [](double v, double first, double step, int points, int& cell, double& t) {
        double p = (v - first) / step;
        if (!(p > 0.0)) p = 0.0;  // also NaN
        if (p > points - 1) p = points - 1;
        cell = static_cast<int>(p);
        if (cell > points - 2) cell = points - 2;
        t = p - cell;
    };
    int d, a, r;
    double td, ta, tr;
    locate(drive, kDriveFirst, kDriveStep, kDrivePoints, d, td);
    locate(asymmetry, kAsymmetryFirst, kAsymmetryStep, kAsymmetryPoints, a, ta);
    locate(response, kResponseFirst, kResponseStep, kResponsePoints, r, tr);
    auto along = [&](int i, int j) { return kLevelDb[i][j][r] + (kLevelDb[i][j][r + 1] - kLevelDb[i][j][r]) * tr; };
    auto plane = [&](int i) { return along(i, a) + (along(i, a + 1) - along(i, a)) * ta; };
    return plane(d) + (plane(d + 1) - plane(d)) * td;
}

}  // namespace zalt
