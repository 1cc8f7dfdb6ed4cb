// The params extension: the effect's parameter table plus the host's bypass.
#include <cstring>

#include "clap/boundary.h"
#include "clap/clap_plugin.h"
#include "clap/extension_tables.h"
#include "core/param_events.h"
#include "core/param_view.h"

namespace zalt::clap {

std::uint32_t ClapPlugin::ParamCount() const { return ParamView(Effect()).Count(); }

bool ClapPlugin::ParamInfo(std::uint32_t index, abi::ParamInfo* info) const {
    if (!Check(info != nullptr, ClapRule::kArgument)) return false;
    // The index is bounded by the count first, so the Find on IdAt(index) below is dereferenced
    // without a null check.
    if (!Check(index < ParamCount(), ClapRule::kKnownParam)) return false;
    ExpectMainThread(host_);
    // Zeroing first leaves every field this method does not set at zero.
    std::memset(info, 0, sizeof *info);
    const ParamView view(Effect());
    info->id = view.IdAt(index);
    const PlugParam& p = *view.Find(info->id);
    const bool stepped = p.kind != ParamKind::Continuous;
    // Stepped covers every kind other than Continuous, enum needs named values, and bypass goes
    // only to the host-bypass id. For example, an automatable parameter with named values and a
    // stepped kind gets kIsAutomatable|kIsStepped|kIsEnum.
    info->flags = (p.automatable ? abi::param_flags::kIsAutomatable : 0u) |
                  (stepped ? abi::param_flags::kIsStepped : 0u) | (HasNamedValues(p) ? abi::param_flags::kIsEnum : 0u) |
                  (info->id == kHostBypassId ? abi::param_flags::kIsBypass : 0u);
    CopyText(info->name, p.name);
    info->minValue = p.min;
    info->maxValue = p.max;
    // The reported default goes through ClampStored rather than being the raw field.
    info->defaultValue = p.ClampStored(p.defaultValue);
    return true;
}

bool ClapPlugin::ParamValue(abi::Id id, double* value) const {
    if (!Check(value != nullptr, ClapRule::kArgument)) return false;
    const ParamView view(Effect());
    if (!Check(view.Find(id) != nullptr, ClapRule::kKnownParam)) return false;
    *value = view.Value(id);
    return true;
}

bool ClapPlugin::ParamValueToText(abi::Id id, double value, char* buffer, std::uint32_t capacity) const {
    if (!Check(buffer != nullptr && capacity > 0, ClapRule::kArgument)) return false;
    const PlugParam* p = ParamView(Effect()).Find(id);
    if (!Check(p != nullptr, ClapRule::kKnownParam)) return false;
    // The host's value is first turned by SettledPlain, so the text shows that settled value, not
    // the raw double.
    p->ValueTextInto(SettledPlain(*p, value), buffer, capacity);
    return true;
}

bool ClapPlugin::ParamTextToValue(abi::Id id, const char* text, double* value) const {
    if (!Check(text != nullptr && value != nullptr, ClapRule::kArgument)) return false;
    const PlugParam* p = ParamView(Effect()).Find(id);
    if (!Check(p != nullptr, ClapRule::kKnownParam)) return false;
    return TextToPlain(*p, text, *value);
}

void ClapPlugin::Flush(const abi::InputEvents* in, const abi::OutputEvents* out) {
    // Flush may come while active or inactive; IsActive picks which thread is expected.
    if (IsActive())
        ExpectAudioThread(host_);
    else
        ExpectMainThread(host_);
    // Under the session lock, incoming events are taken and applied before queued editor edits go
    // out, so one flush handles both directions.
    LockGuard guard(session_.Lock());
    TakeEvents(in);
    session_.ApplyChangesNow();
    PushQueuedEdits(out);
}

namespace tables {
const abi::PluginParams kParams = {
    &Entry<&ClapPlugin::ParamCount>::Call,       &Entry<&ClapPlugin::ParamInfo>::Call,
    &Entry<&ClapPlugin::ParamValue>::Call,       &Entry<&ClapPlugin::ParamValueToText>::Call,
    &Entry<&ClapPlugin::ParamTextToValue>::Call, &Entry<&ClapPlugin::Flush>::Call,
};
}

}  // namespace zalt::clap
