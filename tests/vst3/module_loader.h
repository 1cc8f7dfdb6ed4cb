// Loads a built module by its path the way a host does — the platform's entry
// call, then the factory — and undoes it in reverse. Shared by the test hosts
// on both platforms.
#pragma once

#include <string>

#include "tests/support/shared_library.h"
#include "vst3/abi/factory.h"

namespace zalt::testing {

// The class id as hosts compare it: the first two words in GUID byte order on
// Windows, all four big-endian elsewhere.
#if defined(_WIN32)
inline constexpr unsigned char kClassIdBytes[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                                    'M',  'd',  'L',  'w',  'Z',  'a',  'l',  't'};
#else
inline constexpr unsigned char kClassIdBytes[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                                    'M',  'd',  'L',  'w',  'Z',  'a',  'l',  't'};
#endif

class LoadedModule {
public:
    using Handle = SharedLibrary::Handle;
    explicit LoadedModule(const char* path) : library_(path) {
        auto get = library_.Get<vst3::abi::IPluginFactory*()>("GetPluginFactory");
#if defined(_WIN32)
        auto entry = library_.Get<bool()>("InitDll");
        exit_ = library_.Get<bool()>("ExitDll");
        if (entry && get && exit_ && entry()) factory = get();
#else
        auto entry = library_.Get<bool(void*)>("ModuleEntry");
        exit_ = library_.Get<bool()>("ModuleExit");
        if (entry && get && exit_ && entry(library_.NativeHandle())) factory = get();
#endif
    }
    ~LoadedModule() {
        if (factory) factory->release();
        if (exit_) exit_();
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    Handle NativeHandle() const { return library_.NativeHandle(); }
    // Why loading failed, when it did.
    const std::string& Error() const { return library_.Error(); }

    vst3::abi::IPluginFactory* factory = nullptr;

private:
    SharedLibrary library_;
    bool (*exit_)() = nullptr;
};

}  // namespace zalt::testing
