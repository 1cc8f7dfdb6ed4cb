// One plug-in object serves every input of a fuzz run. Making one (the effect
// with its editor's artwork) costs far more than most inputs' calls, so it is
// made once and, before each input, brought back to where a new one starts:
// terminated and initialised again (buses, host parameters, set-up, transport
// and host handler forgotten), then given the default state, which is read
// back to prove it took. A finding therefore still replays from its input alone.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../vst3/host_fakes.h"
#include "editor/zalt_editor_layout.h"
#include "effect/zalt.h"
#include "fuzz_input.h"
#include "vst3/vst3_plugin.h"

namespace zalt::fuzz {

class ReusedPlugin {
public:
    // The run's plug-in, reset for the next input.
    static vst3::Vst3Plugin& ForNextInput() {
        ReusedPlugin& shared = Shared();
        if (shared.plugin_)
            shared.Reset();
        else
            shared.Make();
        return *shared.plugin_;
    }

private:
    static ReusedPlugin& Shared() {
        static ReusedPlugin* const shared = new ReusedPlugin;  // lives as long as the run
        return *shared;
    }

    // At the end of the run the plug-in is let go in whatever state the last
    // input left it, so its tear-down runs and the leak check sees it.
    static void Drop() {
        ReusedPlugin& shared = Shared();
        if (shared.plugin_) shared.plugin_->release();
        shared.plugin_ = nullptr;
    }

    void Make() {
        plugin_ = new vst3::Vst3Plugin(CreateZaltEffect(MakePlatformEditor));
        std::atexit(Drop);
        Require(plugin_->initialize(&app_) == vst3::abi::kResultOk);
        testing::MemoryStream state;
        Require(static_cast<vst3::abi::IComponent*>(plugin_)->getState(&state) == vst3::abi::kResultOk);
        defaults_ = state.bytes;
    }

    void Reset() {
        plugin_->setProcessing(0);
        plugin_->setActive(0);
        plugin_->terminate();
        Require(plugin_->initialize(&app_) == vst3::abi::kResultOk);
        testing::MemoryStream in(defaults_);
        Require(static_cast<vst3::abi::IComponent*>(plugin_)->setState(&in) == vst3::abi::kResultOk);
        testing::MemoryStream out;
        Require(static_cast<vst3::abi::IComponent*>(plugin_)->getState(&out) == vst3::abi::kResultOk &&
                out.bytes == defaults_);
    }

    testing::FakeHostApp app_;
    vst3::Vst3Plugin* plugin_ = nullptr;
    std::vector<std::uint8_t> defaults_;
};

}  // namespace zalt::fuzz
