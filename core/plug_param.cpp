/*
 * Gives PlugParam its behaviour: ranges defined by kind, a normalised/plain mapping bent by the
 * exponent `shape`, value texts, and clamping of stored values. DefineBoolean and
 * DefineEnumeration set the kind before calling Define, which keeps a kind already set and fills
 * in the range. DefineFromDescriptor builds a parameter from a table row the same way, then adds
 * the shape and the value names. PlainOf and ToNormalised both read min, max, step and shape, so
 * these must be set before values pass through either one.
 */
#include "core/plug_param.h"

#include "core/param_table.h"

#include <cmath>
#include <cstdio>

namespace zalt {

void PlugParam::Define(const char* paramName, double def, double lo, double hi, double stepSize, const char* unit) {
    // None becomes Continuous; a Boolean or Enumeration kind set by the caller stays.
    if (kind == ParamKind::None) kind = ParamKind::Continuous;
    CopyText(name, paramName);
    CopyText(unitLabel, unit);
    min = lo;
    SetValue(def);
    step = stepSize;
    defaultValue = def;
    // With a positive step, a range shorter than one step is widened to one step (lo 0, hi 0.3,
    // step 0.5 gives max 0.5), which also keeps max − min nonzero for ToNormalised.
    max = (lo + stepSize > hi) ? lo + stepSize : hi;
    displayPrecision = 0;
    double s = stepSize;
    // Shown decimals are the places the step needs, at most 6: step 0.25 becomes 2.5, then 25,
    // giving 2.
    while (std::floor(s) != s && displayPrecision < 6) {
        ++displayPrecision;
        s *= 10.0;
    }
}

void PlugParam::DefineBoolean(const char* paramName, double def) {
    kind = ParamKind::Boolean;
    Define(paramName, def, 0.0, 1.0, 1.0, "");
    // Names for 0 and 1, matching the 0…1 range Define was just given.
    AddDisplayText(0, "off");
    AddDisplayText(1, "on");
}

void PlugParam::DefineEnumeration(const char* paramName, double def, int count) {
    kind = ParamKind::Enumeration;
    // count values from 0 to count − 1 in steps of 1; names come separately through
    // AddDisplayText.
    Define(paramName, def, 0.0, static_cast<double>(count - 1), 1.0, "");
}

void PlugParam::AddDisplayText(std::int32_t v, const char* text) {
    DisplayTextEntry entry;
    entry.value = v;
    CopyText(entry.text, text);
    displayTexts.push_back(entry);
}

void PlugParam::SetFromNormalised(double n) {
    if (!std::isnan(n)) SetValue(PlainOf(n));
}

double PlugParam::PlainOf(double n) const {
    if (std::isnan(n)) return n;
    if (n < 0.0) n = 0.0;
    if (n > 1.0) n = 1.0;
    // shape bends the curve: with shape 2, n = 0.5 gives min plus a quarter of the range.
    double v = min + std::pow(n, shape) * (max - min);
    // Stepped kinds round to the nearest multiple of step.
    if (kind != ParamKind::Continuous) v = std::floor(v / step + 0.5) * step;
    // Rounding up can pass max, so the result is capped at it.
    return v < max ? v : max;
}

double PlugParam::ToNormalised(double x) const {
    if (x < min) x = min;
    if (x > max) x = max;
    // The NaN test comes after the clamps because comparisons with NaN are false, so NaN passes
    // through both of them.
    if (std::isnan(x)) x = min;
    // 1/shape undoes the power in PlainOf: with shape 2 and a plain value halfway through the
    // range, the result is about 0.707.
    return std::pow((x - min) / (max - min), 1.0 / shape);
}

static std::int32_t TruncateToInt32(double x) {
    // x == x is false only for NaN.
    if (!(x == x)) return 0;
    // Values beyond int32 saturate, so the cast below is always defined.
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(x);
}

std::string PlugParam::ValueText(double x) const {
    char buf[32];
    ValueTextInto(x, buf, sizeof buf);
    return buf;
}

void PlugParam::ValueTextInto(double x, char* out, std::size_t capacity) const {
    if (out == nullptr || capacity == 0) return;
    const char* text = nullptr;
    if (!displayTexts.empty()) {
        // Names are looked up by the value truncated toward zero, so 1.9 finds the entry for 1.
        const std::int32_t i = TruncateToInt32(x);
        for (const DisplayTextEntry& e : displayTexts) {
            if (e.value != i) continue;
            // The first entry holding this value decides; if its name is empty, the number is
            // shown instead.
            if (e.text[0] != '\0') text = e.text;
            break;
        }
    }
    char buf[64];
    if (text == nullptr) {
        if (displayPrecision > 0)
            std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(displayPrecision), x);
        else
            std::snprintf(buf, sizeof buf, "%d", static_cast<int>(TruncateToInt32(x)));
        // The text is cut to 31 characters, so it fits the 32-byte buffer ValueText passes.
        buf[31] = '\0';
        text = buf;
    }
    CopyText(out, capacity, text);
}

const char* PlugParam::DisplayTextOf(std::int32_t v) const {
    for (const DisplayTextEntry& e : displayTexts)
        if (e.value == v) return e.text;
    return "";
}

double PlugParam::ClampStored(double x) const {
    if (std::isnan(x)) return defaultValue;
    if (x < min) return min;
    if (x > max) return max;
    return x;
}

void DefineFromDescriptor(PlugParam& param, const ParamDescriptor& d) {
    switch (d.kind) {
        case ParamKind::Boolean:
            param.kind = ParamKind::Boolean;
            param.Define(d.name, d.defaultValue, 0.0, 1.0, 1.0, d.unit);
            break;
        case ParamKind::Enumeration:
            // The value count comes from the descriptor's range (min 0 and max 3 give 4 values),
            // while the parameter's own range always starts at 0.
            param.DefineEnumeration(d.name, d.defaultValue, static_cast<int>(d.max - d.min) + 1);
            break;
        default:
            param.kind = d.kind;
            param.Define(d.name, d.defaultValue, d.min, d.max, d.step, d.unit);
            break;
    }
    // Define leaves shape alone, so it is set afterwards for every kind.
    param.shape = d.shape;
    for (int i = 0; i < d.valueTextCount; ++i)
        param.AddDisplayText(static_cast<std::int32_t>(d.min) + i, d.valueTexts[i]);
}

}  // namespace zalt
