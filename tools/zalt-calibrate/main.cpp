// zalt-calibrate OUTPUT.h: measures the level of pink noise at −18 dBFS RMS
// through the effect over the Auto Gain grid (Auto Gain off, Input Trim and
// Output Compensation 0, 48 kHz) and writes the table dsp/auto_gain.h
// interpolates: the dB that bring each point back to the input's level.
#include <cstdio>
#include <string>

#include "core/param_table.h"
#include "dsp/auto_gain_table.h"
#include "pink_level.h"

using namespace zalt;
using namespace zalt::auto_gain;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zalt-calibrate OUTPUT.h\n");
        return 2;
    }
    constexpr double kRate = 48000.0;
    // One pink noise signal, long enough for the settle and measure spans, is reused at every grid
    // point, so the points differ only in their settings.
    const std::vector<double> x = calibrate::Pink(calibrate::PinkLength(kRate));
    std::string table;
    char text[64];
    // The loops nest drive, then asymmetry, then response, which matches the
    // [drive][asymmetry][response] layout of the emitted array. Brace initialisers are built as
    // text, one row at a time.
    for (int d = 0; d < kDrivePoints; ++d) {
        table += "    {";
        for (int a = 0; a < kAsymmetryPoints; ++a) {
            // The first asymmetry row opens directly after the drive brace; each later row starts
            // on a new line, indented to line up.
            table += a ? ",\n     {" : "{";
            for (int r = 0; r < kResponsePoints; ++r) {
                const double drive = kDriveFirst + d * kDriveStep;
                const double asymmetry = kAsymmetryFirst + a * kAsymmetryStep;
                const double response = kResponseFirst + r * kResponseStep;
                // Each point is measured on a freshly created effect, and the lambda sets only
                // these three parameters on it.
                const double gain = calibrate::PinkGainDb(kRate, x, [&](Zalt& z) {
                    z.ParamAt(kDrive)->SetValue(drive);
                    z.ParamAt(kAsymmetry)->SetValue(asymmetry);
                    z.ParamAt(kFreqResponse)->SetValue(response);
                });
                // The table stores the negated gain: a point measured 4.2 dB louder is written as
                // -4.200, the correction to add.
                std::snprintf(text, sizeof text, "%s%.3f", r ? ", " : "", -gain);
                table += text;
            }
            table += "}";
        }
        // Only the last drive block goes without a trailing comma.
        table += d + 1 < kDrivePoints ? "},\n" : "}\n";
    }
    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    // The grid constants are printed from the same values the loops used, so the emitted header
    // describes exactly the grid that was measured.
    std::fprintf(f,
                 "// Written by zalt-calibrate (tools/zalt-calibrate): rerun it after any change\n"
                 "// to the sound, rather than editing the numbers.\n"
                 "#pragma once\n\n"
                 "namespace zalt {\n"
                 "namespace auto_gain {\n\n"
                 "// Grid: Drive, Asymmetry and Freq Response from First in Step steps.\n"
                 "constexpr int kDrivePoints = %d;\n"
                 "constexpr double kDriveFirst = %.1f, kDriveStep = %.1f;\n"
                 "constexpr int kAsymmetryPoints = %d;\n"
                 "constexpr double kAsymmetryFirst = %.1f, kAsymmetryStep = %.1f;\n"
                 "constexpr int kResponsePoints = %d;\n"
                 "constexpr double kResponseFirst = %.1f, kResponseStep = %.1f;\n\n"
                 "// dB to add to the effected signal, [drive][asymmetry][response].\n"
                 "constexpr double kLevelDb[kDrivePoints][kAsymmetryPoints][kResponsePoints] = {\n%s};\n\n"
                 "}  // namespace auto_gain\n"
                 "}  // namespace zalt\n",
                 kDrivePoints, kDriveFirst, kDriveStep, kAsymmetryPoints, kAsymmetryFirst, kAsymmetryStep,
                 kResponsePoints, kResponseFirst, kResponseStep, table.c_str());
    std::fclose(f);
    return 0;
}
