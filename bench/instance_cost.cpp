// What instances of the effect cost a host that creates many and opens few
// editors, measured from outside on the built VST 3 module the way a host
// meets it:
//   first instance   dlopen + entry + factory + createInstance + initialize,
//                    in a fresh process that has not loaded any X library
//   further instance createInstance + initialize (time, heap bytes)
//   first open       createView + setFrame + getSize + attached at scale 1,
//                    until the whole window shows the editor on the X server
//                    (the host's window is magenta, which the art never is)
// Each run is a fresh child process; the figures printed are medians over
// the runs. Without DISPLAY a private Xvfb is started. With SCALE the host
// gives that content scale before attaching.
//
//   instance_cost [RUNS] [SCALE]
#include <dlfcn.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "module_loader.h"
#include "x11_host.h"

namespace zalt::testing {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Resident bytes of the process (what the instances have touched).
std::size_t Resident() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The few Xlib calls the host side makes, looked up in the libX11 the module
// brought in, so nothing of X is loaded before the first instance is timed.
struct XApi {
    Display* (*openDisplay)(const char*);
    int (*closeDisplay)(Display*);
    Window (*defaultRoot)(Display*);
    Window (*createSimple)(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long);
    int (*mapWindow)(Display*, Window);
    int (*sync)(Display*, Bool);
    XImage* (*getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int);

