// The LV2 DSP binary: ties the LV2 wrapper to the effect and exports
// nothing but lv2_descriptor. Hosts load it without any user interface (the
// UI binary has the editor), so its effect has none: no window host, no
// libX11 and no pictures in this binary.
#include <memory>

#include "effect/zalt.h"
#include "lv2/core/lv2.h"
#include "lv2/lv2_boundary.h"
#include "lv2/lv2_plugin.h"

namespace {

using zalt::lv2::Destroy;
using zalt::lv2::Entry;
using zalt::lv2::Lv2Plugin;

double Needle(zalt::PluginBase& effect) { return static_cast<const zalt::Zalt&>(effect).NeedlePosition(); }

std::unique_ptr<zalt::PluginBase> MakeEffect() { return zalt::CreateZaltEffect(zalt::kNoEditor); }

const zalt::lv2::EffectHooks kHooks{MakeEffect, Needle};

template <int V>
LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    return Lv2Plugin::Create(zalt::lv2::kVariants[V], rate, features, kHooks);
}

constexpr auto ConnectPort = &Entry<&Lv2Plugin::ConnectPort>::Call;
constexpr auto Activate = &Entry<&Lv2Plugin::Activate>::Call;
constexpr auto Run = &Entry<&Lv2Plugin::Run>::Call;
constexpr auto Deactivate = &Entry<&Lv2Plugin::Deactivate>::Call;
constexpr auto Cleanup = &Destroy<Lv2Plugin>;

const void* ExtensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptors[] = {
    {zalt::lv2::kVariants[0].uri, Instantiate<0>, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData},
    {zalt::lv2::kVariants[1].uri, Instantiate<1>, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData},
};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < sizeof kDescriptors / sizeof kDescriptors[0] ? &kDescriptors[index] : nullptr;
}
