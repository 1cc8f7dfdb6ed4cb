// The host-behaviour scenarios (tests/support/host_scenarios.h) played by a
// VST 3 host: the built module loaded by path, values as normalised points
// in the processor's queues, the bypass as the host's bypass parameter, the
// state through component and controller.
#include <algorithm>
#include <memory>

#include "host_fakes.h"
#include "module_loader.h"
#include "tests/support/host_scenarios.h"

namespace zalt::testing {
namespace {

// The ParamID under which the scenarios reach the host's bypass parameter; IdOf maps
// kHostBypassIndex to it and leaves every other index alone.
constexpr ParamID kBypassId = 0x62706173;

// A function-local static, so the module at ZALT_MODULE_PATH is loaded once, on first use. Every
// adapter in the test process shares it, and a failed load stays failed for all of them.
LoadedModule& TheModule() {
    static LoadedModule module(ZALT_MODULE_PATH);
    return module;
}

// Every scenario index except kHostBypassIndex is used directly as the parameter id, so index 3
// becomes ParamID 3.
ParamID IdOf(int index) { return index == kHostBypassIndex ? kBypassId : static_cast<ParamID>(index); }

class Vst3Adapter final : public HostAdapter {
public:
    // If the factory is missing or refuses the class, component_ stays null; Problem then reports
    // it and the destructor does nothing. The processor and the controller are both queried from
    // the one component object, and Problem reports "no instance" if either does not answer.
    explicit Vst3Adapter(int channels) : channels_(channels) {
        IPluginFactory* factory = TheModule().factory;
        void* p = nullptr;
        if (!factory ||
            factory->createInstance(reinterpret_cast<FIDString>(kClassIdBytes), IComponent::iid, &p) != kResultOk)
            return;
        component_ = static_cast<IComponent*>(p);
        processor_ = Query<IAudioProcessor>(component_);
        controller_ = Query<IEditController>(component_);
        // A refused initialize drops the three references and nulls component_, so the destructor
        // skips terminate.
        if (component_->initialize(&app_) != kResultOk) Release();
    }
    // Teardown mirrors a host's: Stop before terminate, then Release gives back the references
    // taken by createInstance and the two queries.
    ~Vst3Adapter() override {
        if (!component_) return;
        Stop();
        component_->terminate();
        Release();
    }

    // An empty string means the adapter is usable. The module's own load error is checked first,
    // so it wins over the generic "no instance".
    std::string Problem() const override {
        if (!TheModule().factory) return "the module did not load: " + TheModule().Error();
        return component_ && processor_ && controller_ ? "" : "no instance";
    }
    int Channels() const override { return channels_; }
    bool Has64BitSamples() const override { return true; }

    // What hosts do on every engine start: arrangement and set-up while
    // inactive, then activation and processing.
    bool Start(double rate, int maxFrames, bool wide) override {
        // Mono when the adapter was built with one channel, otherwise stereo, and the same
        // arrangement on the single input bus and the single output bus.
        SpeakerArrangement in = channels_ == 1 ? arrangement::kMono : arrangement::kStereo, out = in;
        if (processor_->setBusArrangements(&in, 1, &out, 1) != kResultOk) return false;
        component_->activateBus(media_type::kAudio, bus_direction::kInput, 0, 1);
        component_->activateBus(media_type::kAudio, bus_direction::kOutput, 0, 1);
        // wide_ is stored before set-up so that Process later runs the sample type that
        // setupProcessing announced: double for kSample64, float for kSample32.
        wide_ = wide;
        ProcessSetup setup{process_mode::kRealtime, wide ? sample_size::kSample64 : sample_size::kSample32, maxFrames,
                           rate};
        // Activation is attempted only after set-up succeeds. On either failure processing is
        // never switched on.
        if (processor_->setupProcessing(&setup) != kResultOk || component_->setActive(1) != kResultOk) return false;
        processor_->setProcessing(1);
        return true;
    }
    // Reverse order of Start: processing stops first, then the component is deactivated.
    void Stop() override {
        processor_->setProcessing(0);
        component_->setActive(0);
    }
    // VST 3 has no reset call: hosts deactivate and activate again.
    void Reset() override {
        // Bus arrangements and the processing set-up are not sent again; the component keeps the
        // ones from Start.
        Stop();
        component_->setActive(1);
        processor_->setProcessing(1);
    }

