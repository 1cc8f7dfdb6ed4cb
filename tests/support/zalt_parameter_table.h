// The effect's parameters defined on any plug-in base, for tests of the
// core, the binding and the editor that run without the effect itself.
#pragma once

#include "core/param_table.h"
#include "core/plugin_base.h"

namespace zalt::testing {

// Defines as many of the table's parameters as the base has, stored the
// way the effect stores them (the first release's in the list, the others
// in the block).
inline void DefineZaltParameterTable(PluginBase& p) {
    for (const ParamDescriptor& d : kZaltParams)
        if (PlugParam* param = p.ParamAt(d.id)) DefineFromDescriptor(*param, d);
    p.SetStateListCount(kFirstReleaseParamCount);
}

}  // namespace zalt::testing
