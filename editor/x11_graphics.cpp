#include "editor/x11_graphics.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/editor_model.h"
#include "editor/raster/raster_bitmap.h"
#include "editor/x11_api.h"

namespace zalt {

namespace {

// libX11, once loaded. Every call through it runs with a connection open or
// just opened, which only happens after loading succeeded.
const X11Api* gXlib = nullptr;

const X11Api& Xlib() { return *gXlib; }

bool XlibLoaded() {
    if (gXlib == nullptr) gXlib = LoadX11Api();
    return gXlib != nullptr;
}

}  // namespace

// The process's one X connection and the editor windows on it. Reached only
// on the user-interface thread, like every window operation.
struct X11Connection : UiFdClient {
    Display* display = nullptr;
    int openWindows = 0;
    std::vector<X11Graphics*> windows;
    Atom xembedInfo = 0;
    XErrorHandler previousHandler = nullptr;
    unsigned long errorCount = 0;
    // Errors arrive in request order: this is the newest on the open
    // connection (serials start over with each connection).
    unsigned long lastErrorSerial = 0;
    bool anyError = false;
    // The fd watch lives on one window's run loop at a time and moves on
    // when that window closes.
    X11Graphics* fdOwner = nullptr;
    int dispatchDepth = 0;
    bool closePending = false;

    bool Acquire();
    void Release();
    void CloseNow();
    void Drain();
    void WatchFdThrough(X11Graphics* owner);
    void Forget(X11Graphics* window);
    // True when the server answered any request since `serial` with an error.
    bool ErrorSince(unsigned long serial) const { return anyError && lastErrorSerial >= serial; }
    void OnUiFdReadable(int) override { Drain(); }
};

namespace {

X11Connection gConnection;

// Installed while our connection is open. Errors on our connection are
// counted instead of ending the process; those of other connections (the
// host's) go to whatever handler was there before.
int RecordXError(Display* display, XErrorEvent* error) {
    if (display != nullptr && display == gConnection.display) {
        ++gConnection.errorCount;
        gConnection.lastErrorSerial = error->serial;
        gConnection.anyError = true;
        return 0;
    }
    return gConnection.previousHandler ? gConnection.previousHandler(display, error) : 0;
}

constexpr unsigned kButtonBit1 = 1u, kButtonBit2 = 2u, kButtonBit3 = 4u;

unsigned ButtonBit(unsigned button) {
    return button == 1 ? kButtonBit1 : button == 2 ? kButtonBit2 : button == 3 ? kButtonBit3 : 0u;
}

// Modifier and button state as the editor's pointer events want it: the state
// after the event, so a press includes its own button and a release does not.
MouseMods ModsOf(unsigned state, unsigned button, bool pressed) {
    MouseMods m;
    m.left = (state & Button1Mask) != 0;
    m.right = (state & Button3Mask) != 0;
    if (button == 1) m.left = pressed;
    if (button == 3) m.right = pressed;
    m.shift = (state & ShiftMask) != 0;
    m.control = (state & ControlMask) != 0;
    m.alt = (state & Mod1Mask) != 0;
    return m;
}

bool SurfaceMatchesVisual(Display* display, const Visual* visual, int depth) {
    if (visual->c_class != TrueColor || (depth != 24 && depth != 32)) return false;
    if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) return false;
    if (ImageByteOrder(display) != LSBFirst) return false;
    int count = 0;
    XPixmapFormatValues* formats = Xlib().XListPixmapFormats(display, &count);
    bool bpp32 = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) bpp32 = formats[i].bits_per_pixel == 32;
    if (formats) Xlib().XFree(formats);
    return bpp32;
}

}  // namespace

bool X11Connection::Acquire() {
    if (display == nullptr) {
        if (!XlibLoaded()) return false;
        display = Xlib().XOpenDisplay(nullptr);
        if (display == nullptr) return false;
        previousHandler = Xlib().XSetErrorHandler(RecordXError);
        xembedInfo = Xlib().XInternAtom(display, "_XEMBED_INFO", False);
        anyError = false;
        lastErrorSerial = 0;
    }
    closePending = false;
    ++openWindows;
    return true;
}

void X11Connection::Release() {
    if (--openWindows > 0) return;
    openWindows = 0;
    // Never pull the connection out from under an event being dispatched.
    if (dispatchDepth > 0)
        closePending = true;
    else
        CloseNow();
}

