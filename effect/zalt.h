#pragma once
#include <cstdint>
#include <memory>

#include "core/param_table.h"
#include "core/plugin_base.h"
#include "dsp/settings_glide.h"
#include "dsp/zalt_chain.h"

namespace zalt {

// The effect: its parameters, preset and editor, and the glue from them to
// the signal chain (dsp/zalt_chain.h): parameter values become the chain's
// settings at every block start (through SettingsGlide, so that changes
// glide instead of stepping), and at every block end the meter's needle
// goes to the editor. Sample-accurate changes come as a block cut into
// pieces at the change points (core/param_events.h).
class Zalt : public PluginBase {
public:
    Zalt();
    ~Zalt() override = default;

    // UI thread at processing set-up; takes the lock; no allocation.
    void ResetState() override;
    // Caller's thread; takes the lock; no allocation.
    void ParameterChanged(int index) override;
    // Audio thread with the lock held; no allocation.
    void ProcessBlock(double* const* inputs, double* const* outputs, std::int32_t frames) override;

    int MeterControlIndex() const { return meterControlIndex; }
    // The needle position the last block end handed over.
    double NeedlePosition() const { return chain.NeedlePosition(); }

    // Which form runs the chain. Both give the same output bit for bit; the
    // frame-by-frame one is the yardstick of the tests and the comparison
    // benchmark.
    enum class Form { kBlockLoop, kFrameByFrame };
    Form form = Form::kBlockLoop;

    // Public so tests can compare instances.
    ZaltChain chain;
    SettingsGlide glide;
    int meterControlIndex = -1;

protected:
    // Block end: the meter's needle position to the editor's meter control.
    // Audio thread with the lock held; lock-free, no allocation.
    void HandNeedleToEditor();

private:
    void DefineParameters();
    ZaltSettings Settings() const;

    // The next block starts at the table's values instead of gliding there.
    bool snapGlide = true;
};

// The effect as a plug-in format's wrapper takes it. Construction thread; allocates.
std::unique_ptr<PluginBase> CreateZaltEffect();

}  // namespace zalt
