// The host-behaviour scenarios (tests/support/host_scenarios.h) played by an
// LV2 host through lilv. LV2 carries values in control ports read at the
// start of each run, so the host cuts its call at every change (as hosts
// that automate do); the host's bypass is the lv2:enabled port; the state
// is what the host keeps of the ports.
#include <cstring>
#include <memory>

#include "lilv_host.h"
#include "tests/support/host_scenarios.h"

namespace zalt::testing {
namespace {

// One world, built on the first call and kept until exit, so every adapter's plugin_ pointer stays
// valid however many adapters come and go.
Lv2World& TheWorld() {
    static Lv2World world;
    return world;
}

class Lv2Adapter final : public HostAdapter {
public:
    // Every port gets a slot in controls_, set to the table defaults with the enable switch on. No
    // instance exists until Start.
    explicit Lv2Adapter(const lv2::Variant& variant)
        : variant_(variant), plugin_(TheWorld().Plugin(variant.uri)), controls_(lv2::PortCount(variant), 0.0f) {
        for (const ParamDescriptor& d : kZaltParams) Port(d.id) = static_cast<float>(d.defaultValue);
        controls_[lv2::kEnabledPort] = 1.0f;
    }
    // Deactivates only when active_ says the instance is running, so an instance that was stopped
    // is not deactivated twice.
    ~Lv2Adapter() override {
        if (!instance_) return;
        if (active_) lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }

    // An empty string means the bundle provided this variant's plug-in.
    std::string Problem() const override { return plugin_ ? "" : std::string("no plug-in ") + variant_.uri; }
    int Channels() const override { return static_cast<int>(variant_.channels); }
    bool Has64BitSamples() const override { return false; }

    // Instantiation sets the rate; a restart activates the same instance.
    bool Start(double rate, int, bool) override {
        // The instance is created once, on the first Start, so later Starts reuse it at the first
        // rate. Control ports are bound to controls_ here. Audio ports lie between kFirstAudioPort
        // and FirstLaterParamPort and are bound per piece in Process.
        if (!instance_) {
            instance_ = lilv_plugin_instantiate(plugin_, rate, nullptr);
            if (!instance_) return false;
            for (std::uint32_t p = 0; p < lv2::PortCount(variant_); ++p)
                if (p < lv2::kFirstAudioPort || p >= lv2::FirstLaterParamPort(variant_))
                    lilv_instance_connect_port(instance_, p, &controls_[p]);
        }
        lilv_instance_activate(instance_);
        active_ = true;
        return true;
    }
    void Stop() override {
        lilv_instance_deactivate(instance_);
        active_ = false;
    }
    // LV2 has no reset call: hosts deactivate and activate again.
    void Reset() override {
        Stop();
        lilv_instance_activate(instance_);
        active_ = true;
    }

    // Runs the block in pieces cut at each change's frame, applying every change whose frame is at
    // or before the piece start, in list order. Changes must be sorted by frame. For example, 512
    // frames with changes at 0 and 100 run 0..100 with the first change applied and 100..512 with
    // both. A change at frame 512 is never taken. ins is a copy because connect_port needs
    // writable pointers; audio ports are reconnected at each piece's offset.
    HostAudio Process(const HostAudio& in, const std::vector<HostChange>& changes) override {
        const int frames = static_cast<int>(in[0].size());
        HostAudio ins = in, out(in.size(), std::vector<float>(in[0].size()));
        std::size_t next = 0;
        for (int at = 0; at < frames;) {
            for (; next < changes.size() && changes[next].frame <= at; ++next) Take(changes[next]);
            const int end = next < changes.size() ? changes[next].frame : frames;
            for (std::uint32_t c = 0; c < variant_.channels; ++c) {
                lilv_instance_connect_port(instance_, lv2::kFirstAudioPort + c, ins[c].data() + at);
                lilv_instance_connect_port(instance_, lv2::FirstOutputPort(variant_) + c, out[c].data() + at);
            }
            lilv_instance_run(instance_, static_cast<std::uint32_t>(end - at));
            at = end;
        }
        return out;
    }

    // The state is one float per table entry in table order, then the enable port, as raw native
    // bytes.
    std::vector<std::uint8_t> SaveState() override {
        std::vector<float> values;
        for (const ParamDescriptor& d : kZaltParams) values.push_back(Port(d.id));
        values.push_back(controls_[lv2::kEnabledPort]);
        std::vector<std::uint8_t> bytes(values.size() * sizeof(float));
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    }
    // A state of any other length is refused before any port changes. Each value is read at its
    // parameter's id, which matches SaveState's order when the table lists parameters in id order.
    bool LoadState(const std::vector<std::uint8_t>& state) override {
        std::vector<float> values(kZaltParamCount + 1);
        if (state.size() != values.size() * sizeof(float)) return false;
        std::memcpy(values.data(), state.data(), state.size());
        for (const ParamDescriptor& d : kZaltParams) Port(d.id) = values[static_cast<std::size_t>(d.id)];
        controls_[lv2::kEnabledPort] = values.back();
        return true;
    }
    // The host's bypass is the inverse of lv2:enabled: enabled 1.0 reads as bypass 0.0.
    double Value(int index) override {
        if (index == kHostBypassIndex) return controls_[lv2::kEnabledPort] > 0.5f ? 0.0 : 1.0;
        return Port(index);
    }

private:
    float& Port(int param) { return controls_[lv2::ParamPort(variant_, param)]; }
    // A bypass above 0.5 turns the enable port off, so plain 1.0 writes 0.0; other changes go
    // straight to the parameter's port as float.
    void Take(const HostChange& c) {
        if (c.index == kHostBypassIndex)
            controls_[lv2::kEnabledPort] = c.plain > 0.5 ? 0.0f : 1.0f;
        else
            Port(c.index) = static_cast<float>(c.plain);
    }

    // Held by reference, so the variant must outlive the adapter; the kVariants entries do.
    const lv2::Variant& variant_;
    const LilvPlugin* plugin_;
    LilvInstance* instance_ = nullptr;
    bool active_ = false;
    // lilv keeps pointers into this vector from Start on, so it must never be resized after that.
    std::vector<float> controls_;
};

// Registered during static initialisation; because of &&, the mono format is registered only if
// the stereo one returned true.
[[maybe_unused]] const bool kRegistered =
    RegisterHostFormat("Lv2Stereo", [] { return std::unique_ptr<HostAdapter>(new Lv2Adapter(lv2::kVariants[0])); }) &&
    RegisterHostFormat("Lv2Mono", [] { return std::unique_ptr<HostAdapter>(new Lv2Adapter(lv2::kVariants[1])); });

}  // namespace
}  // namespace zalt::testing
