#pragma once
#include <vector>

#include "vst3/vst3_plugin.h"

namespace zalt::testing {

// Every entry that takes a record by reference, called with a null one.
std::vector<vst::tresult> CallWithNullReferences(Vst3Plugin& fx);

}  // namespace zalt::testing
