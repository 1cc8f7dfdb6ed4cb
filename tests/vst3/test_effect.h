// A small effect on the binding for its unit tests: the effect's eight
// parameters, and a processing step that halves every input so a test can
// tell the effect's output from a pass-through or from silence.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/zalt_parameter_table.h"
#include "vst3/vst3_plugin.h"

namespace zalt::testing {

class TestEffect : public Vst3Plugin {
public:
    explicit TestEffect(bool* destroyed = nullptr) : destroyed_(destroyed) {
        DefineZaltParameterTable(*this);
        CapturePreset();
    }
    ~TestEffect() override {
        if (destroyed_) *destroyed_ = true;
    }

    void ParameterChanged(int index) override { changed.push_back(index); }
    void ResetState() override { ++resets; }
    void ProcessBlock(double* const* inputs, double* const* outputs, std::int32_t frames) override {
        ++blocks;
        largestBlock = std::max(largestBlock, frames);
        for (std::size_t j = 0; j < Outputs().size(); ++j)
            for (std::int32_t i = 0; i < frames; ++i) outputs[j][i] = 0.5 * inputs[j][i];
    }

    using Vst3Plugin::RegisterView;
    using Vst3Plugin::UnregisterView;

    std::vector<int> changed;
    int resets = 0;
    int blocks = 0;
    std::int32_t largestBlock = 0;

private:
    bool* destroyed_;
};

}  // namespace zalt::testing
