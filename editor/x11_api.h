// The Xlib calls the X11 editor makes, reached through libX11 loaded at run
// time rather than linked: a host loads the module (and creates instances,
// often dozens while scanning) long before anyone opens an editor, and
// libX11 with the libraries it pulls in costs several milliseconds to load.
// It is loaded the first time an editor asks the desktop's scale or opens a
// window, and stays loaded.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

namespace zalt {

struct X11Api {
    decltype(&::XChangeProperty) XChangeProperty = nullptr;
    decltype(&::XClearWindow) XClearWindow = nullptr;
    decltype(&::XCloseDisplay) XCloseDisplay = nullptr;
    decltype(&::XCreateGC) XCreateGC = nullptr;
    decltype(&::XCreateImage) XCreateImage = nullptr;
    decltype(&::XCreatePixmap) XCreatePixmap = nullptr;
    decltype(&::XCreateWindow) XCreateWindow = nullptr;
    decltype(&::XDestroyWindow) XDestroyWindow = nullptr;
    decltype(&::XFlush) XFlush = nullptr;
    decltype(&::XFree) XFree = nullptr;
    decltype(&::XFreeGC) XFreeGC = nullptr;
    decltype(&::XFreePixmap) XFreePixmap = nullptr;
    decltype(&::XGetGeometry) XGetGeometry = nullptr;
    decltype(&::XGetInputFocus) XGetInputFocus = nullptr;
    decltype(&::XGetWindowAttributes) XGetWindowAttributes = nullptr;
    decltype(&::XInternAtom) XInternAtom = nullptr;
    decltype(&::XListPixmapFormats) XListPixmapFormats = nullptr;
    decltype(&::XLookupString) XLookupString = nullptr;
    decltype(&::XMapWindow) XMapWindow = nullptr;
    decltype(&::XNextEvent) XNextEvent = nullptr;
    decltype(&::XOpenDisplay) XOpenDisplay = nullptr;
    decltype(&::XPending) XPending = nullptr;
    decltype(&::XPutImage) XPutImage = nullptr;
    decltype(&::XResizeWindow) XResizeWindow = nullptr;
    decltype(&::XResourceManagerString) XResourceManagerString = nullptr;
    decltype(&::XSelectInput) XSelectInput = nullptr;
    decltype(&::XSendEvent) XSendEvent = nullptr;
    decltype(&::XSetClassHint) XSetClassHint = nullptr;
    decltype(&::XSetErrorHandler) XSetErrorHandler = nullptr;
    decltype(&::XSetInputFocus) XSetInputFocus = nullptr;
    decltype(&::XSetWindowBackgroundPixmap) XSetWindowBackgroundPixmap = nullptr;
    decltype(&::XSetWMNormalHints) XSetWMNormalHints = nullptr;
    decltype(&::XStoreName) XStoreName = nullptr;
    decltype(&::XSync) XSync = nullptr;
    decltype(&::XTranslateCoordinates) XTranslateCoordinates = nullptr;
};

// Every call resolved, or null when libX11 cannot be loaded (then no
// editor window opens and the desktop's scale reads as unknown). UI thread;
// the first call loads the library and may allocate; later calls only read.
const X11Api* LoadX11Api();

}  // namespace zalt
