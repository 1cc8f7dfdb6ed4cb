/*
 * Builds the abi::ParameterInfo records the controller publishes. InfoOf takes a PlugParam's name,
 * step count, normalised default and named values, and PresetInfo builds the program-change
 * record. Both go through MakeInfo, which zero-fills the record, widens the texts byte by byte and
 * places every parameter in the root unit.
 */
#include "vst3/host_param.h"

#include "vst3/abi/constants.h"
#include "vst3/boundary.h"

namespace zalt::vst3 {

namespace {
abi::ParameterInfo MakeInfo(abi::ParamID id, const char* title, const char* units, abi::int32 stepCount,
                            double defaultNormalised, abi::int32 flags) {
    // Value-initialisation zeroes every field not set below, so a field such as the short title
    // stays an empty string.
    abi::ParameterInfo info{};
    info.id = id;
    // The array overload takes the field's size from its type, so a long title is cut to fit and
    // still terminated.
    WidenInto(info.title, title);
    WidenInto(info.units, units);
    info.stepCount = stepCount;
    info.defaultNormalizedValue = defaultNormalised;
    info.unitId = abi::unit::kRootUnitId;
    info.flags = flags;
    return info;
}
}  // namespace

abi::ParameterInfo InfoOf(abi::ParamID id, const PlugParam& p, const char* units, abi::int32 flags) {
    // A default defined off the range is shown at the nearer end: hosts reject defaults outside 0…1.
    const double def = p.ToNormalised(p.defaultValue);
    // kIsList is added to whatever flags the caller passed, and only when the parameter has named
    // values.
    if (HasNamedValues(p)) flags |= abi::param_flags::kIsList;
    return MakeInfo(id, p.name, units, StepCount(p), def, flags);
}

abi::ParameterInfo PresetInfo(abi::ParamID id, abi::int32 presets) {
    // The preset count is passed as the step count, and the default of 0.0 selects the first
    // preset.
    return MakeInfo(id, "Preset", "", presets, 0.0, abi::param_flags::kIsProgramChange);
}

}  // namespace zalt::vst3
