#include "lv2/lv2_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/float_mode.h"
#include "core/host_check.h"
#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"

namespace zalt::lv2 {

namespace {

// The host's maximum block length when it names one through the options
// feature (the nominal length as a second choice); 0 when it does not.
std::int32_t HostBlockLength(const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(FeatureData(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(FeatureData(features, LV2_OPTIONS__options));
    if (!map || !map->map || !options) return 0;
    const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
    const LV2_URID maxLength = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID nominal = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
    std::int64_t best = 0, second = 0;
    for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
        if (o->type != intType || o->size != sizeof(std::int32_t) || !o->value) continue;
        const std::int32_t v = *static_cast<const std::int32_t*>(o->value);
        if (o->key == maxLength) best = v;
        if (o->key == nominal) second = v;
    }
    if (BlockLengthUsable(best)) return static_cast<std::int32_t>(best);
    if (BlockLengthUsable(second)) return static_cast<std::int32_t>(second);
    return 0;
}

}  // namespace

Lv2Plugin::Lv2Plugin(const Variant& variant, std::unique_ptr<PluginBase> effect, const EffectHooks& hooks)
    : variant_(variant), session_(std::move(effect)), hooks_(hooks) {
    for (bool& p : paramPending_) p = true;
}

Lv2Plugin::~Lv2Plugin() = default;

Lv2Plugin* Lv2Plugin::Create(const Variant& variant, double sampleRate, const LV2_Feature* const* features,
                             const EffectHooks& hooks) {
    if (!SampleRateUsable(sampleRate) || !hooks.create || !hooks.needle) return nullptr;
    const std::int32_t hostBlock = HostBlockLength(features);
    try {
        std::unique_ptr<PluginBase> effect = hooks.create();
        if (!effect || effect->ParamCount() < kZaltParamCount || effect->Inputs().size() < variant.channels ||
            effect->Outputs().size() < variant.channels)
            return nullptr;
        std::unique_ptr<Lv2Plugin> plugin(new Lv2Plugin(variant, std::move(effect), hooks));
        PluginBase& e = plugin->Effect();
        // The host calls into an instance from one thread at a time (the UI
        // is an object of its own): the lock guards nothing here, and run()
        // must not block on it (lv2:hardRTCapable).
        e.Lock().SwitchOff();
        plugin->session_.UseChannels(variant.channels);
        plugin->session_.Enter(LifeCall::kInitialize);
        if (plugin->session_.Setup(sampleRate, hostBlock > 0 ? hostBlock : kDefaultBlock) !=
            HostSession::SetupResult::kOk)
            return nullptr;
        return plugin.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Lv2Plugin::ConnectPort(std::uint32_t port, void* data) {
    if (const int param = ParamOfPort(variant_, port); param >= 0) {
        params_[param] = static_cast<const float*>(data);
        paramPending_[param] = true;
    } else if (port == LatencyPort(variant_)) {
        latency_ = static_cast<float*>(data);
    } else if (port == kEnabledPort) {
        enabled_ = static_cast<const float*>(data);
    } else if (port == kNeedlePort) {
        needle_ = static_cast<float*>(data);
    } else if (port >= kFirstAudioPort && port < FirstOutputPort(variant_)) {
        inputs_[port - kFirstAudioPort] = static_cast<const float*>(data);
    } else if (port >= FirstOutputPort(variant_) && port < FirstLaterParamPort(variant_)) {
        outputs_[port - FirstOutputPort(variant_)] = static_cast<float*>(data);
    }
}

void Lv2Plugin::Activate() {
    const HostWatch::Alone alone(Effect().watch);
    if (!HostRule(session_.Enter(LifeCall::kActivate).verdict == Verdict::kGo, "activate while active")) return;
    for (bool& p : paramPending_) p = true;
}

// A control port whose value differs from the one last seen becomes a
// change at the block start, in plain units (the session rounds a stepped
// parameter's value to its step through the parameter's own mapping).
void Lv2Plugin::CollectControlPorts() {
    for (int i = 0; i < kZaltParamCount; ++i) {
        if (!params_[i]) continue;
        const float v = *params_[i];
        if (!paramPending_[i] && v == lastParams_[i]) continue;
        paramPending_[i] = false;
        lastParams_[i] = v;
        session_.TakeValue(0, i, static_cast<double>(v), ValueScale::kPlain);
    }
    if (enabled_ && !std::isnan(*enabled_)) session_.SetHostBypass(!(*enabled_ > 0.5f));
}

void Lv2Plugin::Deactivate() {
    const HostWatch::Alone alone(Effect().watch);
    HostRule(session_.Enter(LifeCall::kDeactivate).verdict == Verdict::kGo, "deactivate while inactive");
}

void Lv2Plugin::Run(std::uint32_t frames) {
    // LV2 has no thread roles, only classes of calls that must not overlap.
    const HostWatch::Alone alone(Effect().watch);
    const FloatModeGuard floatMode;
    if (!HostRule(IsActive(session_.LifeStage()), "run needs an activated plug-in")) {
        for (std::uint32_t j = 0; j < variant_.channels; ++j)
            if (outputs_[j]) std::fill_n(outputs_[j], frames, 0.0f);
        return;
    }
    session_.ClearChanges();
    CollectControlPorts();
    // A port the host left unconnected reads silence and writes nowhere.
    SessionAudio audio;
    for (std::uint32_t j = 0; j < variant_.channels; ++j) {
        audio.inUsed[j] = true;
        audio.in32[j] = inputs_[j];
        audio.out32[j] = outputs_[j];
    }
    session_.Run(audio, frames);
    if (needle_) *needle_ = static_cast<float>(hooks_.needle(Effect()));
    if (latency_) *latency_ = static_cast<float>(Effect().ReportedLatency());
}

}  // namespace zalt::lv2
