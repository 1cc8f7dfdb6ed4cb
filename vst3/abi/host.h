// The host context object given to IPluginBase::initialize.
#pragma once

#include "vst3/abi/funknown.h"

namespace zalt::vst3::abi {

class IHostApplication : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

    virtual tresult getName(String128 name) = 0;
    // Both ids point at 16 bytes. Hosts create IMessage and IAttributeList
    // objects this way, with class id = interface id.
    virtual tresult createInstance(TUID cid, TUID interfaceId, void** obj) = 0;
};

// Queried from the host context: whether the host uses a plug-in interface.
class IPlugInterfaceSupport : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x4FB58B9E, 0x9EAA4E0F, 0xAB361C1C, 0xCCB56FEA);

    virtual tresult isPlugInterfaceSupported(const TUID interfaceId) = 0;  // kResultTrue if used
};

}  // namespace zalt::vst3::abi
