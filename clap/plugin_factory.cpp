#include "clap/plugin_factory.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>

#include "clap/boundary.h"
#include "clap/clap_plugin.h"

#ifndef ZALT_VERSION
#error "ZALT_VERSION (the project version) must be defined by the build"
#endif

namespace zalt {

namespace {

std::mutex entryLock;
int entryCount = 0;
std::atomic<ClapEffectMaker> effectMaker{nullptr};

// "com.<vendor>.<effect>", lower-case letters and digits, from the identity
// every format shares, so the id stays what the vendor's name makes it.
struct DescriptorTexts {
    char id[128] = {};
    DescriptorTexts() {
        const PluginBase::Identity identity;
        std::size_t n = 0;
        auto word = [&](const char* text) {
            for (; *text && n + 2 < sizeof id; ++text) {
                const auto c = static_cast<unsigned char>(*text);
                if (std::isalnum(c)) id[n++] = static_cast<char>(std::tolower(c));
            }
        };
        word("com");
        id[n++] = '.';
        word(identity.makerName);
        id[n++] = '.';
        word(identity.effectName);
    }
};

constexpr const char* kFeatures[] = {clap::feature::kAudioEffect, clap::feature::kDistortion, clap::feature::kStereo,
                                     clap::feature::kMono, nullptr};

std::uint32_t ZALT_CLAP_ABI PluginCount(const clap::PluginFactory*) { return 1; }

const clap::PluginDescriptor* ZALT_CLAP_ABI Descriptor(const clap::PluginFactory*, std::uint32_t index) {
    return Require(nullptr, index == 0, ClapRule::kArgument) ? &ClapDescriptor() : nullptr;
}

// No host call may happen here: the host is only remembered.
const clap::Plugin* ZALT_CLAP_ABI CreatePlugin(const clap::PluginFactory*, const clap::Host* host,
                                               const char* pluginId) {
    if (!Require(nullptr, host != nullptr && pluginId != nullptr, ClapRule::kArgument)) return nullptr;
    if (!Require(nullptr, clap::IsCompatible(host->clapVersion), ClapRule::kHostVersion)) return nullptr;
    if (!Require(nullptr, std::strcmp(pluginId, ClapDescriptor().id) == 0, ClapRule::kPluginId)) return nullptr;
    const ClapEffectMaker make = effectMaker.load();
    if (!Require(nullptr, make != nullptr, ClapRule::kInitialised)) return nullptr;
    try {
        auto* plugin = new ClapPlugin(host, &ClapDescriptor(), make());
        return plugin->Record();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const clap::PluginFactory kFactory = {&PluginCount, &Descriptor, &CreatePlugin};

}  // namespace

const clap::PluginDescriptor& ClapDescriptor() {
    static const DescriptorTexts texts;
    static const clap::PluginDescriptor descriptor = {
        clap::kVersion,
        texts.id,
        PluginBase::Identity{}.effectName,
        PluginBase::Identity{}.makerName,
        "",
        "",
        "",
        ZALT_VERSION,
        "Saturation and distortion",
        kFeatures,
    };
    return descriptor;
}

bool ClapEntryInit(const char* pluginPath, ClapEffectMaker make) {
    (void)pluginPath;
    if (!Require(nullptr, make != nullptr, ClapRule::kArgument)) return false;
    std::lock_guard<std::mutex> guard(entryLock);
    if (entryCount++ == 0) {
        effectMaker.store(make);
        (void)ClapDescriptor();
    }
    return true;
}

void ClapEntryDeinit() {
    std::lock_guard<std::mutex> guard(entryLock);
    // A deinit without its init is ignored rather than counted below zero.
    if (!Require(nullptr, entryCount > 0, ClapRule::kInitialised)) return;
    if (--entryCount == 0) effectMaker.store(nullptr);
}

const void* ClapEntryFactory(const char* factoryId) {
    if (!Require(nullptr, factoryId != nullptr, ClapRule::kArgument)) return nullptr;
    return std::strcmp(factoryId, clap::kPluginFactoryId) == 0 ? &kFactory : nullptr;
}

}  // namespace zalt
