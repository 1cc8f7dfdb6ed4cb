#include "lv2/lv2_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"

namespace zalt::lv2 {

namespace {

const void* FindFeature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f && *f; ++f)
        if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    return nullptr;
}

// The host's maximum block length when it names one through the options
// feature (the nominal length as a second choice); 0 when it does not.
std::int32_t HostBlockLength(const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(FindFeature(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(FindFeature(features, LV2_OPTIONS__options));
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
    : variant_(variant), effect_(std::move(effect)), hooks_(hooks) {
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
        PluginBase& e = *plugin->effect_;
        // The host calls into an instance from one thread at a time (the UI
        // is an object of its own): the lock guards nothing here, and run()
        // must not block on it (lv2:hardRTCapable).
        e.Lock().SwitchOff();
        e.sampleRate = sampleRate;
        e.ChangeBlockSize(hostBlock > 0 ? hostBlock : kDefaultBlock);
        if (!e.Delay()) e.CreateBypassDelay();
        for (std::size_t j = 0; j < e.Inputs().size(); ++j) {
            const bool used = j < variant.channels;
            InputChannel& in = e.Inputs()[j];
            OutputChannel& out = e.Outputs()[j];
            in.connected = used;
            out.connected = used;
            *in.slot = in.scratch.data();
            *out.slot = out.scratch.data();
            out.singleDestination = nullptr;
        }
        e.ResetState();
        return plugin.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Lv2Plugin::ConnectPort(std::uint32_t port, void* data) {
    if (port < kFirstParamPort + kZaltParamCount) {
        params_[port - kFirstParamPort] = static_cast<const float*>(data);
        paramPending_[port - kFirstParamPort] = true;
    } else if (port == kEnabledPort) {
        enabled_ = static_cast<const float*>(data);
    } else if (port == kNeedlePort) {
        needle_ = static_cast<float*>(data);
    } else if (port >= kFirstAudioPort && port < FirstOutputPort(variant_)) {
        inputs_[port - kFirstAudioPort] = static_cast<const float*>(data);
    } else if (port >= FirstOutputPort(variant_) && port < PortCount(variant_)) {
        outputs_[port - FirstOutputPort(variant_)] = static_cast<float*>(data);
    }
}

void Lv2Plugin::Activate() {
    effect_->ResetState();
    if (BypassDelay* delay = effect_->Delay()) delay->Resize(delay->length);
    for (bool& p : paramPending_) p = true;
}

// A control port whose value differs from the one last seen becomes a
// change at the block start: a plain value (clamped when applied), or for a
// discrete parameter its normalised position, so the parameter's own mapping
// rounds it to a step as it does a host's normalised value.
void Lv2Plugin::CollectControlPorts() {
    PluginBase& e = *effect_;
    for (int i = 0; i < kZaltParamCount; ++i) {
        if (!params_[i]) continue;
        const float v = *params_[i];
        if (!paramPending_[i] && v == lastParams_[i]) continue;
        paramPending_[i] = false;
        lastParams_[i] = v;
        if (std::isnan(v)) continue;
        const PlugParam& p = *e.ParamAt(i);
        const double plain = static_cast<double>(v);
        if (p.kind == ParamKind::Continuous)
            events_.Add(0, i, plain, false);
        else
            events_.Add(0, i, p.ToNormalised(p.ClampStored(plain)), true);
    }
    if (enabled_ && !std::isnan(*enabled_)) e.hostBypass.store(!(*enabled_ > 0.5f), std::memory_order_relaxed);
}

// Points the effect's channel tables at one piece of the host's buffers. A
// port the host left unconnected reads silence and writes nowhere.
void Lv2Plugin::RoutePiece(std::uint32_t offset, std::int32_t frames) {
    PluginBase& e = *effect_;
    for (std::uint32_t j = 0; j < variant_.channels; ++j) {
        InputChannel& in = e.Inputs()[j];
        in.connected = true;
        if (inputs_[j]) {
            float* from = const_cast<float*>(inputs_[j]) + offset;
            e.LoadInputsFromSingle(static_cast<int>(j), 1, &from, frames);
        } else {
            std::fill_n(in.scratch.begin(), frames, 0.0);
            *in.slot = in.scratch.data();
        }
        OutputChannel& out = e.Outputs()[j];
        out.connected = true;
        *out.slot = out.scratch.data();
        out.singleDestination = outputs_[j] ? outputs_[j] + offset : nullptr;
    }
}

// The effect's scratch buffers hold one set-up block: a longer piece goes
// in parts.
void Lv2Plugin::RunPieces(std::uint32_t offset, std::int32_t frames, bool bypassed) {
    PluginBase& e = *effect_;
    const std::int32_t block = e.blockSize;
    for (std::int32_t done = 0; done < frames && block > 0;) {
        const std::int32_t n = std::min(frames - done, block);
        RoutePiece(offset + static_cast<std::uint32_t>(done), n);
        if (bypassed)
            e.RunBypassed(n);
        else
            e.RunEffect(n);
        done += n;
    }
}

void Lv2Plugin::Run(std::uint32_t frames) {
    PluginBase& e = *effect_;
    events_.Clear();
    CollectControlPorts();
    const bool bypassed = e.hostBypass.load(std::memory_order_relaxed);
    // The event helper counts in 32-bit frames; no host buffer comes near a
    // million frames, but a longer run still goes through whole.
    std::uint32_t done = 0;
    do {
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::uint32_t>(frames - done, kMaxBlockLength));
        ProcessInPieces(e, events_, n, [&](std::int32_t offset, std::int32_t count) {
            RunPieces(done + static_cast<std::uint32_t>(offset), count, bypassed);
        });
        events_.Clear();
        done += static_cast<std::uint32_t>(n);
    } while (done < frames);
    if (needle_) *needle_ = static_cast<float>(hooks_.needle(e));
}

}  // namespace zalt::lv2
