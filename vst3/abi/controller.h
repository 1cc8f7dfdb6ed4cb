// Edit-controller interfaces, implemented on the controller object.
#pragma once

#include "vst3/abi/plugin_base.h"
#include "vst3/abi/records.h"

namespace zalt::vst3::abi {

// Only pointers to these types appear below, so incomplete declarations are enough here.
class IBStream;
class IComponentHandler;
class IPlugView;

// Its methods come after initialize and terminate from IPluginBase in the vtable, so the order of
// the declarations below is part of the binary interface; inserting, removing or reordering one
// shifts every later slot.
class IEditController : public IPluginBase {
public:
    static constexpr Tuid iid = MakeTuid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

    // The processor's state, so the controller can follow it.
    virtual tresult setComponentState(IBStream* state) = 0;
    // Controller-only state.
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo* info) = 0;
    // The text is written into the caller's String128 buffer, which is 256 bytes by the offsets
    // pinned in records.h.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) = 0;
    // These two return the converted value directly, so there is no result code through which an
    // unknown id could be reported.
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    // `name` is kEditorViewName; the returned view carries one reference for the caller.
    virtual IPlugView* createView(FIDString name) = 0;
};

// Derives from FUnknown, not from IEditController, so a host reaches it through queryInterface on
// the controller.
class IEditController2 : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);

    virtual tresult setKnobMode(KnobMode mode) = 0;
    virtual tresult openHelp(TBool onlyCheck) = 0;
    virtual tresult openAboutBox(TBool onlyCheck) = 0;
};

class IMidiMapping : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

    // The assignment is written through `id`; by the rules in funknown.h a host may pass null
    // there, and the callee checks it.
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                                ParamID* id) = 0;
};

class IEditControllerHostEditing : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0xC1271208, 0x70594098, 0xB9DD34B3, 0x6BB0195E);

    virtual tresult beginEditFromHost(ParamID paramId) = 0;
    virtual tresult endEditFromHost(ParamID paramId) = 0;
};

// Holds only while the inheritance chain has no data members; adding one would make the object
// larger than the vtable pointer and fail the build.
static_assert(sizeof(IEditController) == sizeof(void*));

}  // namespace zalt::vst3::abi
