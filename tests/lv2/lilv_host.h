// A small LV2 host over lilv for the tests: loads the bundle from the build
// tree and runs instances with float buffers it owns.
#pragma once
#include <lilv/lilv.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/param_table.h"
#include "lv2/lv2_layout.h"

namespace zalt::testing {

class Lv2World {
public:
    Lv2World() : world_(lilv_world_new()) {
        LilvNode* bundle = lilv_new_file_uri(world_, nullptr, ZALT_LV2_BUNDLE_DIR "/");
        lilv_world_load_bundle(world_, bundle);
        lilv_node_free(bundle);
    }
    ~Lv2World() {
        for (LilvNode* n : nodes_) lilv_node_free(n);
        lilv_world_free(world_);
    }
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    const LilvPlugin* Plugin(const char* uri) {
        return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), Uri(uri));
    }
    LilvWorld* Raw() { return world_; }
    // A URI node that lives as long as the world.
    const LilvNode* Uri(const std::string& uri) {
        nodes_.push_back(lilv_new_uri(world_, uri.c_str()));
        return nodes_.back();
    }

private:
    LilvWorld* world_;
    std::vector<LilvNode*> nodes_;
};

// One running instance with every control port at the table's default, the
// host's enable switch on and its own audio buffers of `maxFrames`.
class Lv2Instance {
public:
    Lv2Instance(const LilvPlugin* plugin, const lv2::Variant& variant, double rate, std::uint32_t maxFrames,
                const LV2_Feature* const* features = nullptr)
        : variant_(variant), controls_(lv2::PortCount(variant), 0.0f) {
        instance_ = plugin ? lilv_plugin_instantiate(plugin, rate, features) : nullptr;
        if (!instance_) return;
        for (const ParamDescriptor& d : kZaltParams) controls_[lv2::ParamPort(variant, d.id)] = float(d.defaultValue);
        controls_[lv2::kEnabledPort] = 1.0f;
        for (std::uint32_t p = 0; p < lv2::PortCount(variant); ++p)
            if (p < lv2::kFirstAudioPort || p >= lv2::FirstLaterParamPort(variant))
                lilv_instance_connect_port(instance_, p, &controls_[p]);
        in_.assign(variant.channels, std::vector<float>(maxFrames));
        out_.assign(variant.channels, std::vector<float>(maxFrames));
        for (std::uint32_t c = 0; c < variant.channels; ++c) {
            lilv_instance_connect_port(instance_, lv2::kFirstAudioPort + c, in_[c].data());
            lilv_instance_connect_port(instance_, lv2::FirstOutputPort(variant) + c, out_[c].data());
        }
        lilv_instance_activate(instance_);
    }
    ~Lv2Instance() {
        if (!instance_) return;
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    bool Ok() const { return instance_ != nullptr; }
    LilvInstance* Raw() { return instance_; }
    float& Control(std::uint32_t port) { return controls_[port]; }
    // The input buffers stay where they were connected: fill them, never replace them.
    std::vector<float>& In(std::uint32_t c) { return in_[c]; }
    void Fill(std::uint32_t c, const std::vector<float>& samples) {
        std::copy_n(samples.begin(), std::min(samples.size(), in_[c].size()), in_[c].begin());
    }
    std::vector<float>& Out(std::uint32_t c) { return out_[c]; }
    void Connect(std::uint32_t port, void* data) { lilv_instance_connect_port(instance_, port, data); }
    void Run(std::uint32_t frames) { lilv_instance_run(instance_, frames); }

private:
    const lv2::Variant& variant_;
    LilvInstance* instance_ = nullptr;
    std::vector<float> controls_;
    std::vector<std::vector<float>> in_, out_;
};

// A reproducible test signal: two partials and a little deterministic noise.
inline std::vector<float> TestSignal(std::size_t n, double freq, double rate, std::uint32_t seed) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.02;
        const double t = static_cast<double>(i) / rate;
        v[i] = static_cast<float>(0.6 * std::sin(2 * 3.141592653589793 * freq * t) +
                                  0.2 * std::sin(2 * 3.141592653589793 * 3.1 * freq * t) + noise);
    }
    return v;
}

}  // namespace zalt::testing