void X11Connection::CloseNow() {
    closePending = false;
    if (display == nullptr) return;
    Xlib().XSync(display, False);
    Xlib().XCloseDisplay(display);
    display = nullptr;
    // Hand the process's handler back, unless someone installed theirs on top
    // of ours meanwhile: then theirs stays and keeps chaining through ours.
    XErrorHandler current = Xlib().XSetErrorHandler(previousHandler);
    if (current != RecordXError) Xlib().XSetErrorHandler(current);
}

void X11Connection::Drain() {
    if (display == nullptr) return;
    ++dispatchDepth;
    while (display != nullptr && !closePending && Xlib().XPending(display) > 0) {
        XEvent event;
        Xlib().XNextEvent(display, &event);
        for (X11Graphics* w : windows) {
            if (w->window_ == event.xany.window || (w->watchingParent_ && w->parent_ == event.xany.window)) {
                w->HandleEvent(event);
                break;
            }
        }
    }
    if (display != nullptr) Xlib().XFlush(display);
    if (--dispatchDepth == 0 && closePending) CloseNow();
}

void X11Connection::WatchFdThrough(X11Graphics* owner) {
    if (fdOwner != nullptr || owner->windowLoop_ == nullptr || display == nullptr) return;
    if (owner->windowLoop_->AddFdWatch(this, ConnectionNumber(display))) fdOwner = owner;
}

void X11Connection::Forget(X11Graphics* window) {
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    if (fdOwner != window) return;
    window->windowLoop_->RemoveFdWatch(this);
    fdOwner = nullptr;
    for (X11Graphics* w : windows) {
        WatchFdThrough(w);
        if (fdOwner) break;
    }
}

// ---------------------------------------------------------------------------

X11Graphics::X11Graphics(EditorModel& model) : Graphics(model) {}

X11Graphics::~X11Graphics() { DestroyEditorWindow(); }

int X11Graphics::OpenWindowCount() { return gConnection.openWindows; }
bool X11Graphics::ConnectionOpen() { return gConnection.display != nullptr; }
unsigned long X11Graphics::RecordedErrorCount() { return gConnection.errorCount; }

void* X11Graphics::WindowHandle() const {
    return window_ ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_)) : nullptr;
}

void X11Graphics::UseRunLoop(UiRunLoop* loop) { nextLoop_ = loop; }

EditorKey X11Graphics::KeyOf(unsigned long keysym, unsigned state, const char* text, int length, bool down) {
    EditorKey key;
    key.down = down;
    key.shift = (state & ShiftMask) != 0;
    key.control = (state & ControlMask) != 0;
    key.alt = (state & Mod1Mask) != 0;
    switch (keysym) {
        case XK_ISO_Left_Tab:  // what Shift+Tab gives on most layouts
            key.shift = true;
            [[fallthrough]];
        case XK_Tab:
        case XK_KP_Tab:
            key.code = EditorKey::kTab;
            return key;
        case XK_Return:
        case XK_KP_Enter:
            key.code = EditorKey::kEnter;
            return key;
        case XK_Escape:
            key.code = EditorKey::kEscape;
            return key;
        case XK_BackSpace:
            key.code = EditorKey::kBackspace;
            return key;
        case XK_Delete:
        case XK_KP_Delete:
            key.code = EditorKey::kDelete;
            return key;
        case XK_Home:
        case XK_KP_Home:
            key.code = EditorKey::kHome;
            return key;
        case XK_End:
        case XK_KP_End:
            key.code = EditorKey::kEnd;
            return key;
        case XK_Prior:
        case XK_KP_Prior:
            key.code = EditorKey::kPageUp;
            return key;
        case XK_Next:
        case XK_KP_Next:
            key.code = EditorKey::kPageDown;
            return key;
        case XK_Up:
        case XK_KP_Up:
            key.code = EditorKey::kUp;
            return key;
        case XK_Down:
        case XK_KP_Down:
            key.code = EditorKey::kDown;
            return key;
        case XK_Left:
        case XK_KP_Left:
            key.code = EditorKey::kLeft;
            return key;
        case XK_Right:
        case XK_KP_Right:
            key.code = EditorKey::kRight;
            return key;
        default:
            break;
    }
    // The typed text says which character (the layout's, keypad digits with
    // Num Lock); with Control held it is a control character, so the keysym
    // says it instead (Latin-1 keysyms are their characters).
    std::uint32_t c = length == 1 ? static_cast<unsigned char>(text[0]) : 0u;
    if (c < 0x20 || c >= 0x7F) c = keysym >= 0x20 && keysym < 0x7F ? static_cast<std::uint32_t>(keysym) : 0u;
    if (keysym == XK_KP_Space) c = ' ';
    key.code = EditorKey::CodeOfCharacter(c);
    if (key.code != EditorKey::kNone) key.character = c;
    return key;
}

