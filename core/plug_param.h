#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zalt {

enum class ParamKind : std::int32_t { None = 0, Boolean = 1, Integer = 2, Enumeration = 3, Continuous = 4 };

struct DisplayTextEntry {
    std::int32_t value = 0;
    char text[32] = {};
};

// One automatable setting: its range, its plain value and the one mapping
// between plain values and the normalised 0…1 scale of hosts and controls.
//
// The value is atomic because the host's controller may set it on the
// user-interface thread (without the processing lock) while the audio thread
// reads it at block start; relaxed ordering suffices for a single double.
class PlugParam {
public:
    ParamKind kind = ParamKind::None;
    double min = 0.0;
    double max = 1.0;
    double step = 1.0;
    double shape = 1.0;
    double defaultValue = 0.0;
    std::int32_t displayPrecision = 0;
    char name[32] = {};
    char unitLabel[32] = {};
    bool automatable = true;
    std::vector<DisplayTextEntry> displayTexts;

    PlugParam() = default;
    PlugParam(const PlugParam&) = delete;
    PlugParam& operator=(const PlugParam&) = delete;

    double Value() const { return value_.load(std::memory_order_relaxed); }
    void SetValue(double v) {
        value_.store(v, std::memory_order_relaxed);
        if (changes_) changes_->fetch_add(1, std::memory_order_release);
    }
    // Every SetValue from now on also counts one up in `counter` (the
    // owner's count of value changes, which outlives this parameter).
    void CountChangesIn(std::atomic<std::uint32_t>* counter) { changes_ = counter; }

    void Define(const char* paramName, double def, double lo, double hi, double stepSize, const char* unit);
    void DefineBoolean(const char* paramName, double def);
    void DefineEnumeration(const char* paramName, double def, int count);
    void AddDisplayText(std::int32_t v, const char* text);

    // Normalised to plain through PlainOf; NaN leaves the value as it is.
    void SetFromNormalised(double normalised);
    // The one mapping from the normalised scale to plain values, used in
    // that direction by every format and the editor: values outside 0…1 are
    // taken as the nearest end, a stepped parameter lands on its nearest
    // step; NaN stays NaN (the caller decides what it means).
    double PlainOf(double normalised) const;
    // Its inverse for plain values in range; others count as the nearest end.
    double ToNormalised(double plain) const;
    double Normalised() const { return ToNormalised(Value()); }
    std::string ValueText(double plain) const;
    // The same text into a caller's buffer (truncated, always terminated),
    // for the editor's readout, which formats without allocating.
    void ValueTextInto(double plain, char* out, std::size_t capacity) const;
    const char* DisplayTextOf(std::int32_t v) const;

    // Plain value clamped into min…max (NaN gives the default): what a
    // stored value becomes when it is read back.
    double ClampStored(double plain) const;

private:
    std::atomic<double> value_{0.0};
    std::atomic<std::uint32_t>* changes_ = nullptr;
};

// Copies text into a field of `capacity` bytes, truncating and always
// terminating (nothing for a null field or no room). Any thread; no allocation.
inline void CopyText(char* field, std::size_t capacity, const char* text) {
    if (field == nullptr || capacity == 0) return;
    std::size_t i = 0;
    if (text)
        for (; i + 1 < capacity && text[i] != '\0'; ++i) field[i] = text[i];
    field[i] = '\0';
}
template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
    CopyText(field, N, text);
}

}  // namespace zalt
