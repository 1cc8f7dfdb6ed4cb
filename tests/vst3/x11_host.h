// A Linux GUI test host: a private Xvfb server, a top-level X window of the
// host's own, and an IPlugFrame whose IRunLoop is a poll loop with timers and
// file-descriptor handlers, as hosts lend it to plug-in views.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host_fakes.h"

namespace zalt::testing {

// Starts `Xvfb -displayfd` on a display number the server picks itself, and
// points DISPLAY at it for this process and the tools it runs.
class XvfbServer {
public:
    static XvfbServer& Instance() {
        static XvfbServer server;
        return server;
    }
    bool Running() const { return pid_ > 0; }
    const std::string& Problem() const { return problem_; }
    const std::string& Display() const { return display_; }

    ~XvfbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    XvfbServer() {
        const char* path = FindProgram("Xvfb");
        if (!path) {
            problem_ = "Xvfb is not installed (Debian package xvfb)";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            problem_ = "pipe failed";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 2);
            const std::string fd = std::to_string(fds[1]);
            execl(path, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x1024x24", "-nolisten", "tcp",
                  "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        close(fds[0]);
        if (number.empty()) {
            problem_ = "Xvfb did not start";
            if (pid_ > 0) kill(pid_, SIGTERM), waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return;
        }
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
    }
    static const char* FindProgram(const char* name) {
        static std::string found;
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        for (std::size_t at = 0; at <= dirs.size();) {
            const std::size_t end = std::min(dirs.find(':', at), dirs.size());
            found = dirs.substr(at, end - at) + "/" + name;
            if (access(found.c_str(), X_OK) == 0) return found.c_str();
            at = end + 1;
        }
        return nullptr;
    }

    pid_t pid_ = -1;
    std::string problem_;
    std::string display_;
};

// The host's run loop: handlers are held (one reference) while registered,
// one handler per fd, like the reference hosts.
class HostRunLoop : public Counted<IRunLoop> {
public:
    using Clock = std::chrono::steady_clock;

    tresult queryInterface(const TUID queried, void** obj) override {
        *obj = nullptr;
        if (!IidEquals(queried, IRunLoop::iid) && !IidEquals(queried, FUnknown::iid)) return kNoInterface;
        addRef();
        *obj = static_cast<IRunLoop*>(this);
        return kResultOk;
    }
    tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) override {
        if (refuse) return kNotImplemented;
        if (!handler) return kInvalidArgument;
        for (const auto& f : fds)
            if (f.fd == fd) return kInvalidArgument;
        handler->addRef();
        fds.push_back({handler, fd});
        return kResultOk;
    }
    tresult unregisterEventHandler(IEventHandler* handler) override {
        if (refuse) return kNotImplemented;
        for (auto it = fds.begin(); it != fds.end(); ++it)
            if (it->handler == handler) {
                fds.erase(it);
                handler->release();
                return kResultOk;
            }
        return kResultFalse;
    }
    tresult registerTimer(ITimerHandler* handler, TimerInterval ms) override {
        if (refuse) return kNotImplemented;
        if (!handler || ms == 0) return kInvalidArgument;
        handler->addRef();
        timers.push_back({handler, ms, Clock::now() + std::chrono::milliseconds(ms)});
        intervals.push_back(static_cast<int>(ms));
        return kResultOk;
    }
    tresult unregisterTimer(ITimerHandler* handler) override {
        if (refuse) return kNotImplemented;
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->handler == handler) {
                timers.erase(it);
                handler->release();
                return kResultOk;
            }
        return kResultFalse;
    }

    // Runs the loop for `ms` milliseconds, or until `ticks` timer callbacks
    // happened when ticks > 0. `extraFd` (the host's own X connection) is
    // polled too and `onExtra` called when it is readable.
    template <typename OnExtra>
    void Run(int ms, int ticks, int extraFd, OnExtra onExtra) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        const long startTicks = tickCount;
        while (Clock::now() < deadline && (ticks <= 0 || tickCount - startTicks < ticks)) {
            auto wake = deadline;
            for (const auto& t : timers) wake = std::min(wake, t.due);
            std::vector<pollfd> polled;
            for (const auto& f : fds) polled.push_back({f.fd, POLLIN, 0});
            if (extraFd >= 0) polled.push_back({extraFd, POLLIN, 0});
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
            poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(0, wait)));
            for (const pollfd& p : polled) {
                if (!(p.revents & POLLIN)) continue;
                if (p.fd == extraFd) {
                    onExtra();
                    continue;
                }
                // A callback may unregister handlers: look each one up again.
                for (const auto& f : fds)
                    if (f.fd == p.fd) {
                        f.handler->onFDIsSet(p.fd);
                        break;
                    }
            }
            const auto now = Clock::now();
            std::vector<ITimerHandler*> due;
            for (auto& t : timers)
                if (t.due <= now) {
                    due.push_back(t.handler);
                    t.due = now + std::chrono::milliseconds(t.ms);
                }
            for (ITimerHandler* h : due) {
                bool still = false;
                for (const auto& t : timers) still = still || t.handler == h;
                if (!still) continue;
                ++tickCount;
                h->onTimer();
            }
        }
    }

    struct Fd {
        IEventHandler* handler;
        FileDescriptor fd;
    };
    struct Timer {
        ITimerHandler* handler;
        TimerInterval ms;
        Clock::time_point due;
    };
    std::vector<Fd> fds;
    std::vector<Timer> timers;
    std::vector<int> intervals;
    long tickCount = 0;
    bool refuse = false;  // a loop that answers kNotImplemented to everything
};

