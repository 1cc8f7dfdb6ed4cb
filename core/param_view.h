// What every plug-in format publishes of the parameters, written once: the
// effect's parameters and the host's own bypass, each with its id, name,
// unit, steps and default, its texts both ways and the one mapping between
// normalised and plain values (PlugParam::PlainOf and ToNormalised). A
// wrapper only puts these facts into its format's records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/plug_param.h"

namespace zalt {

class PluginBase;

// The host's own bypass switch, with the same id in every format: "bpas".
inline constexpr std::uint32_t kHostBypassId = 0x62706173;

// The host bypass as a parameter: "Bypass", off or on, default off. Its value
// lives in the effect (PluginBase::hostBypass), not in this object. Any
// thread after the first call (which the wrappers make while publishing).
const PlugParam& HostBypassParam();

// How many steps lie between a parameter's first and last value as hosts
// count them: 0 for a continuous range, one less than its values otherwise.
std::int32_t StepCount(const PlugParam& p);
// Whether its values have names, so a host shows it as a list.
bool HasNamedValues(const PlugParam& p);
// The unit a host shows beside the parameter, chosen once when the host
// learns of it: none while its current value has a name of its own
// ("Off" needs no "dB"), its unit label otherwise.
const char* UnitShown(const PlugParam& p);
// What the effect keeps when it is handed a plain value: clamped into the
// range, a stepped parameter on its nearest step (NaN gives the default).
double SettledPlain(const PlugParam& p, double plain);

// A user's text as a plain value: a named value by its name or an
// unambiguous beginning of it, in any case ("out", "HIGH", "on"); a number
// otherwise, with or without the parameter's unit ("-3", "+3.0dB", "50 %"),
// clamped into the range. False for anything else (no number, trailing
// words, NaN or infinity). Any thread; no allocation; no lock.
bool TextToPlain(const PlugParam& p, const char* text, double& plain);

// A leading decimal number after blanks and an optional plus sign, as typed
// into a host's field ("-10.5 dB" gives -10.5); `end` is where reading
// stopped. Locale-independent; false for no number, NaN or infinity.
bool ReadLeadingNumber(const char* text, double& value, const char** end = nullptr);

// The host-visible parameters of one effect: its own, indices 0…n−1 with
// their index as id, then the host bypass. No allocation; no lock.
class ParamView {
public:
    explicit ParamView(const PluginBase& effect) : effect_(&effect) {}
    // The effect's parameters plus the host bypass.
    std::uint32_t Count() const;
    // The id at a position of that order; kHostBypassId last.
    std::uint32_t IdAt(std::uint32_t index) const;
    // The parameter an id names, the host bypass included; null for others.
    const PlugParam* Find(std::uint32_t id) const;
    // The plain value an id names now: the host bypass's 0 or 1 from the
    // effect's flag. 0 for an id Find does not know.
    double Value(std::uint32_t id) const;

private:
    const PluginBase* effect_;
};

}  // namespace zalt
