// A small effect on the binding for its unit tests: the effect's
// parameters, and a processing step that halves every input so a test can
// tell the effect's output from a pass-through or from silence.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/zalt_parameter_table.h"
#include "vst3/vst3_plugin.h"

namespace zalt::testing {

class TestEffectCore : public PluginBase {
public:
    TestEffectCore() : PluginBase(kZaltParamCount, "1-1 2-2", 1, Identity{}, 6, 1, false) {
        DefineZaltParameterTable(*this);
        CapturePreset();
    }
    void ParameterChanged(int index) override { changed.push_back(index); }
    void ResetState() override { ++resets; }
    void ActivationChanged(bool active) override { activations += active ? "on " : "off "; }
    void EditorOpened() override { notices += "opened "; }
    void EditorClosing() override { notices += "closing "; }
    void ProcessBlock(double* const* inputs, double* const* outputs, std::int32_t frames) override {
        ++blocks;
        largestBlock = std::max(largestBlock, frames);
        for (std::size_t j = 0; j < Outputs().size(); ++j)
            for (std::int32_t i = 0; i < frames; ++i) outputs[j][i] = 0.5 * inputs[j][i];
    }

    std::vector<int> changed;
    std::string activations;  // "on " / "off " per ActivationChanged
    std::string notices;      // "opened " / "closing " per editor notice
    int resets = 0;
    int blocks = 0;
    std::int32_t largestBlock = 0;
};

// The binding around a TestEffectCore, with the effect's side reachable
// through it so a test can act as the effect or its editor would.
class TestEffect : public vst3::Vst3Plugin {
public:
    explicit TestEffect(bool* destroyed = nullptr, std::unique_ptr<TestEffectCore> fx = nullptr)
        : vst3::Vst3Plugin(fx ? std::move(fx) : std::make_unique<TestEffectCore>()),
          core(static_cast<TestEffectCore&>(Effect())),
          changed(core.changed),
          activations(core.activations),
          resets(core.resets),
          blocks(core.blocks),
          largestBlock(core.largestBlock),
          sampleRate(core.sampleRate),
          blockSize(core.blockSize),
          latency(core.latency),
          destroyed_(destroyed) {}
    ~TestEffect() override {
        if (destroyed_) *destroyed_ = true;
    }

    PlugParam* ParamAt(int index) { return core.ParamAt(index); }
    BypassDelay* Delay() { return core.Delay(); }
    void HostEditBegin(int index) { core.HostEditBegin(index); }
    void HostEdit(int index, double normalised) { core.HostEdit(index, normalised); }
    void HostEditEnd(int index) { core.HostEditEnd(index); }
    void ShowHostParamMenu(int index, int x, int y) { core.ShowHostParamMenu(index, x, y); }
    void ChangeLatency(std::int32_t samples) { core.ChangeLatency(samples); }
    bool EditorSizeChanged(std::int32_t width, std::int32_t height) { return core.EditorSizeChanged(width, height); }
    EditorLink* Editor() { return core.Editor(); }
    void AttachEditor(std::unique_ptr<EditorLink> editor) { core.AttachEditor(std::move(editor)); }

    using vst3::Vst3Plugin::RegisterView;
    using vst3::Vst3Plugin::UnregisterView;

    TestEffectCore& core;
    std::vector<int>& changed;
    std::string& activations;
    int& resets;
    int& blocks;
    std::int32_t& largestBlock;
    double& sampleRate;
    std::int32_t& blockSize;
    std::int32_t& latency;

private:
    bool* destroyed_;
};

}  // namespace zalt::testing
