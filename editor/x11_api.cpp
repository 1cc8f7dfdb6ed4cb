/*
 * Loads libX11 at run time and fills one process-wide table of Xlib function pointers, one per
 * call the editor makes. Load opens the library, looks up each symbol by name through Resolve, and
 * returns the table only when every lookup succeeded. LoadX11Api keeps that result in a
 * function-local static, so loading happens once, and every later call returns the same pointer or
 * the same null.
 */
#include "editor/x11_api.h"

#include <dlfcn.h>

namespace zalt {

namespace {

template <typename Function>
bool Resolve(void* lib, const char* name, Function& out) {
    // dlsym gives a void*, which is cast to the member's own pointer type (declared by decltype in
    // the header); a missing symbol leaves the member null.
    out = reinterpret_cast<Function>(dlsym(lib, name));
    return out != nullptr;
}

const X11Api* Load() {
    // Static, so the pointer returned below stays valid after Load returns.
    static X11Api api;
    // Never unloaded: Xlib keeps state (error handlers, connections) that
    // must not point into an unmapped library.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // The table is untouched here, so every member stays null.
    if (lib == nullptr) return nullptr;
    // Resolve is called before `&& all`, so one missing symbol does not skip the later lookups;
    // all ends false if any one fails.
    bool all = true;
    all = Resolve(lib, "XChangeProperty", api.XChangeProperty) && all;
    all = Resolve(lib, "XClearWindow", api.XClearWindow) && all;
    all = Resolve(lib, "XCloseDisplay", api.XCloseDisplay) && all;
    all = Resolve(lib, "XCreateGC", api.XCreateGC) && all;
    all = Resolve(lib, "XCreateImage", api.XCreateImage) && all;
    all = Resolve(lib, "XCreatePixmap", api.XCreatePixmap) && all;
    all = Resolve(lib, "XCreateWindow", api.XCreateWindow) && all;
    all = Resolve(lib, "XDestroyWindow", api.XDestroyWindow) && all;
    all = Resolve(lib, "XFlush", api.XFlush) && all;
    all = Resolve(lib, "XFree", api.XFree) && all;
    all = Resolve(lib, "XFreeGC", api.XFreeGC) && all;
    all = Resolve(lib, "XFreePixmap", api.XFreePixmap) && all;
    all = Resolve(lib, "XGetGeometry", api.XGetGeometry) && all;
    all = Resolve(lib, "XGetInputFocus", api.XGetInputFocus) && all;
    all = Resolve(lib, "XGetWindowAttributes", api.XGetWindowAttributes) && all;
    all = Resolve(lib, "XInternAtom", api.XInternAtom) && all;
    all = Resolve(lib, "XListPixmapFormats", api.XListPixmapFormats) && all;
    all = Resolve(lib, "XLookupString", api.XLookupString) && all;
    all = Resolve(lib, "XMapWindow", api.XMapWindow) && all;
    all = Resolve(lib, "XNextEvent", api.XNextEvent) && all;
    all = Resolve(lib, "XOpenDisplay", api.XOpenDisplay) && all;
    all = Resolve(lib, "XPending", api.XPending) && all;
    all = Resolve(lib, "XPutImage", api.XPutImage) && all;
    all = Resolve(lib, "XResizeWindow", api.XResizeWindow) && all;
    all = Resolve(lib, "XResourceManagerString", api.XResourceManagerString) && all;
    all = Resolve(lib, "XSelectInput", api.XSelectInput) && all;
    all = Resolve(lib, "XSendEvent", api.XSendEvent) && all;
    all = Resolve(lib, "XSetClassHint", api.XSetClassHint) && all;
    all = Resolve(lib, "XSetErrorHandler", api.XSetErrorHandler) && all;
    all = Resolve(lib, "XSetInputFocus", api.XSetInputFocus) && all;
    all = Resolve(lib, "XSetWindowBackgroundPixmap", api.XSetWindowBackgroundPixmap) && all;
    all = Resolve(lib, "XSetWMNormalHints", api.XSetWMNormalHints) && all;
    all = Resolve(lib, "XStoreName", api.XStoreName) && all;
    all = Resolve(lib, "XSync", api.XSync) && all;
    all = Resolve(lib, "XTranslateCoordinates", api.XTranslateCoordinates) && all;
    // With any symbol missing, callers get null and treat X11 as unavailable, even though the
    // library stays mapped.
    return all ? &api : nullptr;
}

}  // namespace

// Loaded once per process, whichever thread asks first (hosts differ in the
// thread they create editors on).
const X11Api* LoadX11Api() {
    // Function-local static initialisation runs once even when threads race on the first call; a
    // null result is kept too, so a failed load is never retried.
    static const X11Api* const api = Load();
    return api;
}

}  // namespace zalt
