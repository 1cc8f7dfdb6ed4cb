// The module's class factory: one class, the effect, created through a
// function the module's entry file supplies, so this library does not depend
// on the effect.
#pragma once

#include <mutex>

#include "vst3/abi/factory.h"
#include "vst3/ref_count.h"

namespace zalt {

class Vst3Plugin;

// Constructs one effect object holding one reference; null when it cannot.
// Called with the module-wide creation lock held.
using CreateEffectFn = Vst3Plugin* (*)();

// The effect's class id as four words. Hosts compare the platform byte form;
// the text form is the same everywhere: F2AEE70D00DE4F4E4D644C775A616C74.
inline constexpr vst::uint32 kEffectClassWords[4] = {0xF2AEE70D, 0x00DE4F4E, 0x4D644C77, 0x5A616C74};
inline constexpr vst::Tuid kEffectClassId =
    vst::MakeTuid(kEffectClassWords[0], kEffectClassWords[1], kEffectClassWords[2], kEffectClassWords[3]);

// FUnknown comes from RefCounted; the last release frees the factory and
// forgets it module-wide (taking the module's factory lock).
class PluginFactory final
    : public vst3::RefCounted<
          vst3::Faces<vst3::Face<vst::FUnknown, vst::IPluginFactory3>,
                      vst3::Face<vst::IPluginFactory, vst::IPluginFactory3>,
                      vst3::Face<vst::IPluginFactory2, vst::IPluginFactory3>, vst3::Face<vst::IPluginFactory3>>,
          vst::IPluginFactory3> {
public:
    explicit PluginFactory(CreateEffectFn create) : create_(create) {}

    // Any thread; no allocation; no lock.
    vst::tresult getFactoryInfo(vst::PFactoryInfo* info) override;
    vst::int32 countClasses() override;
    vst::tresult getClassInfo(vst::int32 index, vst::PClassInfo* info) override;
    vst::tresult getClassInfo2(vst::int32 index, vst::PClassInfo2* info) override;
    vst::tresult getClassInfoUnicode(vst::int32 index, vst::PClassInfoW* info) override;
    vst::tresult setHostContext(vst::FUnknown* context) override;
    // UI thread; allocates the effect; takes the module-wide creation lock around construction.
    vst::tresult createInstance(vst::FIDString cid, vst::FIDString interfaceId, void** obj) override;

private:
    friend vst::IPluginFactory* AcquirePluginFactory(CreateEffectFn create);
    ~PluginFactory() override;

    CreateEffectFn create_;
};

// What GetPluginFactory answers: the live factory with one more reference, or
// a new one when there is none (the first call, or after the host released
// the last reference). Null only when memory is exhausted.
vst::IPluginFactory* AcquirePluginFactory(CreateEffectFn create);

// Serialises effect construction across the module.
std::mutex& CreationLock();

// The handle the module was loaded with (dlopen handle or instance handle),
// for loading embedded resources.
void SetModuleHandle(void* handle);
void* ModuleHandle();

}  // namespace zalt
