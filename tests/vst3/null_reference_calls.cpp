// A faulty host passes null where the interface declares a reference; at the
// binary level that is just a null pointer. C++ cannot form such a reference
// without undefined behaviour, so these calls live in a file that the
// undefined-behaviour checker leaves alone (see CMakeLists.txt): what is
// tested is the plug-in's own check, not the test's way of calling it.
#include "null_reference_calls.h"

namespace zalt::testing {

template <typename T>
static T& NullReference() {
    T* volatile p = nullptr;
    return *p;
}

std::vector<vst::tresult> CallWithNullReferences(Vst3Plugin& fx) {
    using namespace vst;
    IUnitInfo& units = fx;
    char16 text[] = u"1.0";
    return {
        fx.getParameterInfo(0, NullReference<ParameterInfo>()),
        fx.getBusInfo(media_type::kAudio, bus_direction::kInput, 0, NullReference<BusInfo>()),
        fx.getParamValueByString(0, text, NullReference<ParamValue>()),
        units.getUnitInfo(0, NullReference<UnitInfo>()),
        units.getProgramListInfo(0, NullReference<ProgramListInfo>()),
        fx.setupProcessing(NullReference<ProcessSetup>()),
        fx.process(NullReference<ProcessData>()),
        fx.getBusArrangement(bus_direction::kOutput, 0, NullReference<SpeakerArrangement>()),
    };
}

}  // namespace zalt::testing
