// A Windows test host for the editor of the built module: opens the view in a
// parent window through the VST 3 interfaces, compares the window's pixels
// with a reference picture, hands the screen position of the editor to a
// driver script that moves the real pointer (xdotool under Xvfb), checks that
// the gestures reached the host's component handler, and checks the window
// class across two editors.
//
//   zalt-gui-host MODULE REFERENCE.png WORKDIR
// WORKDIR/ready gets "x y" (screen position of the editor's top-left); the
// driver writes WORKDIR/done when it has finished. Exit status 0 = all passed.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "editor/raster/raster_bitmap.h"
#include "tests/vst3/host_fakes.h"
#include "tests/vst3/module_loader.h"
#include "tests/windows/win_test_support.h"

namespace zalt::testing {
namespace {

constexpr const char* kEditorClass = "ZaltEditorWindow";

int failures = 0;
void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

struct Effect {
    explicit Effect(IPluginFactory* f) {
        void* p = nullptr;
        if (f->createInstance(reinterpret_cast<FIDString>(kClassIdBytes), IComponent::iid, &p) != kResultOk) return;
        component = static_cast<IComponent*>(p);
        controller = Query<IEditController>(component);
        component->initialize(&app);
        controller->setComponentHandler(&handler);
    }
    ~Effect() {
        if (!component) return;
        if (view) view->release();
        controller->setComponentHandler(nullptr);
        component->terminate();
        controller->release();
        component->release();
    }
    bool Open(HWND parent) {
        view = controller->createView("editor");
        return view && view->isPlatformTypeSupported("HWND") == kResultOk &&
               view->attached(parent, "HWND") == kResultOk;
    }
    HWND EditorWindow(HWND parent) const { return FindWindowExA(parent, nullptr, kEditorClass, "Zalt"); }
    bool Logged(const std::string& prefix) const {
        for (const auto& s : handler.log)
            if (s.rfind(prefix, 0) == 0) return true;
        return false;
    }
    FakeHostApp app;
    FakeHandler handler;
    IComponent* component = nullptr;
    IEditController* controller = nullptr;
    IPlugView* view = nullptr;
};

std::vector<std::uint32_t> ReadReference(const char* path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto bmp = DecodePng(bytes.data(), bytes.size());
    if (!bmp || bmp->Width() != 304 || bmp->Height() != 416) return {};
    std::vector<std::uint32_t> rgb(bmp->Pixels(), bmp->Pixels() + 304 * 416);
    for (auto& p : rgb) p &= 0x00FFFFFFu;
    return rgb;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

int Run(const char* modulePath, const char* referencePath, const std::string& workdir) {
    LoadedModule loaded(modulePath);
    if (!loaded.factory) {
        std::printf("FAIL: cannot load %s (%s)\n", modulePath, loaded.Error().c_str());
        return 1;
    }
    const HMODULE module = loaded.NativeHandle();
    IPluginFactory* factory = loaded.factory;
    {
        ParentWindow parent(100, 80, 304, 416);
        Effect fx(factory);
        Check(!ClassRegistered(module, kEditorClass), "no window class before an editor opens");
        Check(fx.Open(parent.hwnd), "view attached to an HWND parent");
        HWND editor = fx.EditorWindow(parent.hwnd);
        Check(editor != nullptr, "editor window of class ZaltEditorWindow, title Zalt, inside the parent");
        Check(ClassRegistered(module, kEditorClass), "class registered for the module with the first window");
        if (!editor) return 1;

        PumpMessages(400);  // the first 40 ms tick paints everything
        const auto reference = ReadReference(referencePath);
        Check(!reference.empty(), std::string("reference picture ") + referencePath);
        const auto shown = GrabWindow(editor, 304, 416);
        int differences = 0;
        for (std::size_t i = 0; i < reference.size(); ++i) differences += shown[i] != reference[i];
        Check(!reference.empty() && differences == 0,
              "window pixels equal the reference picture (" + std::to_string(differences) + " differ)");

        // Hand over to the pointer driver, keep the window alive meanwhile.
        POINT origin{0, 0};
        ClientToScreen(editor, &origin);
        {
            std::ofstream ready(workdir + "/ready.tmp");
            ready << origin.x << " " << origin.y << "\n";
        }
        MoveFileA((workdir + "/ready.tmp").c_str(), (workdir + "/ready").c_str());
        const DWORD start = GetTickCount();
        while (!FileExists(workdir + "/done") && GetTickCount() - start < 60000) PumpMessages(20);
        PumpMessages(200);
        Check(FileExists(workdir + "/done"), "pointer driver finished");
        std::string log;
        for (const auto& s : fx.handler.log) log += s + "; ";
        std::printf("component handler: %s\n", log.c_str());
        Check(fx.Logged("begin 1") && fx.Logged("perform 1 ") && fx.Logged("end 1"),
              "drag on DRIVE: beginEdit, performEdit, endEdit for parameter 1");
        Check(fx.controller->getParamNormalized(1) > 0.3, "DRIVE raised by the upward drag");
        Check(fx.Logged("perform 0 "), "wheel over TRIM: performEdit for parameter 0");
        Check(fx.controller->getParamNormalized(0) > 0.5, "TRIM raised by the wheel turned up");

        // A second editor in a second parent: one registration for both.
        ParentWindow parent2(450, 80, 304, 416);
        Effect fx2(factory);
        Check(fx2.Open(parent2.hwnd) && fx2.EditorWindow(parent2.hwnd) != nullptr, "second editor opened");
        Check(ClassRegistered(module, kEditorClass), "class registered while two editors are open");
        fx.view->removed();
        Check(fx.EditorWindow(parent.hwnd) == nullptr, "first editor window gone after removed()");
        Check(ClassRegistered(module, kEditorClass), "class still registered after the first editor closed");
        fx2.view->removed();
        Check(!ClassRegistered(module, kEditorClass), "class unregistered after the second editor closed");
    }
    return failures ? 1 : 0;
}

}  // namespace
}  // namespace zalt::testing

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zalt-gui-host MODULE REFERENCE.png WORKDIR\n");
        return 2;
    }
    const int status = zalt::testing::Run(argv[1], argv[2], argv[3]);
    std::fflush(stdout);
    return status;
}
