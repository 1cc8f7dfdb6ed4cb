// IUnitInfo: one root unit and the program list of the factory presets.
#include "vst3/vst3_plugin.h"

#include "vst3/abi/constants.h"
#include "vst3/boundary.h"

namespace zalt::vst3 {

using namespace abi;

// One unit only, the root; getUnitInfo answers index 0 and nothing else.
int32 Vst3Plugin::getUnitCount() { return 1; }

tresult Vst3Plugin::getUnitInfo(int32 index, UnitInfo* info) {
    ZALT_HOST_CHECK(info, kInvalidArgument);
    if (index != 0) return kResultFalse;
    *info = UnitInfo{};
    info->id = unit::kRootUnitId;
    info->parentUnitId = unit::kNoParentUnitId;
    vst3::WidenInto(info->name, "Root Unit");
    // The root unit names no program list, in line with getProgramListCount's zero, so a host
    // reaches the preset list only by asking getProgramListInfo for index 0 directly.
    info->programListId = unit::kNoProgramListId;
    return kResultOk;
}

// The list exists (getProgramListInfo answers it) but is not announced here.
int32 Vst3Plugin::getProgramListCount() { return 0; }

tresult Vst3Plugin::getProgramListInfo(int32 index, ProgramListInfo* info) {
    ZALT_HOST_CHECK(info, kInvalidArgument);
    if (index != 0) return kResultFalse;
    *info = ProgramListInfo{};
    // The list takes the preset parameter's id, which is why getProgramName compares listId
    // against kPresetId.
    info->id = static_cast<ProgramListID>(kPresetId);
    vst3::WidenInto(info->name, "Factory Presets");
    // Follows the effect's preset count; an effect without presets gives an empty list.
    info->programCount = Effect().PresetCount();
    return kResultOk;
}

tresult Vst3Plugin::getProgramName(ProgramListID listId, int32 programIndex, String128 name) {
    ZALT_HOST_CHECK(name, kInvalidArgument);
    if (listId != static_cast<ProgramListID>(kPresetId)) return kResultFalse;
    // An index past either end gives a null preset; an empty name is then written and the call
    // still answers kResultOk.
    const PlugPreset* preset = Effect().PresetAt(programIndex);
    vst3::WidenInto128(name, preset ? preset->name : "");
    return kResultOk;
}

// None of these program or unit calls is implemented; getSelectedUnit always answers the root.
tresult Vst3Plugin::getProgramInfo(ProgramListID, int32, CString, String128) { return kNotImplemented; }
tresult Vst3Plugin::hasProgramPitchNames(ProgramListID, int32) { return kNotImplemented; }
tresult Vst3Plugin::getProgramPitchName(ProgramListID, int32, int16, String128) { return kNotImplemented; }
UnitID Vst3Plugin::getSelectedUnit() { return unit::kRootUnitId; }
tresult Vst3Plugin::selectUnit(UnitID) { return kNotImplemented; }
tresult Vst3Plugin::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID*) { return kNotImplemented; }
tresult Vst3Plugin::setUnitProgramData(int32, int32, IBStream*) { return kNotImplemented; }

}  // namespace zalt::vst3