bool X11Graphics::OnKey(const EditorKey& key) {
    bool answer = false;
    if (keySources_.IsCopy(key, KeySources::Path::kHost, answer)) return answer;
    answer = Graphics::OnKey(key);
    keySources_.Decided(key, KeySources::Path::kHost, answer);
    return answer;
}

void X11Graphics::OnWindowKey(XEvent& event) {
    XKeyEvent& e = event.xkey;
    const bool down = event.type == KeyPress;
    char text[8] = {};
    KeySym keysym = NoSymbol;
    const int length = Xlib().XLookupString(&e, text, sizeof text, &keysym, nullptr);
    const EditorKey key = KeyOf(keysym, e.state, text, length, down);
    if (down) eventTime_ = e.time;
    bool answer = false;
    // The host handed this key over already and keeps what it was told.
    if (keySources_.IsCopy(key, KeySources::Path::kWindow, answer)) return;
    answer = key.code != EditorKey::kNone && Graphics::OnKey(key);
    keySources_.Decided(key, KeySources::Path::kWindow, answer);
    if (!answer) ForwardKey(event);
}

bool X11Graphics::FocusOn(unsigned long to) {
    Display* d = gConnection.display;
    const unsigned long serial = NextRequest(d);
    Xlib().XSetInputFocus(d, to, RevertToParent, eventTime_ != 0 ? eventTime_ : CurrentTime);
    Xlib().XSync(d, False);
    return !gConnection.ErrorSince(serial);
}

void X11Graphics::TakeKeyboardFocus() {
    if (window_ == 0 || windowGone_) return;
    Window current = 0;
    int revert = 0;
    Xlib().XGetInputFocus(gConnection.display, &current, &revert);
    if (current == window_) return;
    // None and PointerRoot are no window to give it back to.
    focusBefore_ = current > PointerRoot ? current : 0;
    FocusOn(window_);
}

void X11Graphics::ReleaseKeyboardFocus() {
    if (window_ == 0 || windowGone_) return;
    Window current = 0;
    int revert = 0;
    Xlib().XGetInputFocus(gConnection.display, &current, &revert);
    // Someone moved it on already.
    if (current != window_) return;
    // The window it came from may be gone or unmapped by now (BadWindow,
    // BadMatch): the host's window then.
    if (focusBefore_ == 0 || !FocusOn(focusBefore_)) FocusOn(parent_);
    focusBefore_ = 0;
    keySources_.Forget();
}

