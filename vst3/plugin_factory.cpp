#include "vst3/plugin_factory.h"

#include <cstring>
#include <new>

#include "core/identity.h"
#include "vst3/abi/constants.h"
#include "vst3/boundary.h"
#include "vst3/vst3_plugin.h"

#ifndef ZALT_VENDOR_URL
#define ZALT_VENDOR_URL ""
#endif
#ifndef ZALT_VENDOR_EMAIL
#define ZALT_VENDOR_EMAIL ""
#endif

namespace zalt::vst3 {

using namespace abi;

namespace {

constexpr const char* kSubCategories = "Fx|Distortion";
constexpr const char* kClassVendor = "";
// The interface generation the effect is written against; below 3.7, so
// hosts expect no process-context requirements from it.
constexpr const char* kSdkVersion = "VST 3.5.1";

std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}
PluginFactory* liveFactory = nullptr;  // guarded by FactoryLock

// What every class record says, `put` writing its texts in the record's width.
template <typename Info, typename Put>
void FillClass(Info& info, Put put) {
    info = Info{};
    std::memcpy(info.cid, kEffectClassId.bytes, kTuidSize);
    info.cardinality = kManyInstances;
    CopyText(info.category, kAudioModuleClass);
    put(info.name, Product().name);
}

template <typename Info, typename Put>
void FillClass2(Info& info, Put put) {
    FillClass(info, put);
    info.classFlags = component_flags::kSimpleModeSupported;
    CopyText(info.subCategories, kSubCategories);
    put(info.vendor, kClassVendor);
    put(info.version, Product().version);
    put(info.sdkVersion, kSdkVersion);
}

const auto kNarrow = [](auto& field, const char* text) { CopyText(field, text); };
const auto kWide = [](auto& field, const char* text) { vst3::WidenInto(field, text); };

}  // namespace

std::mutex& CreationLock() {
    static std::mutex lock;
    return lock;
}

IPluginFactory* AcquirePluginFactory(CreateEffectFn create) {
    std::lock_guard<std::mutex> guard(FactoryLock());
    // A factory whose count already reached zero is on its way out: make a new one.
    if (liveFactory && liveFactory->AddRefIfAlive()) return liveFactory;
    liveFactory = new (std::nothrow) PluginFactory(create);
    return liveFactory;
}

// Runs when the last reference went: a later GetPluginFactory makes a new factory.
PluginFactory::~PluginFactory() {
    std::lock_guard<std::mutex> guard(FactoryLock());
    if (liveFactory == this) liveFactory = nullptr;
}

tresult PluginFactory::getFactoryInfo(PFactoryInfo* info) {
    ZALT_HOST_CHECK(info, kInvalidArgument);
    *info = PFactoryInfo{};
    CopyText(info->vendor, Product().maker);
    CopyText(info->url, ZALT_VENDOR_URL);
    CopyText(info->email, ZALT_VENDOR_EMAIL);
    info->flags = factory_flags::kUnicode;
    return kResultOk;
}

int32 PluginFactory::countClasses() { return 1; }

tresult PluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    ZALT_HOST_CHECK(info && index == 0, kInvalidArgument);
    FillClass(*info, kNarrow);
    return kResultOk;
}

tresult PluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    ZALT_HOST_CHECK(info && index == 0, kInvalidArgument);
    FillClass2(*info, kNarrow);
    return kResultOk;
}

tresult PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    ZALT_HOST_CHECK(info && index == 0, kInvalidArgument);
    FillClass2(*info, kWide);
    return kResultOk;
}

tresult PluginFactory::setHostContext(FUnknown*) { return kNotImplemented; }

tresult PluginFactory::createInstance(FIDString cid, FIDString interfaceId, void** obj) {
    ZALT_HOST_CHECK(obj, kInvalidArgument);
    *obj = nullptr;
    ZALT_HOST_CHECK(cid && interfaceId, kInvalidArgument);
    if (!IidEquals(cid, kEffectClassId.bytes) || !create_) return kNoInterface;
    Vst3Plugin* effect = nullptr;
    try {
        std::lock_guard<std::mutex> guard(CreationLock());
        effect = create_();
    } catch (...) {
        // Construction failed (memory): nothing to hand out, and no exception may reach the host.
        return kOutOfMemory;
    }
    if (!effect) return kOutOfMemory;
    const tresult answer = effect->queryInterface(interfaceId, obj);
    effect->release();  // the creation reference; destroys the object when the query failed
    return answer == kResultOk ? kResultOk : kNoInterface;
}

}  // namespace zalt::vst3
