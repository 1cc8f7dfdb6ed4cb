// instance_scale's VST 3 side: the built module loaded by its path, each
// instance set up for 64-bit stereo processing as a host sets it up.
#include <memory>
#include <vector>

#include "host_fakes.h"
#include "module_loader.h"
#include "scale_host.h"

namespace zalt::testing {
namespace {

// The component and the audio processor queried from it, plus two-channel buffers of
// kScaleMaxBlock frames in each direction.
struct Vst3Instance {
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    BusBuffers<double> in{2, kScaleMaxBlock}, out{2, kScaleMaxBlock};
};

class Vst3ScaleHost : public ScaleHost {
public:
    explicit Vst3ScaleHost(const char* path) : module_(path) {}
    // Each instance is made inactive and terminated before either of its interface pointers is
    // released.
    ~Vst3ScaleHost() override {
        for (auto& i : instances_) {
            i->component->setActive(0);
            i->component->terminate();
            i->processor->release();
            i->component->release();
        }
    }
    // An empty string means the module loaded and its factory is usable.
    std::string Problem() const override { return module_.factory ? "" : module_.Error(); }
    bool Add() override {
        void* p = nullptr;
        if (module_.factory->createInstance(reinterpret_cast<FIDString>(kClassIdBytes), IComponent::iid, &p) !=
            kResultOk)
            return false;
        auto i = std::make_unique<Vst3Instance>();
        i->component = static_cast<IComponent*>(p);
        i->processor = Query<IAudioProcessor>(i->component);
        if (!i->processor || i->component->initialize(&app_) != kResultOk) return false;
        // After initialize comes stereo in and out, then realtime 64-bit processing at 48 kHz with
        // blocks of up to 512 frames, then activation; any step refusing makes Add return false.
        SpeakerArrangement in = arrangement::kStereo, out = arrangement::kStereo;
        ProcessSetup setup{process_mode::kRealtime, sample_size::kSample64, kScaleMaxBlock, kScaleRate};
        if (i->processor->setBusArrangements(&in, 1, &out, 1) != kResultOk ||
            i->processor->setupProcessing(&setup) != kResultOk || i->component->setActive(1) != kResultOk)
            return false;
        // Processing is switched on last, after activation.
        i->processor->setProcessing(1);
        // Seeded by position like the CLAP side, so instance k gets the same signal in both
        // formats.
        FillSignal(i->in.data[0].data(), i->in.data[1].data(), kScaleMaxBlock, static_cast<int>(instances_.size()));
        instances_.push_back(std::move(i));
        return true;
    }
    void Process(int index, int frames) override {
        Vst3Instance& i = *instances_[static_cast<std::size_t>(index)];
        // Process data is built fresh for each call from this instance's buffers and the requested
        // frame count.
        ProcessData d = MakeProcessData(&i.in, &i.out, frames);
        i.processor->process(&d);
    }

private:
    LoadedModule module_;
    // The host context given to every instance's initialize.
    FakeHostApp app_;
    std::vector<std::unique_ptr<Vst3Instance>> instances_;
};

}  // namespace

std::unique_ptr<ScaleHost> MakeVst3ScaleHost(const char* path) { return std::make_unique<Vst3ScaleHost>(path); }

}  // namespace zalt::testing
