// Initialisation and termination of a plug-in object.
#pragma once

#include "vst3/abi/funknown.h"

namespace zalt::vst3::abi {

class IPluginBase : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

    // `context` is the host object; query it for IHostApplication.
    virtual tresult initialize(FUnknown* context) = 0;
    // Drops every host reference. Hosts may call it more than once.
    virtual tresult terminate() = 0;
};

static_assert(sizeof(IPluginBase) == sizeof(void*));

}  // namespace zalt::vst3::abi