    // Each change becomes its own single-point queue at its frame offset, with the plain value
    // turned into a normalised one by the controller. Two changes to one parameter therefore give
    // two queues with the same id.
    HostAudio Process(const HostAudio& in, const std::vector<HostChange>& changes) override {
        ParamChanges queues;
        for (const HostChange& c : changes) {
            const ParamID id = IdOf(c.index);
            queues.Add(id, {{c.frame, controller_->plainParamToNormalized(id, c.plain)}});
        }
        return wide_ ? Run<double>(in, queues) : Run<float>(in, queues);
    }

    // Only the component's state is saved. A refused getState gives an empty vector, which callers
    // cannot tell apart from an empty state.
    std::vector<std::uint8_t> SaveState() override {
        MemoryStream s;
        return component_->getState(&s) == kResultOk ? s.bytes : std::vector<std::uint8_t>{};
    }
    // The host's order: the component's state, then the controller's copy of it.
    bool LoadState(const std::vector<std::uint8_t>& state) override {
        // Two streams over separate copies of the bytes, each starting at position 0, so the
        // controller reads from the beginning and not from where the component stopped.
        MemoryStream toComponent(state), toController(state);
        // && short-circuits, so the controller is not told anything when the component refuses the
        // state.
        return component_->setState(&toComponent) == kResultOk &&
               controller_->setComponentState(&toController) == kResultOk;
    }
    // The value is read back from the controller and converted to plain units, so it shows what
    // the controller holds, not the processor.
    double Value(int index) override {
        const ParamID id = IdOf(index);
        return controller_->normalizedParamToPlain(id, controller_->getParamNormalized(id));
    }

private:
    template <typename Sample>
    HostAudio Run(const HostAudio& in, ParamChanges& queues) {
        // The frame count comes from the first input channel. `in` must hold at least channels_
        // channels, each at least that long.
        const int frames = static_cast<int>(in[0].size());
        BusBuffers<Sample> ins(channels_, frames), outs(channels_, frames);
        for (int c = 0; c < channels_; ++c) std::copy(in[c].begin(), in[c].end(), ins.data[c].begin());
        ProcessData d = MakeProcessData(&ins, &outs, frames, &queues);
        // The process result is not checked. Output channels start zero-filled from BusBuffers, so
        // anything the plug-in leaves unwritten comes back as silence.
        processor_->process(&d);
        HostAudio out;
        for (const auto& channel : outs.data) out.emplace_back(channel.begin(), channel.end());
        return out;
    }
    // Needs a non-null component_. Only component_ is cleared here.
    void Release() {
        if (controller_) controller_->release();
        if (processor_) processor_->release();
        component_->release();
        component_ = nullptr;
    }

    // Fixed at construction: 1 selects mono, any other value stereo.
    int channels_;
    bool wide_ = false;
    // Passed to initialize as the host context; it lives as long as the adapter, so it outlasts
    // the component's use of it.
    FakeHostApp app_;
    IComponent* component_ = nullptr;
    IAudioProcessor* processor_ = nullptr;
    IEditController* controller_ = nullptr;
};

// Registration runs during static initialisation. The two formats differ only in channel count,
// and the flag itself is never read.
[[maybe_unused]] const bool kRegistered =
    RegisterHostFormat("Vst3Stereo", [] { return std::unique_ptr<HostAdapter>(new Vst3Adapter(2)); }) &&
    RegisterHostFormat("Vst3Mono", [] { return std::unique_ptr<HostAdapter>(new Vst3Adapter(1)); });

}  // namespace
}  // namespace zalt::testing
