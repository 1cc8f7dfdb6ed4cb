// The params extension: the effect's parameter table plus the host's bypass.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "clap/boundary.h"
#include "clap/clap_plugin.h"
#include "clap/extension_tables.h"
#include "core/param_events.h"
#include "core/param_table.h"

namespace zalt::clap {

namespace {

constexpr const char* kHostBypassTexts[] = {"off", "on"};

// Copies text into a field of `capacity` bytes, truncating and terminating.
void CopyInto(char* field, std::size_t capacity, const char* text) {
    std::size_t i = 0;
    for (; text && i + 1 < capacity && text[i] != '\0'; ++i) field[i] = text[i];
    field[i] = '\0';
}

// A leading decimal number after blanks and an optional plus sign, as typed
// into a host's field: "-10.5 dB" gives -10.5. Locale-independent.
bool ReadLeadingNumber(const char* text, double& value) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '+') ++text;
    const char* end = text + std::strlen(text);
    double x = 0.0;
    const auto [stop, ec] = std::from_chars(text, end, x);
    if (ec != std::errc() || stop == text || !std::isfinite(x)) return false;
    value = x;
    return true;
}

}  // namespace

std::uint32_t ClapPlugin::ParamCount() const { return static_cast<std::uint32_t>(Effect().ParamCount()) + 1; }

bool ClapPlugin::ParamInfo(std::uint32_t index, abi::ParamInfo* info) const {
    if (!Check(info != nullptr, ClapRule::kArgument)) return false;
    if (!Check(index < ParamCount(), ClapRule::kKnownParam)) return false;
    ExpectMainThread(host_);
    std::memset(info, 0, sizeof *info);
    const auto effectParams = static_cast<std::uint32_t>(Effect().ParamCount());
    if (index == effectParams) {
        info->id = kHostBypassId;
        info->flags = abi::param_flags::kIsStepped | abi::param_flags::kIsBypass | abi::param_flags::kIsAutomatable |
                      abi::param_flags::kIsEnum;
        CopyInto(info->name, sizeof info->name, "Bypass");
        info->minValue = 0.0;
        info->maxValue = 1.0;
        info->defaultValue = 0.0;
        return true;
    }
    const PlugParam& p = *Effect().ParamAt(static_cast<int>(index));
    info->id = index;
    const bool stepped = p.kind != ParamKind::Continuous;
    info->flags = (p.automatable ? abi::param_flags::kIsAutomatable : 0u) |
                  (stepped ? abi::param_flags::kIsStepped : 0u) |
                  (stepped && !p.displayTexts.empty() ? abi::param_flags::kIsEnum : 0u);
    CopyInto(info->name, sizeof info->name, p.name);
    info->minValue = p.min;
    info->maxValue = p.max;
    info->defaultValue = p.ClampStored(p.defaultValue);
    return true;
}

bool ClapPlugin::ParamValue(abi::Id id, double* value) const {
    if (!Check(value != nullptr, ClapRule::kArgument)) return false;
    if (id == kHostBypassId) {
        *value = Effect().hostBypass.load(std::memory_order_relaxed) ? 1.0 : 0.0;
        return true;
    }
    const PlugParam* p = Effect().ParamAt(static_cast<int>(std::min<abi::Id>(id, 0x7FFFFFFF)));
    if (!Check(p != nullptr, ClapRule::kKnownParam)) return false;
    *value = p->Value();
    return true;
}

bool ClapPlugin::ParamValueToText(abi::Id id, double value, char* buffer, std::uint32_t capacity) const {
    if (!Check(buffer != nullptr && capacity > 0, ClapRule::kArgument)) return false;
    if (id == kHostBypassId) {
        CopyInto(buffer, capacity, kHostBypassTexts[value >= 0.5 ? 1 : 0]);
        return true;
    }
    const PlugParam* p = Effect().ParamAt(static_cast<int>(std::min<abi::Id>(id, 0x7FFFFFFF)));
    if (!Check(p != nullptr, ClapRule::kKnownParam)) return false;
    // The same text the other formats show for this plain value.
    CopyInto(buffer, capacity, p->ValueText(value).c_str());
    return true;
}

bool ClapPlugin::ParamTextToValue(abi::Id id, const char* text, double* value) const {
    if (!Check(text != nullptr && value != nullptr, ClapRule::kArgument)) return false;
    if (id == kHostBypassId) {
        for (int k = 0; k < 2; ++k)
            if (std::strcmp(text, kHostBypassTexts[k]) == 0) {
                *value = k;
                return true;
            }
        return false;
    }
    const PlugParam* p = Effect().ParamAt(static_cast<int>(std::min<abi::Id>(id, 0x7FFFFFFF)));
    if (!Check(p != nullptr, ClapRule::kKnownParam)) return false;
    // Named values are matched by name only; numbers are read for ranges.
    if (!p->displayTexts.empty()) {
        for (const DisplayTextEntry& e : p->displayTexts)
            if (e.text[0] != '\0' && std::strcmp(text, e.text) == 0) {
                *value = e.value;
                return true;
            }
        return false;
    }
    double x = 0.0;
    if (!ReadLeadingNumber(text, x)) return false;
    *value = p->ClampStored(x);
    return true;
}

void ClapPlugin::Flush(const abi::InputEvents* in, const abi::OutputEvents* out) {
    if (IsActive())
        ExpectAudioThread(host_);
    else
        ExpectMainThread(host_);
    LockGuard guard(session_.Lock());
    TakeEvents(in);
    session_.ApplyChangesNow();
    PushQueuedEdits(out);
}

namespace {

std::uint32_t ZALT_CLAP_ABI Count(const abi::Plugin* plugin) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    return self ? self->ParamCount() : 0;
}

bool ZALT_CLAP_ABI GetInfo(const abi::Plugin* plugin, std::uint32_t index, abi::ParamInfo* info) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    return self && self->ParamInfo(index, info);
}

bool ZALT_CLAP_ABI GetValue(const abi::Plugin* plugin, abi::Id id, double* value) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    return self && self->ParamValue(id, value);
}

bool ZALT_CLAP_ABI ValueToText(const abi::Plugin* plugin, abi::Id id, double value, char* buffer,
                               std::uint32_t capacity) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    return self && self->ParamValueToText(id, value, buffer, capacity);
}

bool ZALT_CLAP_ABI TextToValue(const abi::Plugin* plugin, abi::Id id, const char* text, double* value) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    return self && self->ParamTextToValue(id, text, value);
}

void ZALT_CLAP_ABI FlushCall(const abi::Plugin* plugin, const abi::InputEvents* in, const abi::OutputEvents* out) {
    if (ClapPlugin* self = ClapPlugin::From(plugin)) self->Flush(in, out);
}

}  // namespace

namespace tables {
const abi::PluginParams kParams = {&Count, &GetInfo, &GetValue, &ValueToText, &TextToValue, &FlushCall};
}

}  // namespace zalt::clap
