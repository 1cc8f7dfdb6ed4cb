// Loads a built module by its path the way a host does — the platform's entry
// call, then the factory — and undoes it in reverse. Shared by the test hosts
// on both platforms.
#pragma once

#include <string>

#include "vst3/abi/factory.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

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
#if defined(_WIN32)
    using Handle = HMODULE;
    explicit LoadedModule(const char* path) {
        handle_ = LoadLibraryA(path);
        if (!handle_) {
            error_ = "LoadLibrary error " + std::to_string(GetLastError());
            return;
        }
        auto entry = reinterpret_cast<bool (*)()>(reinterpret_cast<void*>(GetProcAddress(handle_, "InitDll")));
        auto get = reinterpret_cast<vst::IPluginFactory* (*)()>(
            reinterpret_cast<void*>(GetProcAddress(handle_, "GetPluginFactory")));
        exit_ = reinterpret_cast<bool (*)()>(reinterpret_cast<void*>(GetProcAddress(handle_, "ExitDll")));
        if (entry && get && exit_ && entry()) factory = get();
    }
    ~LoadedModule() {
        if (factory) factory->release();
        if (exit_) exit_();
        if (handle_) FreeLibrary(handle_);
    }
#else
    using Handle = void*;
    explicit LoadedModule(const char* path) {
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* e = dlerror();
            error_ = e ? e : "dlopen failed";
            return;
        }
        auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle_, "ModuleEntry"));
        auto get = reinterpret_cast<vst::IPluginFactory* (*)()>(dlsym(handle_, "GetPluginFactory"));
        exit_ = reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"));
        if (entry && get && exit_ && entry(handle_)) factory = get();
    }
    ~LoadedModule() {
        if (factory) factory->release();
        if (exit_) exit_();
        if (handle_) dlclose(handle_);
    }
#endif
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    Handle NativeHandle() const { return handle_; }
    // Why loading failed, when it did.
    const std::string& Error() const { return error_; }

    vst::IPluginFactory* factory = nullptr;

private:
    Handle handle_ = nullptr;
    bool (*exit_)() = nullptr;
    std::string error_;
};

}  // namespace zalt::testing
