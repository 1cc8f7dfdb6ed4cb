// A plug-in binary opened by its path the way hosts open one (dlopen with
// RTLD_NOW | RTLD_LOCAL, or LoadLibrary), its exported symbols looked up by
// name, and closed again when it goes. Shared by the test hosts of every
// format on both platforms.
#pragma once

#include <string>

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

class SharedLibrary {
public:
#if defined(_WIN32)
    using Handle = HMODULE;
    explicit SharedLibrary(const char* path) : handle_(LoadLibraryA(path)) {
        if (!handle_) error_ = "LoadLibrary error " + std::to_string(GetLastError());
    }
    ~SharedLibrary() {
        if (handle_) FreeLibrary(handle_);
    }
    void* Symbol(const char* name) const {
        return handle_ ? reinterpret_cast<void*>(GetProcAddress(handle_, name)) : nullptr;
    }
#else
    using Handle = void*;
    explicit SharedLibrary(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) {
            const char* e = dlerror();
            error_ = e ? e : "dlopen failed";
        }
    }
    ~SharedLibrary() {
        if (handle_) dlclose(handle_);
    }
    void* Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
#endif
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // A function the binary exports, as the type the caller expects.
    template <typename Function>
    Function* Get(const char* name) const {
        return reinterpret_cast<Function*>(Symbol(name));
    }
    Handle NativeHandle() const { return handle_; }
    // Why opening failed, when it did.
    const std::string& Error() const { return error_; }

private:
    Handle handle_;
    std::string error_;
};

}  // namespace zalt::testing
