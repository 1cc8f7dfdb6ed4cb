#include "vst3/plugin_factory.h"

#include <atomic>
#include <cstring>
#include <new>

#include "vst3/abi/constants.h"
#include "vst3/boundary.h"
#include "vst3/vst3_plugin.h"

#ifndef ZALT_VENDOR_URL
#define ZALT_VENDOR_URL ""
#endif
#ifndef ZALT_VENDOR_EMAIL
#define ZALT_VENDOR_EMAIL ""
#endif

namespace zalt {

using namespace vst;

namespace {

constexpr const char* kVendor = "Mardlow";
constexpr const char* kClassName = "Zalt";
constexpr const char* kSubCategories = "Fx|Distortion";
constexpr const char* kClassVendor = "";
constexpr const char* kClassVersion = "1.0.0";
// The interface generation the effect is written against; below 3.7, so
// hosts expect no process-context requirements from it.
constexpr const char* kSdkVersion = "VST 3.5.1";

std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}
PluginFactory* liveFactory = nullptr;  // guarded by FactoryLock
std::atomic<void*> moduleHandle{nullptr};

void FillCommon(int8* cid, int32& cardinality, char8 (&category)[kClassCategorySize]) {
    std::memcpy(cid, kEffectClassId.bytes, kTuidSize);
    cardinality = kManyInstances;
    vst3::CopyNarrow(category, kAudioModuleClass);
}

}  // namespace

std::mutex& CreationLock() {
    static std::mutex lock;
    return lock;
}

void SetModuleHandle(void* handle) { moduleHandle.store(handle); }
void* ModuleHandle() { return moduleHandle.load(); }

IPluginFactory* AcquirePluginFactory(CreateEffectFn create) {
    std::lock_guard<std::mutex> guard(FactoryLock());
    // A factory whose count already reached zero is on its way out: make a new one.
    if (liveFactory && liveFactory->refs_.AddIfAlive()) return liveFactory;
    liveFactory = new (std::nothrow) PluginFactory(create);
    return liveFactory;
}

tresult PluginFactory::queryInterface(const TUID queried, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!queried) return kInvalidArgument;
    void* found = nullptr;
    if (IidEquals(queried, FUnknown::iid) || IidEquals(queried, IPluginFactory::iid) ||
        IidEquals(queried, IPluginFactory2::iid) || IidEquals(queried, IPluginFactory3::iid))
        found = static_cast<IPluginFactory3*>(this);
    return vst3::AnswerQuery(this, found, obj);
}

uint32 PluginFactory::addRef() { return refs_.Add(); }

uint32 PluginFactory::release() {
    const uint32 n = refs_.Drop();
    if (n == 0) {
        {
            std::lock_guard<std::mutex> guard(FactoryLock());
            if (liveFactory == this) liveFactory = nullptr;
        }
        delete this;
    }
    return n;
}

tresult PluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info) return kInvalidArgument;
    *info = PFactoryInfo{};
    vst3::CopyNarrow(info->vendor, kVendor);
    vst3::CopyNarrow(info->url, ZALT_VENDOR_URL);
    vst3::CopyNarrow(info->email, ZALT_VENDOR_EMAIL);
    info->flags = factory_flags::kUnicode;
    return kResultOk;
}

int32 PluginFactory::countClasses() { return 1; }

tresult PluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    if (!info || index != 0) return kInvalidArgument;
    *info = PClassInfo{};
    FillCommon(info->cid, info->cardinality, info->category);
    vst3::CopyNarrow(info->name, kClassName);
    return kResultOk;
}

tresult PluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (!info || index != 0) return kInvalidArgument;
    *info = PClassInfo2{};
    FillCommon(info->cid, info->cardinality, info->category);
    vst3::CopyNarrow(info->name, kClassName);
    info->classFlags = component_flags::kSimpleModeSupported;
    vst3::CopyNarrow(info->subCategories, kSubCategories);
    vst3::CopyNarrow(info->vendor, kClassVendor);
    vst3::CopyNarrow(info->version, kClassVersion);
    vst3::CopyNarrow(info->sdkVersion, kSdkVersion);
    return kResultOk;
}

tresult PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    if (!info || index != 0) return kInvalidArgument;
    *info = PClassInfoW{};
    FillCommon(info->cid, info->cardinality, info->category);
    vst3::WidenInto(info->name, kClassName);
    info->classFlags = component_flags::kSimpleModeSupported;
    vst3::CopyNarrow(info->subCategories, kSubCategories);
    vst3::WidenInto(info->vendor, kClassVendor);
    vst3::WidenInto(info->version, kClassVersion);
    vst3::WidenInto(info->sdkVersion, kSdkVersion);
    return kResultOk;
}

tresult PluginFactory::setHostContext(FUnknown*) { return kNotImplemented; }

tresult PluginFactory::createInstance(FIDString cid, FIDString interfaceId, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !interfaceId) return kInvalidArgument;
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

}  // namespace zalt
