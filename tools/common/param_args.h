#pragma once
#include <string>

#include "core/plugin_base.h"

namespace zalt {

// Applies one "NAME=VALUE" setting: NAME is a parameter name (letter case
// ignored), VALUE a plain value (dB, drive amount…) or, for parameters with
// value names ("Output", "on"), one of those. Out-of-range values are refused,
// never clamped. Sets the value only; the caller calls ParameterChanged.
// Answers the parameter index, or -1 with a one-line reason in `error`.
int ApplyParamSetting(PluginBase& plugin, const std::string& setting, std::string& error);

// One line per parameter: name, range, default and unit.
std::string DescribeParams(const PluginBase& plugin);

}  // namespace zalt
