// The parameter objects the controller publishes: the record the host reads
// plus what the object needs for its own conversions and text parsing.
#pragma once

#include <string>
#include <vector>

#include "vst3/abi/records.h"

namespace zalt::vst3 {

class HostParam {
public:
    enum class Form { Basic, Range, List };

    // A parameter whose normalised value is its plain value.
    static HostParam Basic(abi::ParamID id, const char* title, const char* units, abi::int32 stepCount,
                           double defaultNormalised, abi::int32 flags);
    // A continuous range min…max; `precision` is the number of decimals shown.
    static HostParam Range(abi::ParamID id, const char* title, const char* units, double min, double max,
                           double defaultPlain, abi::int32 precision, abi::int32 flags);
    // A list of named values; the step count is one less than the entries.
    static HostParam List(abi::ParamID id, const char* title, const char* units, std::vector<std::string> entries,
                          abi::int32 flags);

    const abi::ParameterInfo& Info() const { return info_; }
    abi::ParamID Id() const { return info_.id; }
    Form Kind() const { return form_; }

    double ToPlain(double normalised) const;
    // Parses the host's text; false when nothing can be read from it.
    bool FromText(const std::u16string& text, double& normalised) const;

private:
    Form form_ = Form::Basic;
    abi::ParameterInfo info_{};
    double min_ = 0.0, max_ = 1.0;
    abi::int32 precision_ = 0;
    std::vector<std::u16string> entries_;
};

// Reads a leading decimal number (after blanks and an optional sign), the way
// a user types a value into a host's field: "-10.5 dB" gives -10.5.
// Locale-independent; false for no number, NaN or non-ASCII digits.
bool ReadLeadingNumber(const std::u16string& text, double& value);

class HostParamList {
public:
    void Add(HostParam param) { params_.push_back(std::move(param)); }
    void Clear() { params_.clear(); }
    abi::int32 Count() const { return static_cast<abi::int32>(params_.size()); }
    const HostParam* At(abi::int32 index) const {
        return index >= 0 && index < Count() ? &params_[static_cast<std::size_t>(index)] : nullptr;
    }
    const HostParam* Find(abi::ParamID id) const {
        for (const HostParam& p : params_)
            if (p.Id() == id) return &p;
        return nullptr;
    }

private:
    std::vector<HostParam> params_;
};

}  // namespace zalt::vst3
