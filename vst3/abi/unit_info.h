// Units and program lists.
#pragma once

#include "vst3/abi/funknown.h"
#include "vst3/abi/records.h"

namespace zalt::vst3::abi {

// A forward declaration suffices because IBStream appears here only as a pointer parameter.
class IBStream;

// Plug-in side interface, obtained by a query with its iid. Methods that fill a String128 write
// into a caller-owned array of 128 UTF-16 units.
class IUnitInfo : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo* info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo* info) = 0;
    // The name is identified by a program-list id and an index within that list.
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    // Maps one channel of a bus, identified by media type, direction and index, to the unit that
    // owns it, returned through unitId.
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID* unitId) = 0;
    // The first argument may be either a program-list id or a unit id, as its name says; the data
    // arrives as a stream.
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
};

// Host side.
class IUnitHandler : public FUnknown {
public:
    // Host side interface; the plug-in calls it to report that the selected unit or a program list
    // has changed.
    static constexpr Tuid iid = MakeTuid(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);

    virtual tresult notifyUnitSelection(UnitID unitId) = 0;
    virtual tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) = 0;
};

// Unit interfaces known here by id only; their methods are not declared.
inline constexpr Tuid kIidIUnitHandler2 = MakeTuid(0xF89F8CDF, 0x699E4BA5, 0x96AAC9A4, 0x81452B01);
// With no methods declared, these ids serve only to compare against, or pass in, interface
// queries.
inline constexpr Tuid kIidIProgramListData = MakeTuid(0x8683B01F, 0x7B354F70, 0xA2651DEC, 0x353AF4FF);
inline constexpr Tuid kIidIUnitData = MakeTuid(0x6C389611, 0xD391455D, 0xB870B833, 0x94A0EFDD);

}  // namespace zalt::vst3::abi