// The frame a view is set into; answers IRunLoop when it has one.
class HostFrame : public Counted<IPlugFrame> {
public:
    explicit HostFrame(HostRunLoop* loop) : loop_(loop) {}
    tresult queryInterface(const TUID queried, void** obj) override {
        *obj = nullptr;
        if (IidEquals(queried, IPlugFrame::iid) || IidEquals(queried, FUnknown::iid)) {
            addRef();
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (loop_ && IidEquals(queried, IRunLoop::iid)) return loop_->queryInterface(queried, obj);
        return kNoInterface;
    }
    // Records the size asked for; refuses, as a host whose window is fixed.
    tresult resizeView(IPlugView*, ViewRect* r) override {
        if (r) resizes.emplace_back(r->right - r->left, r->bottom - r->top);
        return kResultFalse;
    }
    std::vector<std::pair<int, int>> resizes;

private:
    HostRunLoop* loop_;
};

// The host's own X connection and windows.
class HostDisplay {
public:
    HostDisplay() : display(XOpenDisplay(nullptr)) {}
    ~HostDisplay() {
        if (display) XCloseDisplay(display);
    }
    HostDisplay(const HostDisplay&) = delete;
    HostDisplay& operator=(const HostDisplay&) = delete;

    // A mapped top-level window at (x, y) of the screen; no window manager
    // runs, so that is where it stays. It listens for keys like a host does.
    Window TopLevel(int x, int y, int width, int height) {
        const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                             static_cast<unsigned>(height), 0, 0, 0x202020);
        XSelectInput(display, w, KeyPressMask | KeyReleaseMask);
        XMapWindow(display, w);
        XSync(display, False);
        return w;
    }
    int ChildCount(Window w) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &n)) return -1;
        if (children) XFree(children);
        return static_cast<int>(n);
    }
    Window FirstChild(Window w) {
        Window root = 0, parent = 0, *children = nullptr, first = 0;
        unsigned n = 0;
        if (XQueryTree(display, w, &root, &parent, &children, &n) && n > 0) first = children[0];
        if (children) XFree(children);
        return first;
    }
    // Pixels of a window as 0xRRGGBB, rows top-down.
    std::vector<std::uint32_t> Capture(Window w, int width, int height) {
        std::vector<std::uint32_t> out;
        XImage* image = XGetImage(display, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (!image) return out;
        out.reserve(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
        XDestroyImage(image);
        return out;
    }
    // Takes the host connection's queued events, keeping the key events.
    void Drain() {
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == KeyPress || e.type == KeyRelease) keys.push_back(e.xkey);
        }
    }
    int Fd() const { return ConnectionNumber(display); }

    Display* display;
    std::vector<XKeyEvent> keys;
};

// The desktop's settings as a desktop session publishes them: the server's
// resource database (RESOURCE_MANAGER on the root window, what `xrdb -merge`
// writes), for one test whatever way it ends. The server runs with -noreset,
// so the property outlives the connection that set it.
class DesktopResources {
public:
    DesktopResources(Display* display, const std::string& text) : display_(display) {
        XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        XSync(display_, False);
    }
    ~DesktopResources() {
        XDeleteProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER);
        XSync(display_, False);
    }
    DesktopResources(const DesktopResources&) = delete;
    DesktopResources& operator=(const DesktopResources&) = delete;

private:
    Display* display_;
};

// Size of a window as the server has it; 0 × 0 for no window.
inline std::pair<unsigned, unsigned> WindowSize(Display* display, Window w) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!w || !XGetGeometry(display, w, &root, &x, &y, &width, &height, &border, &depth)) return {0u, 0u};
    return {width, height};
}

inline int OpenFdCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

}  // namespace zalt::testing
