// Entry point, plug-in factory, descriptor, host and plug-in records.
#pragma once

#include "clap/abi/types.h"

namespace zalt::clap::abi {

struct Process;
struct Host;
struct Plugin;

// struct clap_plugin_entry: the exported data object `clap_entry`.
// init/deinit may be repeated (counted) and never run concurrently with
// anything else in the module; get_factory is thread-safe.
struct PluginEntry {
    Version clapVersion;
    bool(ZALT_CLAP_ABI* init)(const char* pluginPath);
    void(ZALT_CLAP_ABI* deinit)();
    const void*(ZALT_CLAP_ABI* getFactory)(const char* factoryId);
};
static_assert(sizeof(PluginEntry) == 40 && alignof(PluginEntry) == 8);
static_assert(offsetof(PluginEntry, init) == 16 && offsetof(PluginEntry, deinit) == 24 &&
              offsetof(PluginEntry, getFactory) == 32);

inline constexpr const char kPluginFactoryId[] = "clap.plugin-factory";

// struct clap_plugin_descriptor. id and name are mandatory; features is a
// null-terminated list.
struct PluginDescriptor {
    Version clapVersion;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manualUrl;
    const char* supportUrl;
    const char* version;
    const char* description;
    const char* const* features;
};
static_assert(sizeof(PluginDescriptor) == 88 && alignof(PluginDescriptor) == 8);
static_assert(offsetof(PluginDescriptor, id) == 16 && offsetof(PluginDescriptor, name) == 24 &&
              offsetof(PluginDescriptor, vendor) == 32 && offsetof(PluginDescriptor, url) == 40 &&
              offsetof(PluginDescriptor, manualUrl) == 48 && offsetof(PluginDescriptor, supportUrl) == 56 &&
              offsetof(PluginDescriptor, version) == 64 && offsetof(PluginDescriptor, description) == 72 &&
              offsetof(PluginDescriptor, features) == 80);

namespace feature {
inline constexpr const char kAudioEffect[] = "audio-effect";
inline constexpr const char kDistortion[] = "distortion";
inline constexpr const char kStereo[] = "stereo";
inline constexpr const char kMono[] = "mono";
}  // namespace feature

// struct clap_plugin_factory. All three are thread-safe; create_plugin must
// not call the host.
struct PluginFactory {
    std::uint32_t(ZALT_CLAP_ABI* getPluginCount)(const PluginFactory* factory);
    const PluginDescriptor*(ZALT_CLAP_ABI* getPluginDescriptor)(const PluginFactory* factory, std::uint32_t index);
    const Plugin*(ZALT_CLAP_ABI* createPlugin)(const PluginFactory* factory, const Host* host, const char* pluginId);
};
static_assert(sizeof(PluginFactory) == 24 && alignof(PluginFactory) == 8);
static_assert(offsetof(PluginFactory, getPluginDescriptor) == 8 && offsetof(PluginFactory, createPlugin) == 16);

// struct clap_host: the host's record, valid until after the plug-in's
// destroy. get_extension is forbidden before the plug-in's init.
struct Host {
    Version clapVersion;
    void* hostData;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void*(ZALT_CLAP_ABI* getExtension)(const Host* host, const char* extensionId);
    void(ZALT_CLAP_ABI* requestRestart)(const Host* host);
    void(ZALT_CLAP_ABI* requestProcess)(const Host* host);
    void(ZALT_CLAP_ABI* requestCallback)(const Host* host);
};
static_assert(sizeof(Host) == 88 && alignof(Host) == 8);
static_assert(offsetof(Host, hostData) == 16 && offsetof(Host, name) == 24 && offsetof(Host, vendor) == 32 &&
              offsetof(Host, url) == 40 && offsetof(Host, version) == 48 && offsetof(Host, getExtension) == 56 &&
              offsetof(Host, requestRestart) == 64 && offsetof(Host, requestProcess) == 72 &&
              offsetof(Host, requestCallback) == 80);

// struct clap_plugin. Threads: init, destroy, activate, deactivate and
// on_main_thread on the main thread; start/stop_processing, reset and process
// on the audio thread while active; get_extension on any thread.
struct Plugin {
    const PluginDescriptor* desc;
    void* pluginData;
    bool(ZALT_CLAP_ABI* init)(const Plugin* plugin);
    void(ZALT_CLAP_ABI* destroy)(const Plugin* plugin);
    bool(ZALT_CLAP_ABI* activate)(const Plugin* plugin, double sampleRate, std::uint32_t minFrames,
                                  std::uint32_t maxFrames);
    void(ZALT_CLAP_ABI* deactivate)(const Plugin* plugin);
    bool(ZALT_CLAP_ABI* startProcessing)(const Plugin* plugin);
    void(ZALT_CLAP_ABI* stopProcessing)(const Plugin* plugin);
    void(ZALT_CLAP_ABI* reset)(const Plugin* plugin);
    ProcessStatus(ZALT_CLAP_ABI* process)(const Plugin* plugin, const Process* process);
    const void*(ZALT_CLAP_ABI* getExtension)(const Plugin* plugin, const char* id);
    void(ZALT_CLAP_ABI* onMainThread)(const Plugin* plugin);
};
static_assert(sizeof(Plugin) == 96 && alignof(Plugin) == 8);
static_assert(offsetof(Plugin, pluginData) == 8 && offsetof(Plugin, init) == 16 && offsetof(Plugin, destroy) == 24 &&
              offsetof(Plugin, activate) == 32 && offsetof(Plugin, deactivate) == 40 &&
              offsetof(Plugin, startProcessing) == 48 && offsetof(Plugin, stopProcessing) == 56 &&
              offsetof(Plugin, reset) == 64 && offsetof(Plugin, process) == 72 &&
              offsetof(Plugin, getExtension) == 80 && offsetof(Plugin, onMainThread) == 88);

}  // namespace zalt::clap::abi
