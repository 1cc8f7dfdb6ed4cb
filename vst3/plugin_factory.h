// The module's class factory: one class, the effect, created through a
// function the module's entry file supplies, so this library does not depend
// on the effect.
#pragma once

#include <mutex>

#include "vst3/abi/factory.h"
#include "vst3/ref_count.h"

namespace zalt::vst3 {

class Vst3Plugin;

// Constructs one effect object holding one reference; null when it cannot.
// Called with the module-wide creation lock held.
using CreateEffectFn = Vst3Plugin* (*)();

// The effect's class id as four words. Hosts compare the platform byte form;
// the text form is the same everywhere: F2AEE70D00DE4F4E4D644C775A616C74.
inline constexpr abi::uint32 kEffectClassWords[4] = {0xF2AEE70D, 0x00DE4F4E, 0x4D644C77, 0x5A616C74};
inline constexpr abi::Tuid kEffectClassId =
    abi::MakeTuid(kEffectClassWords[0], kEffectClassWords[1], kEffectClassWords[2], kEffectClassWords[3]);

// FUnknown comes from RefCounted; the last release frees the factory and
// forgets it module-wide (taking the module's factory lock).
class PluginFactory final
    : public vst3::RefCounted<
          vst3::Faces<vst3::Face<abi::FUnknown, abi::IPluginFactory3>,
                      vst3::Face<abi::IPluginFactory, abi::IPluginFactory3>,
                      vst3::Face<abi::IPluginFactory2, abi::IPluginFactory3>, vst3::Face<abi::IPluginFactory3>>,
          abi::IPluginFactory3> {
public:
    explicit PluginFactory(CreateEffectFn create) : create_(create) {}

    // Any thread; no allocation; no lock.
    abi::tresult getFactoryInfo(abi::PFactoryInfo* info) override;
    abi::int32 countClasses() override;
    abi::tresult getClassInfo(abi::int32 index, abi::PClassInfo* info) override;
    abi::tresult getClassInfo2(abi::int32 index, abi::PClassInfo2* info) override;
    abi::tresult getClassInfoUnicode(abi::int32 index, abi::PClassInfoW* info) override;
    abi::tresult setHostContext(abi::FUnknown* context) override;
    // UI thread; allocates the effect; takes the module-wide creation lock around construction.
    abi::tresult createInstance(abi::FIDString cid, abi::FIDString interfaceId, void** obj) override;

private:
    friend abi::IPluginFactory* AcquirePluginFactory(CreateEffectFn create);
    ~PluginFactory() override;

    CreateEffectFn create_;
};

// What GetPluginFactory answers: the live factory with one more reference, or
// a new one when there is none (the first call, or after the host released
// the last reference). Null only when memory is exhausted.
abi::IPluginFactory* AcquirePluginFactory(CreateEffectFn create);

// Serialises effect construction across the module.
std::mutex& CreationLock();

}  // namespace zalt::vst3
