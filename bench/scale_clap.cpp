// instance_scale's CLAP side: the built module loaded by its path, each
// instance activated and started with 64-bit stereo buffers.
#include <memory>
#include <vector>

#include "clap_host.h"
#include "scale_host.h"

namespace zalt::testing {
namespace {

// One CLAP plug-in with its own two-channel input and output buffers of kScaleMaxBlock frames.
struct ClapInstance {
    const clap::abi::Plugin* plugin = nullptr;
    PortBuffers<double> in{2, kScaleMaxBlock}, out{2, kScaleMaxBlock};
};

class ClapScaleHost : public ScaleHost {
public:
    explicit ClapScaleHost(const char* path) : module_(path) {
        // The benchmark is the audio thread throughout.
        host_.audioThread = true;
    }
    // Each instance stops processing while the host reports the audio thread, then deactivates and
    // is destroyed with that flag off; the flag is set back on before the next instance.
    ~ClapScaleHost() override {
        for (auto& i : instances_) {
            i->plugin->stopProcessing(i->plugin);
            host_.audioThread = false;
            i->plugin->deactivate(i->plugin);
            i->plugin->destroy(i->plugin);
            host_.audioThread = true;
        }
    }
    std::string Problem() const override { return module_.factory ? "" : "cannot load the module"; }
    bool Add() override {
        // Creation, init and activation run with the audio-thread flag off, startProcessing with
        // it on.
        host_.audioThread = false;
        // The instance is always made from the factory's first descriptor.
        const auto* descriptor = module_.factory->getPluginDescriptor(module_.factory, 0);
        const clap::abi::Plugin* plugin = module_.factory->createPlugin(module_.factory, &host_.record, descriptor->id);
        const bool ready = plugin && plugin->init(plugin) && plugin->activate(plugin, kScaleRate, 1, kScaleMaxBlock);
        host_.audioThread = true;
        if (!ready || !plugin->startProcessing(plugin)) return false;
        auto i = std::make_unique<ClapInstance>();
        i->plugin = plugin;
        // The seed is the instance's position, so instance 0 carries 110 Hz, instance 1 117 Hz,
        // instance 100 810 Hz on the left channel.
        FillSignal(i->in.data[0].data(), i->in.data[1].data(), kScaleMaxBlock, static_cast<int>(instances_.size()));
        instances_.push_back(std::move(i));
        return true;
    }
    void Process(int index, int frames) override {
        ClapInstance& i = *instances_[static_cast<std::size_t>(index)];
        clap::abi::Process p{};
        // −1 tells the plug-in no steady time is available.
        p.steadyTime = -1;
        p.framesCount = static_cast<std::uint32_t>(frames);
        p.audioInputs = &i.in.buffer;
        p.audioInputsCount = 1;
        p.audioOutputs = &i.out.buffer;
        p.audioOutputsCount = 1;
        // All instances share one input event list and one output list.
        p.inEvents = &events_.list;
        p.outEvents = &sent_.list;
        i.plugin->process(i.plugin, &p);
    }

private:
    // The destructor body destroys every plug-in before this member is destroyed, so the module
    // stays loaded while any instance exists.
    ClapModule module_;
    TestHost host_;
    EventList events_;
    OutputList sent_;
    std::vector<std::unique_ptr<ClapInstance>> instances_;
};

}  // namespace

std::unique_ptr<ScaleHost> MakeClapScaleHost(const char* path) { return std::make_unique<ClapScaleHost>(path); }

}  // namespace zalt::testing
