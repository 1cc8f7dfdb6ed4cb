#pragma once
#include <cstdint>
#include <memory>

#include "core/host_link.h"
#include "core/idle_run_loop.h"
#include "core/plugin_base.h"
#include "lv2/core/lv2.h"
#include "lv2/lv2_boundary.h"
#include "lv2/lv2_layout.h"
#include "lv2/options/options.h"
#include "lv2/ui/ui.h"

namespace zalt::lv2 {

// What the UI module tells the UI about the effect.
struct UiHooks {
    // UI thread; allocates. The object the editor binds to: the parameter
    // table's values (no signal chain: the sound is the DSP binary's).
    std::unique_ptr<PluginBase> (*create)();
    // UI thread; no allocation: the list position of the editor's needle control.
    int (*meterControl)(PluginBase& effect);
};

// The effect's editor as an LV2 X11 UI. The UI owns an effect object of its
// own, only as the model its editor binds to: it never processes audio, and
// it gives the editor exactly the controls, pictures and gestures it has in
// every other format. Port values from the host become parameter values
// shown by the editor; the editor's gestures become port writes (plain
// values) framed by the host's touch notifications when it offers them.
// Timers and X events run from the host's idle calls (ui:idleInterface,
// served whether or not the host lists it as a feature). The editor follows
// the host's resizing of the parent window, keeping its aspect; its window's
// own size hints say the sizes it takes, for the host and window manager to
// read. A size the editor picks itself (a new scale) goes to a host that
// offers ui:resize through that feature.
//
// Everything here runs on the host's user-interface thread.
class Lv2Ui final : public HostLink {
public:
    static constexpr std::uint32_t kTag = 0x5A4C5549;  // "ZLUI"

    // UI thread; allocates (effect, editor window). Needs only ui:parent;
    // urid:map, options, ui:resize and ui:touch are used when given. Null
    // when the host offers no parent window, names another plug-in, or the
    // window cannot be opened.
    static Lv2Ui* Create(const UiHooks& hooks, const char* pluginUri, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features);
    // UI thread; closes the window before the effect and the loop go.
    ~Lv2Ui();

    // UI thread; no allocation; no lock. A float written to a port by the host.
    void PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
    // UI thread; no allocation; no lock. Serves timers and X events; 0 while open.
    int Idle();
    // The options interface (UI thread; no lock). ui:scaleFactor, a float,
    // is the one option: get answers the scale the editor paints at; set
    // repaints an open editor at the new scale and asks the host to resize
    // (may allocate art and a back buffer). Other keys or subjects answer
    // the LV2 error bits.
    std::uint32_t GetOptions(LV2_Options_Option* options);
    std::uint32_t SetOptions(const LV2_Options_Option* options);

    // ---- HostLink. UI thread; no allocation; no lock.
    void BeginEdit(int index) override;
    void PerformEdit(int index, double normalised) override;
    void EndEdit(int index) override;
    // The size to a host with ui:resize; true when it took it.
    bool RequestEditorSize(std::int32_t width, std::int32_t height) override;

    PluginBase& Effect() { return *effect_; }
    IdleRunLoop& Loop() { return loop_; }

    HandleTag tag{kTag};

private:
    Lv2Ui() = default;
    void Touch(int index, bool grabbed);

    const Variant* variant_ = nullptr;  // whose ports the host's indices are
    LV2UI_Write_Function write_ = nullptr;
    LV2UI_Controller controller_ = nullptr;
    const LV2UI_Resize* resize_ = nullptr;
    const LV2UI_Touch* touch_ = nullptr;
    int meterControl_ = -1;
    // URIDs of ui:scaleFactor and atom:Float from the host's map (0 without one).
    std::uint32_t scaleKey_ = 0;
    std::uint32_t floatType_ = 0;
    float scaleAnswer_ = 1.0f;  // what GetOptions points the host at
    // Declared before the effect: the editor's window unregisters from the
    // loop while the effect is destroyed.
    IdleRunLoop loop_;
    std::unique_ptr<PluginBase> effect_;
};

}  // namespace zalt::lv2