    bool Load() {
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        auto get = [lib](const char* name) { return dlsym(lib, name); };
        openDisplay = reinterpret_cast<decltype(openDisplay)>(get("XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(get("XCloseDisplay"));
        defaultRoot = reinterpret_cast<decltype(defaultRoot)>(get("XDefaultRootWindow"));
        createSimple = reinterpret_cast<decltype(createSimple)>(get("XCreateSimpleWindow"));
        mapWindow = reinterpret_cast<decltype(mapWindow)>(get("XMapWindow"));
        sync = reinterpret_cast<decltype(sync)>(get("XSync"));
        getImage = reinterpret_cast<decltype(getImage)>(get("XGetImage"));
        return openDisplay && closeDisplay && defaultRoot && createSimple && mapWindow && sync && getImage;
    }
    // Whether the window's pixel is still the host's background.
    bool StillBackground(Display* d, Window w, int x, int y, unsigned long background) {
        XImage* image = getImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return true;
        const bool same = (image->f.get_pixel(image, 0, 0) & 0xFFFFFFul) == background;
        image->f.destroy_image(image);
        return same;
    }
};

struct Figures {
    double firstMs = 0, furtherMs = 0, furtherKb = 0, furtherResidentKb = 0, attachMs = 0, openMs = 0;
    int width = 0, height = 0;
};

IComponent* NewInstance(IPluginFactory* factory, FakeHostApp& app) {
    void* p = nullptr;
    if (factory->createInstance(reinterpret_cast<FIDString>(kClassIdBytes), IComponent::iid, &p) != kResultOk)
        return nullptr;
    auto* component = static_cast<IComponent*>(p);
    component->initialize(&app);
    return component;
}

// One fresh process's figures; false when something refused.
bool MeasureOnce(Figures& out, float scale) {
    constexpr int kFurther = 50;
    static FakeHostApp app;

    auto start = Clock::now();
    auto* module = new LoadedModule(ZALT_MODULE_PATH);  // kept: the module stays loaded
    if (!module->factory) {
        std::fprintf(stderr, "cannot load %s: %s\n", ZALT_MODULE_PATH, module->Error().c_str());
        return false;
    }
    IComponent* first = NewInstance(module->factory, app);
    out.firstMs = MsSince(start);
    if (!first) return false;

    std::vector<IComponent*> more;
    more.reserve(kFurther);
    const std::size_t heapBefore = HeapInUse(), residentBefore = Resident();
    start = Clock::now();
    for (int i = 0; i < kFurther; ++i) more.push_back(NewInstance(module->factory, app));
    out.furtherMs = MsSince(start) / kFurther;
    out.furtherKb = static_cast<double>(HeapInUse() - heapBefore) / kFurther / 1024.0;
    out.furtherResidentKb = static_cast<double>(Resident() - residentBefore) / kFurther / 1024.0;

    XApi x{};
    if (!x.Load()) return false;
    Display* d = x.openDisplay(nullptr);
    if (!d) return false;
    constexpr unsigned long kMagenta = 0xFF00FF;
    const Window host = x.createSimple(d, x.defaultRoot(d), 0, 0, 1000, 1000, 0, 0, kMagenta);
    x.mapWindow(d, host);
    x.sync(d, False);
    HostRunLoop loop;
    HostFrame frame(&loop);
    IEditController* controller = Query<IEditController>(first);

    start = Clock::now();
    IPlugView* view = controller->createView("editor");
    if (!view) return false;
    view->setFrame(&frame);
    if (scale > 0.0f) {
        auto* scaling = Query<IPlugViewContentScaleSupport>(view);
        if (!scaling) return false;
        scaling->setContentScaleFactor(scale);
        scaling->release();
    }
    ViewRect size{};
    view->getSize(&size);
    out.width = size.right - size.left;
    out.height = size.bottom - size.top;
    const auto attachStart = Clock::now();
    if (view->attached(reinterpret_cast<void*>(host), "X11EmbedWindowID") != kResultOk) return false;
    out.attachMs = MsSince(attachStart);
    // The editor paints in one pass, top to bottom: its last pixel showing
    // means the whole window does.
    while (x.StillBackground(d, host, out.width - 1, out.height - 1, kMagenta) && MsSince(start) < 5000)
        loop.Run(1, 0, -1, [] {});
    out.openMs = MsSince(start);

    view->removed();
    view->release();
    controller->release();
    for (IComponent* c : more) c->terminate(), c->release();
    first->terminate();
    first->release();
    x.closeDisplay(d);
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace
}  // namespace zalt::testing

int main(int argc, char** argv) {
    using namespace zalt::testing;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const float scale = argc > 2 ? static_cast<float>(std::atof(argv[2])) : 0.0f;
    if (!std::getenv("DISPLAY") && !XvfbServer::Instance().Running()) {
        std::fprintf(stderr, "no DISPLAY and %s\n", XvfbServer::Instance().Problem().c_str());
        return 1;
    }
    std::vector<double> first, furtherMs, furtherKb, furtherResidentKb, attach, open;
    int width = 0, height = 0;
    for (int r = 0; r < runs; ++r) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            Figures f;
            const bool ok = MeasureOnce(f, scale);
            if (ok) {
                if (write(fds[1], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) _exit(2);
            }
            _exit(ok ? 0 : 1);
        }
        close(fds[1]);
        Figures f;
        const bool got = read(fds[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!got) {
            std::fprintf(stderr, "run %d failed\n", r + 1);
            return 1;
        }
        first.push_back(f.firstMs);
        furtherMs.push_back(f.furtherMs);
        furtherKb.push_back(f.furtherKb);
        furtherResidentKb.push_back(f.furtherResidentKb);
        attach.push_back(f.attachMs);
        open.push_back(f.openMs);
        width = f.width;
        height = f.height;
    }
    std::printf("medians of %d fresh processes, module %s\n", runs, ZALT_MODULE_PATH);
    std::printf("first instance          %8.3f ms   (goal <= 5 ms; dlopen to initialize)\n", Median(first));
    std::printf("each further instance   %8.3f ms   (goal <= 0.2 ms)\n", Median(furtherMs));
    std::printf("each further instance   %8.1f kB   (goal <= 64 kB; heap allocated)\n", Median(furtherKb));
    std::printf("each further instance   %8.1f kB   (resident: pages touched)\n", Median(furtherResidentKb));
    std::printf("first open, attached()  %8.3f ms\n", Median(attach));
    std::printf("first open, on screen   %8.3f ms   (goal <= 60 ms at scale 1; %d x %d)\n", Median(open), width,
                height);
    return 0;
}
