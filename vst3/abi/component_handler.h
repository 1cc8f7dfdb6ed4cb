// Host-side objects the controller reports edits and changes to.
#pragma once

#include "vst3/abi/funknown.h"

namespace zalt::vst3::abi {

class IContextMenu;
class IPlugView;

class IComponentHandler : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;  // restart_flags
};

class IComponentHandler2 : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);

    virtual tresult setDirty(TBool state) = 0;
    virtual tresult requestOpenEditor(FIDString name) = 0;
    virtual tresult startGroupEdit() = 0;
    virtual tresult finishGroupEdit() = 0;
};

class IComponentHandler3 : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB);

    // `paramId` may be null. The caller owns one reference to the result,
    // which may be null.
    virtual IContextMenu* createContextMenu(IPlugView* plugView, const ParamID* paramId) = 0;
};

class IComponentHandlerBusActivation : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x067D02C1, 0x5B4E274D, 0xA92D90FD, 0x6EAF7240);

    virtual tresult requestBusActivation(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
};

// Host interfaces known here by id only; their methods are not declared.
inline constexpr Tuid kIidIProgress = MakeTuid(0x00C9DC5B, 0x9D904254, 0x91A388C8, 0xB4E91B69);
inline constexpr Tuid kIidIComponentHandlerSystemTime = MakeTuid(0xF9E53056, 0xD1554CD5, 0xB7695E1B, 0x7B0F7745);

}  // namespace zalt::vst3::abi
