// The built module takes a preset's state as a host hands it over and gives
// back the very same bytes, with the values the tool set.
#include <gtest/gtest.h>

#include "../vst3/host_fakes.h"
#include "../vst3/module_loader.h"
#include "effect/zalt.h"
#include "tools/common/preset_state.h"

namespace zalt::testing {
namespace {

// Loads the built module through its factory and creates the component by class id. The edit
// controller is taken from that same instance.
TEST(PresetInModule, ModuleLoadsAndSavesTheSameState) {
    LoadedModule module(ZALT_MODULE_PATH);
    ASSERT_NE(module.factory, nullptr);
    void* p = nullptr;
    ASSERT_EQ(module.factory->createInstance(reinterpret_cast<FIDString>(kClassIdBytes), IComponent::iid, &p),
              kResultOk);
    auto* component = static_cast<IComponent*>(p);
    auto* controller = Query<IEditController>(component);
    FakeHostApp app;
    // The component is initialized with a fake host before any state call.
    component->initialize(&app);

    for (bool bypass : {false, true}) {
        Zalt effect;
        // Index 6 differs between the passes (2.0 or 1.0), so each flag value is paired with its
        // own distinct set of values.
        const double values[kZaltParamCount] = {4.5, 7.25, -6.0, 1.5, 8.0, -61.0, bypass ? 2.0 : 1.0,
                                                0.0, 62.5, 1.0,  1.0};
        for (int i = 0; i < kZaltParamCount; ++i) effect.ParamAt(i)->SetValue(values[i]);
        PresetFile preset;
        std::string error;
        // The state chunk is taken from a file written by the tool side, the same bytes a host
        // would pass in.
        ASSERT_TRUE(ParsePresetFile(EffectPresetFile(effect, bypass), preset, error)) << error;

        MemoryStream in(preset.component);
        ASSERT_EQ(component->setState(&in), kResultOk);
        ASSERT_EQ(controller->setComponentState(&in), kResultOk);
        MemoryStream out;
        ASSERT_EQ(component->getState(&out), kResultOk);
        // Saving straight after loading must give back the identical bytes, byte for byte.
        EXPECT_EQ(out.bytes, preset.component);
        for (int i = 0; i < kZaltParamCount; ++i)
            EXPECT_EQ(controller->getParamNormalized(static_cast<ParamID>(i)), effect.ParamAt(i)->Normalised()) << i;
    }
    // Teardown order: terminate, then release both interfaces.
    component->terminate();
    controller->release();
    component->release();
}

}  // namespace
}  // namespace zalt::testing
