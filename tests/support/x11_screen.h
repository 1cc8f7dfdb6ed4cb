// The X side of the on-screen editor tests, whatever the plug-in format: a
// private Xvfb server, the host's own connection and top-level windows, the
// desktop's resource database, and what the server says about a window.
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

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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