void* X11Graphics::CreateEditorWindow(void* parent) {
    int x = 0, y = 0;
    unsigned w = static_cast<unsigned>(Width()), h = static_cast<unsigned>(Height());
    const Window newParent = static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent));
    if (newParent == 0) {
        DestroyEditorWindow();
        return nullptr;
    }
    // Held across the reopen, so the connection is not closed and reopened.
    if (!gConnection.Acquire()) return nullptr;
    if (window_ != 0) {
        // Reopen at the same offset from the new parent and with the same size.
        Display* d = gConnection.display;
        if (!windowGone_) {
            Window child = 0, root = 0;
            int gx = 0, gy = 0;
            unsigned gw = 0, gh = 0, border = 0, depth = 0;
            const unsigned long serial = NextRequest(d);
            if (Xlib().XGetGeometry(d, window_, &root, &gx, &gy, &gw, &gh, &border, &depth) &&
                Xlib().XTranslateCoordinates(d, window_, newParent, 0, 0, &x, &y, &child) &&
                !gConnection.ErrorSince(serial)) {
                w = gw;
                h = gh;
            } else {
                x = y = 0;
            }
        }
        DestroyEditorWindow();
    }
    Display* d = gConnection.display;

    // A round trip that also proves the parent exists; a stale id answers
    // BadWindow, which the handler records.
    XWindowAttributes parentAttrs;
    const unsigned long checkSerial = NextRequest(d);
    if (!Xlib().XGetWindowAttributes(d, newParent, &parentAttrs) || gConnection.ErrorSince(checkSerial)) {
        gConnection.Release();
        return nullptr;
    }
    Screen* screen = parentAttrs.screen;
    Visual* visual = DefaultVisualOfScreen(screen);
    const int depth = DefaultDepthOfScreen(screen);

    XSetWindowAttributes attrs{};
    attrs.background_pixmap = None;  // never erased: every pixel comes from the surface
    attrs.border_pixel = 0;
    attrs.colormap = DefaultColormapOfScreen(screen);
    // Motion without a button and leaving feed the readout.
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask |
                       KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
    const unsigned long firstSerial = NextRequest(d);
    const Window win = Xlib().XCreateWindow(d, newParent, x, y, w, h, 0, depth, InputOutput, visual,
                                            CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attrs);
    // Strict embedders read _XEMBED_INFO when the child appears and reject one
    // without it or one that already says "mapped": set it before the flush.
    const long xembed[2] = {0, 0};  // version 0, flags: not mapped
    Xlib().XChangeProperty(d, win, gConnection.xembedInfo, gConnection.xembedInfo, 32, PropModeReplace,
                           reinterpret_cast<const unsigned char*>(xembed), 2);
    Xlib().XStoreName(d, win, "Zalt");
    XClassHint hint;
    char resName[] = "Zalt";
    char resClass[] = "ZaltEditorWindow";
    hint.res_name = resName;
    hint.res_class = resClass;
    Xlib().XSetClassHint(d, win, &hint);
    // Hosts that do not speak XEmbed show only a child that maps itself.
    Xlib().XMapWindow(d, win);
    Xlib().XSync(d, False);
    if (gConnection.ErrorSince(firstSerial)) {
        Xlib().XDestroyWindow(d, win);
        gConnection.Release();
        return nullptr;
    }

    window_ = win;
    parent_ = newParent;
    windowGone_ = false;
    buttonsDown_ = 0;
    lastLeftValid_ = false;
    focusBefore_ = 0;
    keySources_.Forget();
    exposed_ = PixelRect{};
    gc_ = Xlib().XCreateGC(d, win, 0, nullptr);
    HintSizes();
    if (followParent_) {
        Xlib().XSelectInput(d, newParent, StructureNotifyMask);
        watchingParent_ = true;
        parentWidth_ = parentAttrs.width;
        parentHeight_ = parentAttrs.height;
    }
    visual_ = visual;
    depth_ = depth;
    OpenSurface();
    BuildImage();
    gConnection.windows.push_back(this);
    MarkAllDirty();

    windowLoop_ = nextLoop_;
    timerRunning_ = windowLoop_ != nullptr && windowLoop_->AddTimer(this, 1000 / std::max(1, FrameRate()));
    if (timerRunning_) {
        gConnection.WatchFdThrough(this);
        // The XSync above already read the window's first Expose into Xlib's
        // queue, where it no longer wakes the fd watch: left there, the
        // editor would show only at the first timer tick.
        gConnection.Drain();
    }
    if (!timerRunning_ && image_ != nullptr) {
        // Nothing will drive repaints: paint once into a pixmap the server
        // uses as the window's background, so exposes still show the editor.
        PaintRegion(PixelRect{0, 0, LayoutWidth(), LayoutHeight()});
        staticPicture_ = Xlib().XCreatePixmap(d, win, static_cast<unsigned>(Width()), static_cast<unsigned>(Height()),
                                              static_cast<unsigned>(depth));
        Xlib().XPutImage(d, staticPicture_, static_cast<GC>(gc_), static_cast<XImage*>(image_), 0, 0, 0, 0,
                         static_cast<unsigned>(Width()), static_cast<unsigned>(Height()));
        Xlib().XSetWindowBackgroundPixmap(d, win, staticPicture_);
        Xlib().XClearWindow(d, win);
    }
    Xlib().XFlush(d);
    return WindowHandle();
}

