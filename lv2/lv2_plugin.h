#pragma once
#include <cstdint>
#include <memory>

#include "core/host_session.h"
#include "core/plugin_base.h"
#include "lv2/lv2_boundary.h"
#include "lv2/lv2_layout.h"

#include "lv2/core/lv2.h"

namespace zalt::lv2 {

// What the module tells the wrapper about the effect it wraps.
struct EffectHooks {
    // Set-up thread; allocates.
    std::unique_ptr<PluginBase> (*create)();
    // Audio thread; no allocation, lock or system call: the meter's needle position 0…1.
    double (*needle)(PluginBase& effect);
};

// One LV2 plug-in instance over the effect's neutral interface. The host's
// ports carry every setting: each run() compares the control ports with the
// values last seen and hands a changed value to the effect as a parameter
// event at the block start, the way the VST 3 queue's points arrive (the
// effect glides continuous settings from there). Audio buffers are 32-bit;
// the effect's 64-bit scratch buffers sit between, which also makes in-place
// processing safe.
//
// LV2's threading classes keep the host's calls into one instance apart,
// and the UI is an object of its own, so the effect's processing lock is
// switched off: run() takes no lock, allocates nothing and makes no system
// call, which is what the description's lv2:hardRTCapable promises.
class Lv2Plugin {
public:
    static constexpr std::uint32_t kTag = 0x5A4C5632;  // "ZLV2"
    // Blocks per effect call when the host names no maximum block length.
    static constexpr std::int32_t kDefaultBlock = 4096;

    // Host's instantiation thread; allocates. Null when the rate is unusable
    // or memory runs out.
    static Lv2Plugin* Create(const Variant& variant, double sampleRate, const LV2_Feature* const* features,
                             const EffectHooks& hooks);
    ~Lv2Plugin();

    // Any thread the host connects from (never during run); no allocation; no lock.
    // Ports outside the variant are ignored.
    void ConnectPort(std::uint32_t port, void* data);
    // Instantiation thread; no allocation; no lock. Instantiation is
    // initialisation and set-up in one; activate and deactivate move the
    // instance on the life-cycle table every format shares, and cleanup
    // ends it. A second activate or deactivate is answered as done.
    // Activation clears by the session's rule.
    void Activate();
    void Deactivate();
    // Audio thread; no allocation, lock or system call. Before activate (or
    // after deactivate) the outputs get silence and the effect stays as it is.
    void Run(std::uint32_t frames);
    Stage LifeStage() const { return session_.LifeStage(); }

    PluginBase& Effect() { return session_.Effect(); }
    const PluginBase& Effect() const { return session_.Effect(); }
    std::int32_t BlockLength() const { return Effect().blockSize; }

    HandleTag tag{kTag};

private:
    Lv2Plugin(const Variant& variant, std::unique_ptr<PluginBase> effect, const EffectHooks& hooks);
    void CollectControlPorts();

    const Variant& variant_;
    HostSession session_;
    EffectHooks hooks_;
    const float* params_[kZaltParamCount] = {};
    float lastParams_[kZaltParamCount] = {};
    bool paramPending_[kZaltParamCount] = {};
    const float* enabled_ = nullptr;
    float* needle_ = nullptr;
    float* latency_ = nullptr;
    const float* inputs_[2] = {};
    float* outputs_[2] = {};
};

}  // namespace zalt::lv2
