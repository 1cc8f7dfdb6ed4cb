// The host-behaviour scenarios (tests/support/host_scenarios.h) played by a
// CLAP host: the built Zalt.clap through its entry record, values and the
// host's bypass as parameter events at their sample, the state through the
// state extension, start, stop, process and reset on the audio thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "clap_host.h"
#include "tests/support/host_scenarios.h"

namespace zalt::testing {
namespace {

// The id the host's bypass parameter answers to, kept apart from the table's small ids; IdOf sends
// the scenarios' bypass index here, so events and reads reach that parameter and not a table
// index.
constexpr clap::abi::Id kBypassId = 0x62706173;

// A function-local static: the module at ZALT_CLAP_PATH is loaded the first time an adapter is
// made, and every adapter then shares it and its factory until the process ends.
ClapModule& TheModule() {
    static ClapModule module(ZALT_CLAP_PATH);
    return module;
}

// Every other scenario index passes through unchanged as the parameter id. For example, index 1
// becomes id 1, while kHostBypassIndex becomes kBypassId.
clap::abi::Id IdOf(int index) { return index == kHostBypassIndex ? kBypassId : static_cast<clap::abi::Id>(index); }

class ClapAdapter final : public HostAdapter {
public:
    // Creation and init both happen here. A missing factory, a refused id or a failed init leaves
    // plugin_ null. In that case Problem reports it, the destructor does nothing, and params_ and
    // state_ stay null.
    ClapAdapter(const char* id, int channels) : channels_(channels) {
        const auto* factory = TheModule().factory;
        plugin_ = factory ? factory->createPlugin(factory, &host_.record, id) : nullptr;
        if (plugin_ && !plugin_->init(plugin_)) {
            plugin_->destroy(plugin_);
            plugin_ = nullptr;
        }
        if (!plugin_) return;
        params_ = static_cast<const clap::abi::PluginParams*>(plugin_->getExtension(plugin_, clap::abi::ext::kParams));
        state_ = static_cast<const clap::abi::PluginState*>(plugin_->getExtension(plugin_, clap::abi::ext::kState));
    }
    // Stops an active instance before destroying it, because destroying it while active is itself
    // logged as a broken rule. The count of logged lines below would then fail the scenario.
    ~ClapAdapter() override {
        if (!plugin_) return;
        if (active_) Stop();
        plugin_->destroy(plugin_);
        // No scenario breaks a rule of the interface (where the build reports them).
        EXPECT_EQ(host_.Logged(""), 0) << (host_.log.empty() ? "" : host_.log.front());
    }

    std::string Problem() const override { return plugin_ && params_ && state_ ? "" : "no plug-in instance"; }
    int Channels() const override { return channels_; }
    // Run can hand the plug-in either float or double buffers, so both sample sizes are offered to
    // the scenarios.
    bool Has64BitSamples() const override { return true; }

    // Activation uses a minimum block of one frame. startProcessing runs with the audio-thread
    // flag set, because the test host checks which thread each call comes from. A refused activate
    // short-circuits, so start is never attempted.
    bool Start(double rate, int maxFrames, bool wide) override {
        wide_ = wide;
        active_ = plugin_->activate(plugin_, rate, 1, static_cast<std::uint32_t>(maxFrames));
        return active_ && OnAudioThread([&] { return plugin_->startProcessing(plugin_); });
    }
    // The order matters: stopProcessing runs on the audio thread first, and only then does
    // deactivate run on the main thread. active_ is cleared so the destructor does not stop a
    // second time.
    void Stop() override {
        OnAudioThread([&] {
            plugin_->stopProcessing(plugin_);
            return true;
        });
        plugin_->deactivate(plugin_);
        active_ = false;
    }
    void Reset() override {
        OnAudioThread([&] {
            plugin_->reset(plugin_);
            return true;
        });
    }

    // Each scenario change becomes a parameter value event at its own frame inside this block.
    // wide_, fixed at Start, picks double or float ports.
    HostAudio Process(const HostAudio& in, const std::vector<HostChange>& changes) override {
        EventList events;
        for (const HostChange& c : changes) events.Value(static_cast<std::uint32_t>(c.frame), IdOf(c.index), c.plain);
        return wide_ ? Run<double>(in, events) : Run<float>(in, events);
    }

    std::vector<std::uint8_t> SaveState() override {
        MemoryStreams s;
        return state_->save(plugin_, &s.out) ? std::vector<std::uint8_t>(s.bytes.begin(), s.bytes.end())
                                             : std::vector<std::uint8_t>{};
    }
    bool LoadState(const std::vector<std::uint8_t>& state) override {
        MemoryStreams s;
        s.bytes.assign(state.begin(), state.end());
        return state_->load(plugin_, &s.in);
    }
    double Value(int index) override {
        double v = -1.0;
        return params_->getValue(plugin_, IdOf(index), &v) ? v : -1.0;
    }

private:
    // Sets the test host's audio-thread flag for exactly one call and clears it afterwards. Calls
    // made outside this wrapper count as main-thread calls.
    template <typename Call>
    bool OnAudioThread(Call call) {
        host_.audioThread = true;
        const bool done = call();
        host_.audioThread = false;
        return done;
    }
    template <typename Sample>
    HostAudio Run(const HostAudio& in, const EventList& events) {
        // The frame count comes from channel 0. in must therefore hold at least channels_
        // channels, each as long as in[0].
        const auto frames = static_cast<std::uint32_t>(in[0].size());
        PortBuffers<Sample> ins(channels_, static_cast<int>(frames)), outs(channels_, static_cast<int>(frames));
        for (int c = 0; c < channels_; ++c) std::copy(in[c].begin(), in[c].end(), ins.data[c].begin());
        clap::abi::Process call = ProcessOver(ins, outs, frames);
        OutputList sent;
        // A steady time of -1 tells the plug-in there is none. Output events go into sent and are
        // not looked at here.
        call.steadyTime = -1;
        call.inEvents = &events.list;
        call.outEvents = &sent.list;
        OnAudioThread([&] { return plugin_->process(plugin_, &call) == clap::abi::process_status::kContinue; });
        HostAudio out;
        for (const auto& channel : outs.data) out.emplace_back(channel.begin(), channel.end());
        return out;
    }

    int channels_;
    bool wide_ = false, active_ = false;
    TestHost host_;
    const clap::abi::Plugin* plugin_ = nullptr;
    const clap::abi::PluginParams* params_ = nullptr;
    const clap::abi::PluginState* state_ = nullptr;
};

// Registers two formats: the stereo plug-in with two channels and the mono one with one, each
// created by its plug-in id. Storing the result in a namespace-scope bool makes the registration
// happen during static initialisation.
[[maybe_unused]] const bool kRegistered =
    RegisterHostFormat("ClapStereo",
                       [] { return std::unique_ptr<HostAdapter>(new ClapAdapter("com.mardlow.zalt", 2)); }) &&
    RegisterHostFormat("ClapMono",
                       [] { return std::unique_ptr<HostAdapter>(new ClapAdapter("com.mardlow.zalt.mono", 1)); });

}  // namespace
}  // namespace zalt::testing