void X11Graphics::DestroyEditorWindow() {
    if (window_ == 0) return;
    Display* d = gConnection.display;
    if (timerRunning_) windowLoop_->RemoveTimer(this);
    timerRunning_ = false;
    gConnection.Forget(this);
    windowLoop_ = nullptr;
    ReleaseWindowResources();
    if (watchingParent_ && !windowGone_) Xlib().XSelectInput(d, parent_, NoEventMask);
    watchingParent_ = false;
    // A window the server already destroyed with its parent answers BadWindow,
    // which is recorded and harmless.
    if (!windowGone_) Xlib().XDestroyWindow(d, window_);
    Xlib().XSync(d, False);
    window_ = 0;
    parent_ = 0;
    windowGone_ = false;
    CloseSurface();
    gConnection.Release();
}

void X11Graphics::BuildImage() {
    SurfaceBitmap* s = Surface();
    if (s == nullptr || visual_ == nullptr) return;
    Display* d = gConnection.display;
    auto* visual = static_cast<Visual*>(visual_);
    const bool direct = SurfaceMatchesVisual(d, visual, depth_);
    char* data = direct ? reinterpret_cast<char*>(s->Pixels())
                        : static_cast<char*>(std::calloc(static_cast<std::size_t>(s->Width()) * s->Height(), 4));
    XImage* image = data ? Xlib().XCreateImage(d, visual, static_cast<unsigned>(depth_), ZPixmap, 0, data,
                                               static_cast<unsigned>(s->Width()), static_cast<unsigned>(s->Height()),
                                               32, direct ? static_cast<int>(s->StrideBytes()) : 0)
                         : nullptr;
    if (image == nullptr && !direct) std::free(data);
    image_ = image;
    imageIsSurface_ = direct;
}

void X11Graphics::DropImage() {
    if (auto* image = static_cast<XImage*>(image_)) {
        if (imageIsSurface_) image->data = nullptr;  // the surface owns its pixels
        XDestroyImage(image);
        image_ = nullptr;
    }
}

void X11Graphics::SurfaceResized() {
    if (window_ == 0) return;
    Display* d = gConnection.display;
    DropImage();
    BuildImage();
    if (!windowGone_) {
        Xlib().XResizeWindow(d, window_, static_cast<unsigned>(Width()), static_cast<unsigned>(Height()));
        HintSizes();
    }
    if (staticPicture_ != 0 && image_ != nullptr) {
        Xlib().XFreePixmap(d, staticPicture_);
        PaintRegion(PixelRect{0, 0, LayoutWidth(), LayoutHeight()});
        staticPicture_ = Xlib().XCreatePixmap(d, window_, static_cast<unsigned>(Width()),
                                              static_cast<unsigned>(Height()), static_cast<unsigned>(depth_));
        Xlib().XPutImage(d, staticPicture_, static_cast<GC>(gc_), static_cast<XImage*>(image_), 0, 0, 0, 0,
                         static_cast<unsigned>(Width()), static_cast<unsigned>(Height()));
        Xlib().XSetWindowBackgroundPixmap(d, window_, staticPicture_);
        Xlib().XClearWindow(d, window_);
    }
    Xlib().XFlush(d);
}

double X11Graphics::ScaleFromDesktop(const char* resources, const char* gdkScale) {
    if (resources != nullptr) {
        // Lines of "name:\tvalue"; the desktop's setting is the line for
        // exactly Xft.dpi (a later line wins, as in the database).
        double dpi = 0.0;
        const char* line = resources;
        while (*line != '\0') {
            const char* end = std::strchr(line, '\n');
            const std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
            static const char kKey[] = "Xft.dpi:";
            if (length > sizeof kKey - 1 && std::strncmp(line, kKey, sizeof kKey - 1) == 0) {
                const double v = std::strtod(line + sizeof kKey - 1, nullptr);
                if (v > 0.0 && std::isfinite(v)) dpi = v;
            }
            if (end == nullptr) break;
            line = end + 1;
        }
        if (dpi > 0.0) return dpi / 96.0;
    }
    if (gdkScale != nullptr && *gdkScale != '\0') {
        char* end = nullptr;
        const double v = std::strtod(gdkScale, &end);
        if (end != gdkScale && v > 0.0 && std::isfinite(v)) return v;
    }
    return 0.0;
}

