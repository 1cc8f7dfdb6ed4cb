// The effect's eight parameters defined on any plug-in base, for tests of the
// core, the binding and the editor that run without the effect itself.
#pragma once

#include "core/plugin_base.h"

namespace zalt::testing {

inline void DefineZaltParameterTable(PluginBase& p) {
    p.ParamAt(0)->Define("Input Trim", 0, -20, 20, 0.1, "dB");
    p.ParamAt(1)->Define("Drive", 0, 0, 10, 0.01, "");
    p.ParamAt(2)->Define("Output Compensation", 0, -20, 20, 0.1, "dB");
    p.ParamAt(3)->Define("Asymmetry", 5, 0, 10, 0.01, "");
    p.ParamAt(4)->Define("Freq Response", 0, -10, 10, 0.1, "");
    p.ParamAt(5)->Define("Crosstalk Level", -90, -120, -60, 0.1, "dB");
    PlugParam* vu = p.ParamAt(6);
    vu->DefineEnumeration("VU Mode", 0, 3);
    vu->AddDisplayText(0, "Input");
    vu->AddDisplayText(1, "RMS Difference Out-In");
    vu->AddDisplayText(2, "Output");
    p.ParamAt(7)->DefineBoolean("Bypass", 0);
}

}  // namespace zalt::testing
