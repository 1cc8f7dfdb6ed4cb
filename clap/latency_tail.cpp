// The latency, tail and render extensions: the effect's latency and no
// tail, as in the other formats.
#include <algorithm>

#include "clap/boundary.h"
#include "clap/clap_plugin.h"
#include "clap/extension_tables.h"

namespace zalt::clap {

// Only the realtime and offline modes pass; any other value fails the argument rule before the
// thread check. The flag is stored with relaxed ordering, so it orders no other memory.
bool ClapPlugin::SetRenderMode(std::int32_t mode) {
    if (!Check(mode == abi::render_mode::kRealtime || mode == abi::render_mode::kOffline, ClapRule::kArgument))
        return false;
    ExpectMainThread(host_);
    offline_.store(mode == abi::render_mode::kOffline, std::memory_order_relaxed);
    return true;
}

namespace {

std::uint32_t ZALT_CLAP_ABI Latency(const abi::Plugin* plugin) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    // A negative reported latency is clamped to 0 before the unsigned cast, e.g. -5 reports 0
    // rather than wrapping to 4294967291. An unresolved plugin also reports 0.
    return self ? static_cast<std::uint32_t>(std::max<std::int32_t>(self->Effect().ReportedLatency(), 0)) : 0;
}

std::uint32_t ZALT_CLAP_ABI Tail(const abi::Plugin* plugin) { return (void)ClapPlugin::From(plugin), 0; }

bool ZALT_CLAP_ABI HardRealtime(const abi::Plugin* plugin) { return (void)ClapPlugin::From(plugin), false; }

}  // namespace

namespace tables {
const abi::PluginLatency kLatency = {&Latency};
const abi::PluginTail kTail = {&Tail};
const abi::PluginRender kRender = {&HardRealtime, &Entry<&ClapPlugin::SetRenderMode>::Call};
}  // namespace tables

}  // namespace zalt::clap