double X11Graphics::SystemScale() const {
    // The open connection when there is one; else a short one of our own,
    // as hosts ask for the size before they hand over a window.
    Display* d = gConnection.display;
    Display* own = d == nullptr && XlibLoaded() ? Xlib().XOpenDisplay(nullptr) : nullptr;
    if (own != nullptr) d = own;
    const double scale = ScaleFromDesktop(d ? Xlib().XResourceManagerString(d) : nullptr, std::getenv("GDK_SCALE"));
    if (own != nullptr) Xlib().XCloseDisplay(own);
    return scale > 0.0 ? scale : 1.0;
}

void X11Graphics::HintSizes() {
    EditorExtent smallest, largest;
    SizeLimits(smallest, largest);
    // No aspect hint: a window of another aspect still holds the biggest whole
    // editor (the sizes snap to it), while an aspect the window manager must
    // keep gets in the way of tiling ones.
    XSizeHints hints{};
    hints.flags = PSize | PMinSize | PMaxSize;
    hints.width = Width();
    hints.height = Height();
    hints.min_width = smallest.width;
    hints.min_height = smallest.height;
    hints.max_width = largest.width;
    hints.max_height = largest.height;
    Xlib().XSetWMNormalHints(gConnection.display, window_, &hints);
}

void X11Graphics::ReleaseWindowResources() {
    Display* d = gConnection.display;
    DropImage();
    if (staticPicture_ != 0) {
        Xlib().XFreePixmap(d, staticPicture_);
        staticPicture_ = 0;
    }
    if (gc_ != nullptr) {
        Xlib().XFreeGC(d, static_cast<GC>(gc_));
        gc_ = nullptr;
    }
}

bool X11Graphics::PaintScreen(const PixelRect& r) {
    auto* image = static_cast<XImage*>(image_);
    const SurfaceBitmap* s = Surface();
    if (window_ == 0 || windowGone_ || image == nullptr || s == nullptr) return true;
    const PixelRect c = r.ClippedTo(PixelRect{0, 0, s->Width(), s->Height()});
    if (c.IsEmpty() || c.Width() <= 0 || c.Height() <= 0) return true;
    if (!imageIsSurface_) {
        for (int y = c.top; y < c.bottom; ++y) {
            const std::uint32_t* row = s->Row(y);
            for (int x = c.left; x < c.right; ++x) {
                // Other true-colour layouts: scale each 8-bit channel into its mask.
                const std::uint32_t p = row[x];
                auto place = [](unsigned long mask, unsigned value) {
                    if (mask == 0) return 0ul;
                    int shift = 0;
                    while (!((mask >> shift) & 1ul)) ++shift;
                    const unsigned long max = mask >> shift;
                    return ((value * max + 127) / 255) << shift;
                };
                XPutPixel(image, x, y,
                          place(image->red_mask, RedOf(p)) | place(image->green_mask, GreenOf(p)) |
                              place(image->blue_mask, BlueOf(p)));
            }
        }
    }
    Xlib().XPutImage(gConnection.display, window_, static_cast<GC>(gc_), image, c.left, c.top, c.left, c.top,
                     static_cast<unsigned>(c.Width()), static_cast<unsigned>(c.Height()));
    return true;
}

void X11Graphics::OnUiTimer() {
    // The timer also drains the connection, in case the host's fd watch is
    // missing or slow; then it repaints what changed since the last tick.
    gConnection.Drain();
    if (window_ == 0 || windowGone_) return;
    TimerTick();
    if (gConnection.display) Xlib().XFlush(gConnection.display);
}

