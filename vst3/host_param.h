// The parameter records the controller publishes, in the order hosts list
// them; everything else a host asks of a parameter comes from the one
// parameter view (core/param_view.h).
#pragma once

#include <vector>

#include "core/param_view.h"
#include "vst3/abi/records.h"

namespace zalt::vst3 {

// The record of one parameter of the view. `units` is passed apart: the
// controller leaves it out for a value that has its own name.
abi::ParameterInfo InfoOf(abi::ParamID id, const PlugParam& p, const char* units, abi::int32 flags);
// The record of the program-change parameter over `presets` presets.
abi::ParameterInfo PresetInfo(abi::ParamID id, abi::int32 presets);

class HostParamList {
public:
    void Add(const abi::ParameterInfo& info) { params_.push_back(info); }
    void Clear() { params_.clear(); }
    abi::int32 Count() const { return static_cast<abi::int32>(params_.size()); }
    const abi::ParameterInfo* At(abi::int32 index) const {
        return index >= 0 && index < Count() ? &params_[static_cast<std::size_t>(index)] : nullptr;
    }
    const abi::ParameterInfo* Find(abi::ParamID id) const {
        for (const abi::ParameterInfo& p : params_)
            if (p.id == id) return &p;
        return nullptr;
    }

private:
    std::vector<abi::ParameterInfo> params_;
};

}  // namespace zalt::vst3
