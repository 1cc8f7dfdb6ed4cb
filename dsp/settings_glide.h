#pragma once
#include <cmath>
#include <cstdint>

#include "dsp/zalt_chain.h"

namespace zalt {

// Moves the continuous settings (trims, drive, tone, crosstalk, Mix) and
// Auto Gain's 0/1 to new values with a straight ramp of kGlideSeconds instead
// of a step, so that automation, knob moves and switching Auto Gain are free
// of zipper noise and clicks. The other discrete settings (VU Mode, Bypass,
// Quality) are taken at once.
//
// The caller cuts its frames into pieces of at most NextPiece() frames and
// calls Advance(n) before each: the piece's coefficients come from
// Current() at its end, and its gains move per sample from where the last
// piece left them to those of Current(). While anything moves a piece is at most kStride
// frames, so coefficients follow every kStride samples; a ramp ends on a
// piece boundary exactly on its target, after which the settings are the
// target bit for bit and the chain runs as if nothing had moved.
class SettingsGlide {
public:
    static constexpr double kGlideSeconds = 0.005;
    static constexpr std::int32_t kStride = 32;

    // Everything at `s` at once, nothing moving.
    void Snap(const ZaltSettings& s) {
        current_ = s;
        for (Ramp& r : ramps_) r.remaining = 0;
    }

    // New targets. A continuous setting whose target changed starts a new
    // ramp from where it stands now; the discrete ones change at once.
    void Retarget(const ZaltSettings& s, double sampleRate) {
        const double* wanted[kCount] = {&s.inputTrim, &s.drive,        &s.outputCompensation,
                                        &s.asymmetry, &s.freqResponse, &s.crosstalkLevel,
                                        &s.mix,       &s.autoGain};
        for (int k = 0; k < kCount; ++k) {
            Ramp& r = ramps_[k];
            const double target = r.remaining > 0 ? r.target : Field(k);
            if (*wanted[k] == target) continue;
            r.target = *wanted[k];
            // At least one frame, so a ramp always has somewhere to go.
            const double frames = std::floor(kGlideSeconds * sampleRate + 0.5);
            r.remaining = frames >= 1.0 ? static_cast<std::int32_t>(frames) : 1;
        }
        current_.vuMode = s.vuMode;
        current_.bypassed = s.bypassed;
        current_.quality = s.quality;
    }

    bool Moving() const {
        for (const Ramp& r : ramps_)
            if (r.remaining > 0) return true;
        return false;
    }

    // The longest next piece, up to `frames`.
    std::int32_t NextPiece(std::int32_t frames) const {
        std::int32_t n = frames;
        for (const Ramp& r : ramps_) {
            if (r.remaining <= 0) continue;
            if (n > kStride) n = kStride;
            if (n > r.remaining) n = r.remaining;
        }
        return n;
    }

    // n frames on, n no more than NextPiece allowed.
    void Advance(std::int32_t n) {
        if (n <= 0) return;
        for (int k = 0; k < kCount; ++k) {
            Ramp& r = ramps_[k];
            if (r.remaining <= 0) continue;
            double& v = Field(k);
            if (n >= r.remaining) {
                v = r.target;
                r.remaining = 0;
            } else {
                v = v + (r.target - v) * (static_cast<double>(n) / r.remaining);
                r.remaining -= n;
            }
        }
    }

    const ZaltSettings& Current() const { return current_; }

private:
    static constexpr int kCount = 8;
    struct Ramp {
        double target = 0.0;
        std::int32_t remaining = 0;  // frames until the target is reached
    };

    double& Field(int k) {
        double* fields[kCount] = {&current_.inputTrim, &current_.drive,        &current_.outputCompensation,
                                  &current_.asymmetry, &current_.freqResponse, &current_.crosstalkLevel,
                                  &current_.mix,       &current_.autoGain};
        return *fields[k];
    }
    double Field(int k) const { return const_cast<SettingsGlide*>(this)->Field(k); }

    ZaltSettings current_;
    Ramp ramps_[kCount];
};

}  // namespace zalt