void X11Graphics::HandleEvent(XEvent& event) {
    switch (event.type) {
        case Expose: {
            const XExposeEvent& e = event.xexpose;
            exposed_.UnionWith(PixelRect{e.x, e.y, e.x + e.width, e.y + e.height});
            if (e.count == 0 && !windowGone_) {
                const PixelRect r = LogicalCover(exposed_).ClippedTo(PixelRect{0, 0, LayoutWidth(), LayoutHeight()});
                exposed_ = PixelRect{};
                if (!r.IsEmpty()) PaintRegion(r);
            }
            break;
        }
        case ButtonPress: {
            const XButtonEvent& e = event.xbutton;
            if (e.button == 4 || e.button == 5) {
                DispatchWheel(ToLogical(e.x), ToLogical(e.y), ModsOf(e.state, e.button, true), e.button == 4 ? 1 : -1);
                break;
            }
            const unsigned bit = ButtonBit(e.button);
            if (bit == 0) break;  // buttons 6 and 7 (horizontal wheel) and beyond
            buttonsDown_ |= bit;
            const MouseMods mods = ModsOf(e.state, e.button, true);
            eventTime_ = e.time;
            if (e.button == 1) {
                const bool second = lastLeftValid_ && e.time - lastLeftTime_ <= kDoubleClickMs &&
                                    std::abs(e.x - lastLeftX_) <= kDoubleClickSlop &&
                                    std::abs(e.y - lastLeftY_) <= kDoubleClickSlop;
                if (second) {
                    lastLeftValid_ = false;  // a third press starts over
                    DispatchDoubleClick(ToLogical(e.x), ToLogical(e.y), mods);
                    break;
                }
                lastLeftValid_ = true;
                lastLeftTime_ = e.time;
                lastLeftX_ = e.x;
                lastLeftY_ = e.y;
            }
            // The server's implicit grab holds the pointer for us until the
            // release: that is the capture drags and the release rely on.
            DispatchPress(ToLogical(e.x), ToLogical(e.y), mods);
            break;
        }
        case ButtonRelease: {
            const XButtonEvent& e = event.xbutton;
            const unsigned bit = ButtonBit(e.button);
            if (bit == 0) break;
            buttonsDown_ &= ~bit;
            DispatchRelease(ToLogical(e.x), ToLogical(e.y), ModsOf(e.state, e.button, false));
            break;
        }
        case MotionNotify: {
            const XMotionEvent& e = event.xmotion;
            if ((e.state & (Button1Mask | Button3Mask)) != 0 && buttonsDown_ != 0)
                DispatchDrag(ToLogical(e.x), ToLogical(e.y), ModsOf(e.state, 0, false));
            else if (buttonsDown_ == 0)
                DispatchHover(ToLogical(e.x), ToLogical(e.y), ModsOf(e.state, 0, false));
            break;
        }
        case LeaveNotify:
            // Another client's grab (a host's menu) counts as leaving too; a
            // drag keeps its readout through the capture.
            if (event.xcrossing.detail != NotifyInferior) DispatchLeave();
            break;
        case KeyPress:
            // The key event says where the pointer rests: keys go to the
            // control under it.
            if (buttonsDown_ == 0)
                DispatchHover(ToLogical(event.xkey.x), ToLogical(event.xkey.y), ModsOf(event.xkey.state, 0, false));
            OnWindowKey(event);
            break;
        case KeyRelease:
            OnWindowKey(event);
            break;
        case FocusIn:
        case FocusOut:
            // Focus following the pointer across the window says nothing
            // about the keyboard being ours.
            if (event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior) break;
            if (event.type == FocusOut) keySources_.Forget();
            OnFocus(event.type == FocusIn);
            break;
        case ConfigureNotify:
            // The host resized its window: the editor takes the largest size
            // that fits in it.
            if (watchingParent_ && event.xconfigure.window == parent_ && !windowGone_ &&
                (event.xconfigure.width != parentWidth_ || event.xconfigure.height != parentHeight_)) {
                parentWidth_ = event.xconfigure.width;
                parentHeight_ = event.xconfigure.height;
                // Hosts that size their window from the editor learn the
                // size it settled on.
                if (ResizeTo(EditorExtent{parentWidth_, parentHeight_})) Model().EditorSizeChanged(Width(), Height());
            }
            break;
        case DestroyNotify:
            // The host closed its window first and took ours with it. The
            // view's removed() still comes and tidies up.
            if (event.xdestroywindow.window == window_) windowGone_ = true;
            break;
        default:
            break;
    }
}

// Keys no control takes go to the host's window, as they would have had the
// editor not selected them: same event, addressed to the parent, with
// positions relative to it, propagating up to whoever listens.
void X11Graphics::ForwardKey(XEvent& event) {
    if (parent_ == 0) return;
    Display* d = gConnection.display;
    XKeyEvent k = event.xkey;
    int px = k.x, py = k.y;
    Window child = 0;
    Xlib().XTranslateCoordinates(d, window_, parent_, k.x, k.y, &px, &py, &child);
    k.window = parent_;
    k.subwindow = window_;
    k.x = px;
    k.y = py;
    k.send_event = True;
    XEvent out;
    out.xkey = k;
    Xlib().XSendEvent(d, parent_, True, event.type == KeyPress ? KeyPressMask : KeyReleaseMask, &out);
}

}  // namespace zalt
