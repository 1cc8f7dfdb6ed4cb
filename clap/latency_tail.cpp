// The latency, tail and render extensions. The effect reports no latency and
// no tail, as in the other formats.
#include "clap/boundary.h"
#include "clap/clap_plugin.h"
#include "clap/extension_tables.h"

namespace zalt {

bool ClapPlugin::SetRenderMode(std::int32_t mode) {
    if (!Check(mode == clap::render_mode::kRealtime || mode == clap::render_mode::kOffline, ClapRule::kArgument))
        return false;
    ExpectMainThread(host_);
    offline_.store(mode == clap::render_mode::kOffline, std::memory_order_relaxed);
    return true;
}

namespace {

std::uint32_t ZALT_CLAP_ABI Latency(const clap::Plugin* plugin) { return (void)ClapPlugin::From(plugin), 0; }

std::uint32_t ZALT_CLAP_ABI Tail(const clap::Plugin* plugin) { return (void)ClapPlugin::From(plugin), 0; }

bool ZALT_CLAP_ABI HardRealtime(const clap::Plugin* plugin) { return (void)ClapPlugin::From(plugin), false; }

bool ZALT_CLAP_ABI SetRender(const clap::Plugin* plugin, std::int32_t mode) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    return self && self->SetRenderMode(mode);
}

}  // namespace

namespace clap_tables {
const clap::PluginLatency kLatency = {&Latency};
const clap::PluginTail kTail = {&Tail};
const clap::PluginRender kRender = {&HardRealtime, &SetRender};
}  // namespace clap_tables

}  // namespace zalt
