// The built module, loaded by a host that does not link libX11 itself: an
// instance that only processes audio leaves libX11 unloaded, and the first
// time a host asks for the editor's size (which it does only to show it) the
// module loads it, since the desktop's scale decides the answer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host_fakes.h"
#include "module_loader.h"

namespace zalt::testing {
namespace {

bool LibX11Loaded() {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (lib != nullptr) dlclose(lib);
    return lib != nullptr;
}

TEST(X11Loading, OnlyAskingForTheEditorLoadsLibX11) {
    // No server: the size is then the layout's, but the library still loads.
    unsetenv("DISPLAY");
    ASSERT_FALSE(LibX11Loaded()) << "the test program itself must not bring libX11 in";
    LoadedModule module(ZALT_MODULE_PATH);
    ASSERT_NE(module.factory, nullptr) << module.Error();

    void* p = nullptr;
    ASSERT_EQ(module.factory->createInstance(reinterpret_cast<FIDString>(kClassIdBytes), IComponent::iid, &p),
              kResultOk);
    auto* component = static_cast<IComponent*>(p);
    auto* processor = Query<IAudioProcessor>(component);
    auto* controller = Query<IEditController>(component);
    FakeHostApp app;
    ASSERT_EQ(component->initialize(&app), kResultOk);
    SpeakerArrangement in = arrangement::kStereo, out = arrangement::kStereo;
    ASSERT_EQ(processor->setBusArrangements(&in, 1, &out, 1), kResultOk);
    component->activateBus(media_type::kAudio, bus_direction::kInput, 0, 1);
    component->activateBus(media_type::kAudio, bus_direction::kOutput, 0, 1);
    ProcessSetup setup{process_mode::kRealtime, sample_size::kSample32, 64, 48000.0};
    ASSERT_EQ(processor->setupProcessing(&setup), kResultOk);
    ASSERT_EQ(component->setActive(1), kResultOk);
    BusBuffers<float> inBus(2, 64), outBus(2, 64);
    for (int block = 0; block < 4; ++block) {
        ProcessData d = MakeProcessData(&inBus, &outBus, 64);
        EXPECT_EQ(processor->process(&d), kResultOk);
    }
    EXPECT_FALSE(LibX11Loaded()) << "construction or processing loaded libX11";

    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    ViewRect r{};
    ASSERT_EQ(view->getSize(&r), kResultOk);
    EXPECT_EQ(r.right - r.left, 304);
    EXPECT_EQ(r.bottom - r.top, 416);
    EXPECT_TRUE(LibX11Loaded()) << "the size was answered without reading the desktop's scale";

    view->release();
    component->setActive(0);
    component->terminate();
    controller->release();
    processor->release();
    component->release();
}

}  // namespace
}  // namespace zalt::testing
