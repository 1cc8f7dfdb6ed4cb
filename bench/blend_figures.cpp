// Figures for Mix and Auto Gain, printed: how far Mix 0 strays from the
// input and Mix 50 from Mix 100 (Drive 0) in 1/6-octave bands from 20 Hz to
// 20 kHz, and Auto Gain's level error for pink noise at -18 dBFS RMS over a
// grid between and on the calibration points.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "pink_level.h"
#include "spectrum_probe.h"

using namespace zalt;
using namespace zalt::testing;

// Prints two tables in turn: first the spectral figures for Mix at 44.1 and 48 kHz in both Quality
// settings, then the Auto Gain grid at the same two rates.
int main() {
    for (double rate : {44100.0, 48000.0}) {
        // Six seconds of white noise per rate; rate / 2 samples, half a second, are passed as the
        // skip count to every BandPowers call, so the input and each rendering are measured over
        // the same span.
        const std::vector<double> x = WhiteNoise(0.1, static_cast<std::size_t>(rate * 6));
        const std::size_t skip = static_cast<std::size_t>(rate / 2);
        const std::vector<double> input = BandPowers(x, rate, skip);
        for (int quality : {kQualityStandard, kQualityHigh}) {
            const char* name = quality == kQualityHigh ? "High" : "Standard";
            double zeroWorst = 0.0;
            // Mix 0 should pass the input through at any Drive, so the worst band gap over Drive
            // 0, 5 and 10 is kept as one figure.
            for (double drive : {0.0, 5.0, 10.0})
                zeroWorst = std::max(
                    zeroWorst,
                    WorstBandDifferenceDb(BandPowers(RenderBlend(rate, x, drive, 0.0, quality), rate, skip), input));
            const std::vector<double> full = BandPowers(RenderBlend(rate, x, 0.0, 100.0, quality), rate, skip);
            const std::vector<double> half = BandPowers(RenderBlend(rate, x, 0.0, 50.0, quality), rate, skip);
            // Band centres start at 20 Hz and grow by 2^(1/6) per band. Band 6 is at 40 Hz, and
            // band 53 at about 9.3 kHz is the last one at or below 10 kHz; band 60 lands at 20480
            // Hz.
            double low = 0.0, high = 0.0, inPhase = 0.0, highAt = 0.0, centre = 20.0;
            for (std::size_t b = 0; b < full.size(); ++b, centre *= std::pow(2.0, 1.0 / 6.0)) {
                // Power ratio in dB, taken as a magnitude, so Mix 50 above or below Mix 100 counts
                // the same.
                const double d = std::fabs(10.0 * std::log10(half[b] / full[b]));
                // The level an in-phase half-and-half blend of dry and wet would reach, relative
                // to the input. The wet amplitude ratio is sqrt(full / input). With full / input =
                // 0.25 that is 0.5, averaged with the dry 1 gives 0.75, or about -2.50 dB.
                const double ideal = 20.0 * std::log10((std::sqrt(full[b] / input[b]) + 1.0) / 2.0);
                if (centre <= 10000.0) {
                    low = std::max(low, d);
                } else {
                    // Above 10 kHz the largest gap is kept together with the centre of its band.
                    if (d > high) high = d, highAt = centre;
                    // How far Mix 50, measured against the input, lands from that in-phase ideal;
                    // only the bands above 10 kHz are checked.
                    inPhase = std::max(inPhase, std::fabs(10.0 * std::log10(half[b] / input[b]) - ideal));
                }
            }
            std::printf(
                "%5.0f Hz %-8s Mix 0 vs input (Drive 0/5/10): %.3f dB;  Mix 50 vs 100 at Drive 0: %.2f dB "
                "to 10 kHz, %.2f dB above (at %.0f Hz; %.2f dB from the in-phase blend)\n",
                rate, name, zeroWorst, low, high, highAt, inPhase);
        }
    }

    std::printf("\nAuto Gain: output minus input level of pink noise at -18 dBFS RMS (dB)\n");
    for (double rate : {44100.0, 48000.0}) {
        // The same pink noise serves every grid point at this rate.
        const std::vector<double> x = calibrate::Pink(calibrate::PinkLength(rate));
        double worst = 0.0, worstDrive = 0.0, worstAsymmetry = 0.0, worstResponse = 0.0;
        int count = 0;
        // Drive steps by 0.5, which binary floating point holds exactly, so the loop ends on 10.0.
        // That gives 21 × 4 × 6 = 504 points per rate.
        for (double drive = 0.0; drive <= 10.0; drive += 0.5) {
            for (double asymmetry : {0.0, 3.3, 6.7, 10.0}) {
                for (double response : {-10.0, -6.0, -1.3, 0.0, 3.7, 10.0}) {
                    // Each point sets Drive, Asymmetry and Freq Response with Auto Gain on. The
                    // returned figure is printed as output minus input level in dB.
                    const double gain = calibrate::PinkGainDb(rate, x, [&](Zalt& z) {
                        z.ParamAt(kDrive)->SetValue(drive);
                        z.ParamAt(kAsymmetry)->SetValue(asymmetry);
                        z.ParamAt(kFreqResponse)->SetValue(response);
                        z.ParamAt(kAutoGain)->SetValue(1.0);
                    });
                    ++count;
                    // Ranks by magnitude but keeps the sign. On a tie the earlier point stays.
                    if (std::fabs(gain) > std::fabs(worst))
                        worst = gain, worstDrive = drive, worstAsymmetry = asymmetry, worstResponse = response;
                }
            }
        }
        std::printf(
            "%5.0f Hz: %d points (Drive 0-10 by 0.5 x Asymmetry 4 x Freq Response 6), worst %+.2f dB at "
            "Drive %.1f, Asymmetry %.1f, Freq Response %.1f\n",
            rate, count, worst, worstDrive, worstAsymmetry, worstResponse);
    }
    return 0;
}
