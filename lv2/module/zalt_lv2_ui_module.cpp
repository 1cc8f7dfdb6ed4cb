// The LV2 UI binary: ties the LV2 UI, a model over the parameter table (the
// sound is the DSP binary's; the UI holds values, not a signal chain), to
// the editor, and exports nothing but lv2ui_descriptor.
#include <memory>
#include <string_view>

#include "editor/zalt_editor_layout.h"
#include "lv2/lv2_boundary.h"
#include "lv2/lv2_layout.h"
#include "lv2/lv2_ui.h"

namespace {

using zalt::lv2::Destroy;
using zalt::lv2::Entry;
using zalt::lv2::Lv2Ui;

const zalt::lv2::UiHooks kHooks{zalt::MakePlatformEditor};

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    return Lv2Ui::Create(kHooks, pluginUri, write, controller, widget, features);
}

constexpr auto Cleanup = &Destroy<Lv2Ui>;
constexpr auto PortEvent = &Entry<&Lv2Ui::PortEvent>::Call;
// A refused handle: 1 stops the host's idle calls, and the options answer unknown.
const LV2UI_Idle_Interface kIdle{&Entry<&Lv2Ui::Idle, 1>::Call};
constexpr auto kUnknown = static_cast<uint32_t>(LV2_OPTIONS_ERR_UNKNOWN);
const LV2_Options_Interface kOptions{&Entry<&Lv2Ui::GetOptions, kUnknown>::Call,
                                     &Entry<&Lv2Ui::SetOptions, kUnknown>::Call};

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
