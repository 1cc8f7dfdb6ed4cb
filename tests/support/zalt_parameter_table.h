// The effect's eight parameters defined on any plug-in base, for tests of the
// core, the binding and the editor that run without the effect itself.
#pragma once

#include "core/param_table.h"
#include "core/plugin_base.h"

namespace zalt::testing {

inline void DefineZaltParameterTable(PluginBase& p) {
    for (const ParamDescriptor& d : kZaltParams) DefineFromDescriptor(*p.ParamAt(d.id), d);
}

}  // namespace zalt::testing
