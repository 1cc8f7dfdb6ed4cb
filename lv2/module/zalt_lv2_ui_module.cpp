// The LV2 UI binary: ties the LV2 UI to the editor, bound to the parameter
// table (the sound is the DSP binary's; the UI holds values, not a signal
// chain), and exports nothing but lv2ui_descriptor.
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/param_table.h"
#include "core/plugin_base.h"
#include "editor/zalt_editor_layout.h"
#include "lv2/lv2_boundary.h"
#include "lv2/lv2_layout.h"
#include "lv2/lv2_ui.h"

// Last: Xlib's macros (None, Bool…) would rename words in the headers above.
#include "editor/x11_api.h"

namespace {

using zalt::lv2::Checked;
using zalt::lv2::Lv2Ui;

// What the editor binds to: the parameter table's values and the needle
// control the host's needle port feeds. No processing, no presets.
class ParamTableView final : public zalt::PluginBase {
public:
    // UI thread; allocates (the parameters and the editor).
    ParamTableView() : PluginBase(zalt::kZaltParamCount, "1-1 2-2", 1, Identity{}, 6, 1, false) {
        for (const zalt::ParamDescriptor& d : zalt::kZaltParams) DefineFromDescriptor(*ParamAt(d.id), d);
        AttachEditor(zalt::MakePlatformEditor(*this, meterControl));
    }
    int meterControl = -1;
};

int MeterControl(zalt::PluginBase& view) { return static_cast<ParamTableView&>(view).meterControl; }

// Errors on the hints' own connection (the window gone with its parent)
// are noted; those of other connections go to the handler that was there.
Display* gHintDisplay = nullptr;
XErrorHandler gOtherErrors = nullptr;
bool gHintFailed = false;

int NoteHintError(Display* display, XErrorEvent* error) {
    if (display != nullptr && display == gHintDisplay) {
        gHintFailed = true;
        return 0;
    }
    return gOtherErrors ? gOtherErrors(display, error) : 0;
}

// The editor's window as one of fixed size, in the WM_NORMAL_HINTS that
// embedding hosts and window managers read (ui:resize being deprecated):
// minimum, maximum and base size all the window's size. The editor's X
// connection is its own, so the hints go through a short one of ours. UI
// thread; allocates (the connection).
bool HintSize(void* window, std::int32_t width, std::int32_t height) {
    const zalt::X11Api* x = zalt::LoadX11Api();
    const auto id = static_cast<Window>(reinterpret_cast<std::uintptr_t>(window));
    if (x == nullptr || id == 0 || width <= 0 || height <= 0) return false;
    Display* display = x->XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize | PBaseSize;
    hints.min_width = hints.max_width = hints.base_width = width;
    hints.min_height = hints.max_height = hints.base_height = height;
    gHintDisplay = display;
    gHintFailed = false;
    gOtherErrors = x->XSetErrorHandler(NoteHintError);
    x->XSetWMNormalHints(display, id, &hints);
    x->XSync(display, False);
    x->XCloseDisplay(display);
    x->XSetErrorHandler(gOtherErrors);
    gHintDisplay = nullptr;
    gOtherErrors = nullptr;
    return !gHintFailed;
}

std::unique_ptr<zalt::PluginBase> MakeView() { return std::make_unique<ParamTableView>(); }

const zalt::lv2::UiHooks kHooks{MakeView, MeterControl, HintSize};

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    return Lv2Ui::Create(kHooks, pluginUri, write, controller, widget, features);
}

void Cleanup(LV2UI_Handle handle) {
    if (Lv2Ui* ui = Checked<Lv2Ui>(handle)) {
        ui->tag.value = 0;
        delete ui;
    }
}

void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (Lv2Ui* ui = Checked<Lv2Ui>(handle)) ui->PortEvent(port, size, format, buffer);
}

int Idle(LV2UI_Handle handle) {
    Lv2Ui* ui = Checked<Lv2Ui>(handle);
    return ui ? ui->Idle() : 1;
}

const LV2UI_Idle_Interface kIdle{Idle};

uint32_t GetOptions(LV2_Handle handle, LV2_Options_Option* options) {
    Lv2Ui* ui = Checked<Lv2Ui>(handle);
    return ui ? ui->GetOptions(options) : static_cast<uint32_t>(LV2_OPTIONS_ERR_UNKNOWN);
}

uint32_t SetOptions(LV2_Handle handle, const LV2_Options_Option* options) {
    Lv2Ui* ui = Checked<Lv2Ui>(handle);
    return ui ? ui->SetOptions(options) : static_cast<uint32_t>(LV2_OPTIONS_ERR_UNKNOWN);
}

const LV2_Options_Interface kOptions{GetOptions, SetOptions};

const void* ExtensionData(const char* uri) {
    if (!uri) return nullptr;
    if (std::string_view(uri) == LV2_UI__idleInterface) return &kIdle;
    if (std::string_view(uri) == LV2_OPTIONS__interface) return &kOptions;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor{zalt::lv2::kUiUri, Instantiate, Cleanup, PortEvent, ExtensionData};

}  // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
