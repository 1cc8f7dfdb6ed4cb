/*
 * Turns "NAME=VALUE" settings into parameter values and lists the parameters as text.
 * ApplyParamSetting trims both halves and finds the parameter by case-insensitive name. It tries
 * the parameter's display texts before reading VALUE as a number, then checks that number against
 * the parameter's kind and range. Each refusal explains itself with ValidNames or ValueNames, so
 * the message shows what would be accepted. DescribeParams uses the same Number and ValueNames
 * formatting, so the listing and the error messages show ranges the same way.
 */
#include "tools/common/param_args.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace zalt {

namespace {

// Compares up to the end of the shorter string, then requires both to end at the same point, so
// "Drive" matches neither "Drive2" nor "Dri".
bool EqualsIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Uses the stream's default formatting of six significant digits, so 0.5 prints as "0.5" and 20 as
// "20", with no trailing zeros.
std::string Number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string ValidNames(const PluginBase& plugin) {
    std::string names;
    for (int i = 0; i < plugin.ParamCount(); ++i) {
        if (i) names += ", ";
        names += plugin.ParamAt(i)->name;
    }
    return names;
}

std::string ValueNames(const PlugParam& p) {
    std::string names;
    for (const DisplayTextEntry& e : p.displayTexts) {
        if (!names.empty()) names += ", ";
        names += std::string("\"") + e.text + "\" (" + std::to_string(e.value) + ")";
    }
    return names;
}

}  // namespace

int ApplyParamSetting(PluginBase& plugin, const std::string& setting, std::string& error) {
    const std::size_t eq = setting.find('=');
    if (eq == std::string::npos) {
        error = "expected NAME=VALUE, got \"" + setting + "\"";
        return -1;
    }
    // Only the first '=' splits the setting and surrounding spaces are dropped, so "Input Trim =
    // -3" gives the name "Input Trim" and the text "-3".
    const std::string name = Trim(setting.substr(0, eq));
    const std::string text = Trim(setting.substr(eq + 1));
    int index = -1;
    // Stops at the first match, so if two names differ only in letter case, the lower index wins.
    for (int i = 0; i < plugin.ParamCount() && index < 0; ++i)
        if (EqualsIgnoringCase(name, plugin.ParamAt(i)->name)) index = i;
    if (index < 0) {
        error = "unknown parameter \"" + name + "\"; valid names: " + ValidNames(plugin);
        return -1;
    }
    PlugParam& p = *plugin.ParamAt(index);
    for (const DisplayTextEntry& e : p.displayTexts) {
        // Entries with empty text are skipped. A named value is tried before the text is read as a
        // number.
        if (e.text[0] != '\0' && EqualsIgnoringCase(text, e.text)) {
            p.SetValue(e.value);
            return index;
        }
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    // The whole text must be consumed and give a finite, representable number, so "6.5dB", "inf"
    // and "1e999" are refused, while "6.5" gives v = 6.5.
    const bool whole = end != begin && *end == '\0' && errno != ERANGE && std::isfinite(v);
    const bool stepped = p.kind != ParamKind::Continuous;
    // A stepped parameter needs a whole value: 2.0 passes and 2.5 fails. A continuous parameter
    // takes any value in range.
    const bool onStep = !stepped || std::floor(v) == v;
    if (!whole || !onStep || v < p.min || v > p.max) {
        error = std::string("invalid value \"") + text + "\" for " + p.name + ": expected " +
                (stepped ? "a whole number" : "a number") + " from " + Number(p.min) + " to " + Number(p.max);
        if (p.unitLabel[0]) error += std::string(" ") + p.unitLabel;
        if (!p.displayTexts.empty()) error += " or one of " + ValueNames(p);
        return -1;
    }
    // Only the stored value changes here; notifying the effect is left to the caller.
    p.SetValue(v);
    return index;
}

std::string DescribeParams(const PluginBase& plugin) {
    std::ostringstream out;
    for (int i = 0; i < plugin.ParamCount(); ++i) {
        const PlugParam& p = *plugin.ParamAt(i);
        out << p.name << ": " << Number(p.min) << " to " << Number(p.max) << ", default " << Number(p.defaultValue);
        if (p.unitLabel[0]) out << ", unit " << p.unitLabel;
        if (!p.displayTexts.empty()) out << ", values " << ValueNames(p);
        out << "\n";
    }
    return out.str();
}

}  // namespace zalt
