#pragma once
#include <cstdint>
#include <memory>

#include "core/editor_link.h"
#include "core/param_table.h"
#include "core/plugin_base.h"
#include "dsp/settings_glide.h"
#include "dsp/zalt_chain.h"

namespace zalt {

// Makes the editor the effect attaches at construction, laid out for
// `model`, and sets meterControlIndex to the needle's control. The module's
// entry file chooses: the window host of the platform (MakePlatformEditor in
// editor/zalt_editor_layout.h) where a host may show the editor, kNoEditor in
// binaries that never show one, which then link neither a window host nor the
// pictures. Construction thread; allocates.
using EditorMaker = std::unique_ptr<EditorLink> (*)(EditorModel& model, int& meterControlIndex);
// Parameters, state, processing and the needle (NeedlePosition) work the same
// without an editor.
inline constexpr EditorMaker kNoEditor = nullptr;

// The effect: its parameters, preset and editor (if its creator gave it
// one), and the glue from them to
// the signal chain (dsp/zalt_chain.h): parameter values become the chain's
// settings at every block start (through SettingsGlide, so that changes
// glide instead of stepping), and at every block end the meter's needle
// goes to the editor. Sample-accurate changes come as a block cut into
// pieces at the change points (core/param_events.h).
class Zalt : public PluginBase {
public:
    // Construction thread; allocates.
    explicit Zalt(EditorMaker makeEditor = kNoEditor);
    ~Zalt() override = default;

    // UI thread at processing set-up; takes the lock; no allocation.
    void ResetState() override;
    // Caller's thread; takes the lock; no allocation.
    void ParameterChanged(int index) override;
    // Any thread; no lock; no allocation. The chain's latency at its
    // present settings.
    std::int32_t ReportedLatency() const override { return chain.LatencyFrames(); }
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
    // The table's values as last read, at ValueChanges() `wantedChanges`.
    ZaltSettings wanted;
    std::uint32_t wantedChanges = 0;
    // Frames into Auto Gain's level cell (ZaltChain::kLevelCell), counted
    // from the set-up.
    std::int32_t levelPhase = 0;
};

// The effect as a plug-in format's wrapper takes it, with the editor
// `makeEditor` makes. Construction thread; allocates.
std::unique_ptr<PluginBase> CreateZaltEffect(EditorMaker makeEditor);

}  // namespace zalt
