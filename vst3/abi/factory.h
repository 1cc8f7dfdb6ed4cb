// The class factory a module hands out from GetPluginFactory.
#pragma once

#include "vst3/abi/funknown.h"
#include "vst3/abi/records.h"

namespace zalt::vst3::abi {

class IPluginFactory : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // `cid` and `interfaceId` point at 16-byte binary TUIDs, not at text.
    virtual tresult createInstance(FIDString cid, FIDString interfaceId, void** obj) = 0;
};

class IPluginFactory2 : public IPluginFactory {
public:
    static constexpr Tuid iid = MakeTuid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr Tuid iid = MakeTuid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    // On Linux the context answers a query for IRunLoop.
    virtual tresult setHostContext(FUnknown* context) = 0;
};

static_assert(sizeof(IPluginFactory3) == sizeof(void*));

}  // namespace zalt::vst3::abi
