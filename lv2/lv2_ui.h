#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "core/editor_host.h"
#include "core/editor_link.h"
#include "core/editor_model.h"
#include "core/idle_run_loop.h"
#include "core/param_table.h"
#include "core/plug_param.h"
#include "lv2/core/lv2.h"
#include "lv2/lv2_boundary.h"
#include "lv2/lv2_layout.h"
#include "lv2/options/options.h"
#include "lv2/ui/ui.h"

namespace zalt::lv2 {

// What the UI module tells the UI about the editor.
struct UiHooks {
    // UI thread; allocates. The editor bound to `model`; `meterControl`
    // gets the list position of its needle control (-1 without one).
    std::unique_ptr<EditorLink> (*makeEditor)(EditorModel& model, int& meterControl);
};

// The effect's editor as an LV2 X11 UI. The UI is the editor's model itself,
// over a plain table of the effect's parameters (no effect object: the sound
// is the DSP binary's), so the editor has exactly the controls, pictures and
// gestures it has in every other format. Port values from the host become
// parameter values shown by the editor; the editor's edits become port
// writes (plain values) framed by the host's touch notifications when it
// offers them. The editor host opens the window; timers and X events run
// from the host's idle calls (ui:idleInterface, served whether or not the
// host lists it as a feature). The editor follows the host's resizing of the
// parent window, keeping its aspect; its window's own size hints say the
// sizes it takes. A size the editor picks itself (a new scale) goes to a
// host that offers ui:resize through that feature.
//
// Everything here runs on the host's user-interface thread.
class Lv2Ui final : public EditorModel {
public:
    static constexpr std::uint32_t kTag = 0x5A4C5549;  // "ZLUI"

    // UI thread; allocates (table, editor window). Needs only ui:parent;
    // urid:map, options, ui:resize and ui:touch are used when given. Null
    // when the host offers no parent window, names another plug-in, or the
    // window cannot be opened.
    static Lv2Ui* Create(const UiHooks& hooks, const char* pluginUri, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features);
    // UI thread; closes the window before the editor and the loop go.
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

    // ---- EditorModel. UI thread; no allocation; no lock.
    const PlugParam* ParamAt(int index) const override;
    // Sets the table's value and writes its plain value to the port.
    void ParameterEditedInEditor(int index, double normalised) override;
    // The host's touch notification, when it offers ui:touch.
    void HostEditBegin(int index) override;
    void HostEditEnd(int index) override;
    // LV2 hosts have no parameter menu to show: nothing.
    void ShowHostParamMenu(int index, int x, int y) override;
    std::int32_t BindingKind() const override { return 1; }
    // The size to a host with ui:resize; true when it took it.
    bool EditorSizeChanged(std::int32_t width, std::int32_t height) override;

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
    std::array<PlugParam, kZaltParamCount> params_;
    // In this order: the window closes (host_) before the editor goes, and
    // the editor unregisters from the loop before the loop goes.
    IdleRunLoop loop_;
    std::unique_ptr<EditorLink> editor_;
    std::unique_ptr<EditorHost> host_;
};

}  // namespace zalt::lv2
