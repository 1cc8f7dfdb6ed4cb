#include "vst3/host_param.h"

#include <charconv>
#include <cmath>

#include "vst3/abi/constants.h"
#include "vst3/boundary.h"

namespace zalt::vst3 {

namespace {
abi::ParameterInfo MakeInfo(abi::ParamID id, const char* title, const char* units, abi::int32 stepCount,
                            double defaultNormalised, abi::int32 flags) {
    abi::ParameterInfo info{};
    info.id = id;
    WidenInto(info.title, title);
    WidenInto(info.units, units);
    info.stepCount = stepCount;
    info.defaultNormalizedValue = defaultNormalised;
    info.unitId = abi::unit::kRootUnitId;
    info.flags = flags;
    return info;
}
}  // namespace

HostParam HostParam::Basic(abi::ParamID id, const char* title, const char* units, abi::int32 stepCount,
                           double defaultNormalised, abi::int32 flags) {
    HostParam p;
    p.form_ = Form::Basic;
    p.info_ = MakeInfo(id, title, units, stepCount, defaultNormalised, flags);
    return p;
}

HostParam HostParam::Range(abi::ParamID id, const char* title, const char* units, double min, double max,
                           double defaultPlain, abi::int32 precision, abi::int32 flags) {
    HostParam p;
    p.form_ = Form::Range;
    p.min_ = min;
    p.max_ = max;
    p.precision_ = precision;
    const double span = max - min;
    double def = span != 0.0 ? (defaultPlain - min) / span : 0.0;
    // Hosts reject defaults outside 0…1; a default defined off the range is shown at the nearer end.
    if (!(def >= 0.0)) def = 0.0;
    if (def > 1.0) def = 1.0;
    p.info_ = MakeInfo(id, title, units, 0, def, flags);
    return p;
}

HostParam HostParam::List(abi::ParamID id, const char* title, const char* units, std::vector<std::string> entries,
                          abi::int32 flags) {
    HostParam p;
    p.form_ = Form::List;
    for (const std::string& e : entries) p.entries_.push_back(Widen(e.c_str()));
    const abi::int32 steps = entries.empty() ? 0 : static_cast<abi::int32>(entries.size()) - 1;
    p.info_ = MakeInfo(id, title, units, steps, 0.0, flags | abi::param_flags::kIsList);
    return p;
}

double HostParam::ToPlain(double v) const {
    switch (form_) {
        case Form::Range:
            return min_ + v * (max_ - min_);
        case Form::List: {
            // Computed in floating point: a NaN or huge value must not reach an integer conversion.
            const double steps = info_.stepCount;
            const double index = std::trunc(v * (steps + 1.0));
            return index < steps ? index : steps;
        }
        case Form::Basic:
            break;
    }
    return v;
}

bool HostParam::FromText(const std::u16string& text, double& normalised) const {
    if (form_ == Form::List) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i] != text) continue;
            normalised = info_.stepCount > 0 ? static_cast<double>(i) / info_.stepCount : 0.0;
            return true;
        }
        return false;
    }
    double x = 0.0;
    if (!ReadLeadingNumber(text, x)) return false;
    if (form_ == Form::Range) {
        if (x < min_) x = min_;
        if (x > max_) x = max_;
        normalised = max_ != min_ ? (x - min_) / (max_ - min_) : 0.0;
        return true;
    }
    normalised = x;
    return true;
}

bool ReadLeadingNumber(const std::u16string& text, double& value) {
    std::string narrow;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i < text.size() && text[i] == u'+') ++i;
    for (; i < text.size() && text[i] < 0x80; ++i) narrow.push_back(static_cast<char>(text[i]));
    double x = 0.0;
    const auto [end, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), x);
    if (ec != std::errc() || end == narrow.data() || std::isnan(x)) return false;
    value = x;
    return true;
}

}  // namespace zalt::vst3
