/*
 * Serves the plug-in factory and the bodies of the entry record's init, deinit and get_factory.
 * Init and deinit are counted under a mutex: the first init stores the effect maker and builds the
 * two descriptor variants, and the last deinit clears the maker. CreatePlugin matches the
 * requested id against the variants' descriptors and fails unless a maker is stored. It then wraps
 * a fresh effect in a ClapPlugin with that variant's descriptor and channel count. The descriptors
 * live in function statics, so their pointers stay valid across deinit.
 */
#include "clap/plugin_factory.h"

#include "core/identity.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "clap/boundary.h"
#include "clap/clap_plugin.h"

namespace zalt::clap {

namespace {

std::mutex entryLock;
int entryCount = 0;
// Atomic so CreatePlugin reads the maker without taking entryLock; null before the first init and
// after the last deinit.
std::atomic<ClapEffectMaker> effectMaker{nullptr};

// Each list ends in nullptr as the descriptor's feature array must; the stereo list names mono as
// well.
constexpr const char* kStereoFeatures[] = {abi::feature::kAudioEffect, abi::feature::kDistortion, abi::feature::kStereo,
                                           abi::feature::kMono, nullptr};
constexpr const char* kMonoFeatures[] = {abi::feature::kAudioEffect, abi::feature::kDistortion, abi::feature::kMono,
                                         nullptr};

struct Variant {
    abi::PluginDescriptor descriptor;
    std::uint32_t channels;
};

abi::PluginDescriptor MakeDescriptor(const PluginIdTexts& texts, const char* const* features) {
    return {
        abi::kVersion,         texts.id, texts.name, Product().maker, "", "", "", Product().version,
        Product().description, features,
    };
}

// Built once, on the first call (C++ makes that thread-safe); read-only after.
const Variant* Variants() {
    // The mono plug-in's id and name add their own suffix, as the LV2 bundle's do.
    static const PluginBase::Identity identity;
    static const PluginIdTexts stereoTexts(identity.makerName, identity.effectName, "", "");
    static const PluginIdTexts monoTexts(identity.makerName, identity.effectName, "mono", " Mono");
    static const Variant variants[kClapPluginCount] = {
        {MakeDescriptor(stereoTexts, kStereoFeatures), 2},
        {MakeDescriptor(monoTexts, kMonoFeatures), 1},
    };
    return variants;
}

std::uint32_t ZALT_CLAP_ABI PluginCount(const abi::PluginFactory*) { return kClapPluginCount; }

const abi::PluginDescriptor* ZALT_CLAP_ABI Descriptor(const abi::PluginFactory*, std::uint32_t index) {
    return Require(nullptr, index < kClapPluginCount, ClapRule::kArgument) ? ClapDescriptor(index) : nullptr;
}

// No host call may happen here: the host is only remembered.
const abi::Plugin* ZALT_CLAP_ABI CreatePlugin(const abi::PluginFactory*, const abi::Host* host, const char* pluginId) {
    if (!Require(nullptr, host != nullptr && pluginId != nullptr, ClapRule::kArgument)) return nullptr;
    if (!Require(nullptr, abi::IsCompatible(host->clapVersion), ClapRule::kHostVersion)) return nullptr;
    const Variant* variant = nullptr;
    for (std::uint32_t i = 0; i < kClapPluginCount; ++i)
        if (std::strcmp(pluginId, Variants()[i].descriptor.id) == 0) variant = &Variants()[i];
    if (!Require(nullptr, variant != nullptr, ClapRule::kPluginId)) return nullptr;
    const ClapEffectMaker make = effectMaker.load();
    if (!Require(nullptr, make != nullptr, ClapRule::kInitialised)) return nullptr;
    // Only allocation failure is caught, turning it into a null result for the host.
    try {
        auto* plugin = new ClapPlugin(host, &variant->descriptor, variant->channels, make());
        return plugin->Record();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const abi::PluginFactory kFactory = {&PluginCount, &Descriptor, &CreatePlugin};

}  // namespace

const abi::PluginDescriptor* ClapDescriptor(std::uint32_t index) {
    // Same bound as Descriptor but with no rule check, so an out-of-range index simply yields
    // null.
    return index < kClapPluginCount ? &Variants()[index].descriptor : nullptr;
}

bool ClapEntryInit(const char* pluginPath, ClapEffectMaker make) {
    (void)pluginPath;
    if (!Require(nullptr, make != nullptr, ClapRule::kArgument)) return false;
    std::lock_guard<std::mutex> guard(entryLock);
    // Post-increment means only the first init (count 0 to 1) stores the maker and builds the
    // statics; a repeated init only raises the count.
    if (entryCount++ == 0) {
        effectMaker.store(make);
        (void)Variants();
    }
    return true;
}

void ClapEntryDeinit() {
    std::lock_guard<std::mutex> guard(entryLock);
    // A deinit without its init is ignored rather than counted below zero.
    if (!Require(nullptr, entryCount > 0, ClapRule::kInitialised)) return;
    // Only the last deinit (count 1 to 0) clears the maker, after which CreatePlugin fails the
    // kInitialised rule.
    if (--entryCount == 0) effectMaker.store(nullptr);
}

const void* ClapEntryFactory(const char* factoryId) {
    if (!Require(nullptr, factoryId != nullptr, ClapRule::kArgument)) return nullptr;
    // Only the plug-in factory id is served; any other id yields null.
    return std::strcmp(factoryId, abi::kPluginFactoryId) == 0 ? &kFactory : nullptr;
}

}  // namespace zalt::clap
