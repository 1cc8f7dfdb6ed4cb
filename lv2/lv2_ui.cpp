/*
 * Builds and runs the LV2 UI instance. Create resolves the plug-in URI to a variant, fills a
 * parameter table from the descriptor table, has the hooks make an editor over it, opens that
 * editor inside the host's parent window and reports its size. The host then drives the instance:
 * PortEvent turns port floats into table values the editor shows, Idle serves the run loop, and
 * the options pair handles ui:scaleFactor. Edits flow the other way: ParameterEditedInEditor
 * writes plain values to ports, framed by touch notifications. The scale-factor and float URIDs
 * mapped in Create are shared by both option functions; without a host map they stay 0 and every
 * option is refused.
 */
#include "lv2/lv2_ui.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/param_view.h"
#include "lv2/atom/atom.h"
#include "lv2/lv2_layout.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"

namespace zalt::lv2 {

namespace {

// Exact string match on a variant's URI; a null or unknown URI gives null, so Create refuses a UI
// for any other plug-in.
const Variant* OurVariant(const char* uri) {
    if (!uri) return nullptr;
    for (const Variant& v : kVariants)
        if (std::strcmp(uri, v.uri) == 0) return &v;
    return nullptr;
}

// Why an option is not this UI's to answer or take: 0 when it is.
std::uint32_t OptionRefusal(const LV2_Options_Option& o, std::uint32_t scaleKey) {
    if (o.context != LV2_OPTIONS_INSTANCE) return LV2_OPTIONS_ERR_BAD_SUBJECT;
    // With no host map, scaleKey is 0 and every key is refused; only the scale key in the instance
    // context passes.
    return scaleKey == 0 || o.key != scaleKey ? LV2_OPTIONS_ERR_BAD_KEY : 0;
}

// A ui:scaleFactor option for this instance, as a float, or 0 when the
// option is something else.
double ScaleOption(const LV2_Options_Option& o, std::uint32_t scaleKey, std::uint32_t floatType) {
    // All fields must match, and 0 doubles as "not a scale": a stored 1.5f gives 1.5, while a
    // stored 0 or -2 gives 0.
    if (scaleKey == 0 || o.key != scaleKey || o.context != LV2_OPTIONS_INSTANCE || o.type != floatType ||
        o.size != sizeof(float) || !o.value)
        return 0.0;
    float v;
    std::memcpy(&v, o.value, sizeof v);
    return std::isfinite(v) && v > 0.0f ? static_cast<double>(v) : 0.0;
}

}  // namespace

Lv2Ui* Lv2Ui::Create(const UiHooks& hooks, const char* pluginUri, LV2UI_Write_Function write,
                     LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    void* parent = const_cast<void*>(FeatureData(features, LV2_UI__parent));
    const Variant* variant = OurVariant(pluginUri);
    if (!hooks.makeEditor || !widget || !variant || !parent) return nullptr;
    try {
        std::unique_ptr<Lv2Ui> ui(new Lv2Ui());
        ui->variant_ = variant;
        ui->write_ = write;
        ui->controller_ = controller;
        ui->resize_ = static_cast<const LV2UI_Resize*>(FeatureData(features, LV2_UI__resize));
        ui->touch_ = static_cast<const LV2UI_Touch*>(FeatureData(features, LV2_UI__touch));
        // Each slot is defined at its descriptor's id, so params_ is indexed by parameter id, the
        // index ParamPort and ParamOfPort use.
        for (const ParamDescriptor& d : kZaltParams) DefineFromDescriptor(ui->params_[d.id], d);
        ui->editor_ = hooks.makeEditor(*ui, ui->meterControl_);
        EditorLink* editor = ui->editor_.get();
        if (!editor) return nullptr;
        for (int i = 0; i < kZaltParamCount; ++i) editor->ShowParamValue(i, ui->params_[i].Normalised(), true);
        editor->CreateSurface();
        // A control takes its first host value as its default without
        // repainting; the needle, bound to no parameter, gets none before the
        // host's first port event. Its rest position first, as it is drawn,
        // so that event moves it on screen.
        if (ui->meterControl_ >= 0 && ui->meterControl_ < editor->ControlCount())
            editor->ApplyHostValueAt(ui->meterControl_, 0.0);
        ui->host_ = std::make_unique<EditorHost>(*ui, editor, &ui->loop_);
        // Physical size from the host's scale; without one the editor asks the desktop.
        const auto* urids = static_cast<const LV2_URID_Map*>(FeatureData(features, LV2_URID__map));
        if (urids && urids->map) {
            ui->scaleKey_ = urids->map(urids->handle, LV2_UI__scaleFactor);
            ui->floatType_ = urids->map(urids->handle, LV2_ATOM__Float);
        }
        const auto* options = static_cast<const LV2_Options_Option*>(FeatureData(features, LV2_OPTIONS__options));
        // The list ends at a zero key; each usable scale is applied in turn, so the last one wins.
        if (options)
            for (const LV2_Options_Option* o = options; o->key != 0; ++o)
                if (const double scale = ScaleOption(*o, ui->scaleKey_, ui->floatType_); scale > 0.0)
                    ui->host_->SetScale(scale);
        ui->host_->FollowParentSize(true);
        // On failure the unique_ptr frees the partly built UI and the host gets null.
        if (!ui->host_->Open(parent)) return nullptr;
        *widget = ui->host_->Window();
        const EditorExtent size = ui->host_->Size();
        // The first size goes through ui:resize so the host can fit its parent; a host without
        // that feature ignores it.
        ui->EditorSizeChanged(size.width, size.height);
        return ui.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Lv2Ui::~Lv2Ui() { host_.reset(); }

const PlugParam* Lv2Ui::ParamAt(int index) const {
    return index >= 0 && index < kZaltParamCount ? &params_[static_cast<std::size_t>(index)] : nullptr;
}

void Lv2Ui::PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
    // Only plain floats (format 0) of exactly one float's size are taken; other formats and NaN
    // are dropped.
    if (format != 0 || size != sizeof(float) || !buffer) return;
    float v;
    std::memcpy(&v, buffer, sizeof v);
    if (std::isnan(v)) return;
    if (const int index = ParamOfPort(*variant_, port); index >= 0 && index < kZaltParamCount) {
        PlugParam& p = params_[static_cast<std::size_t>(index)];
        p.SetValue(SettledPlain(p, static_cast<double>(v)));
        editor_->ShowParamValue(index, p.Value(), false);
    } else if (port == kNeedlePort) {
        if (meterControl_ >= 0 && meterControl_ < editor_->ControlCount())
            editor_->ApplyHostValueAt(meterControl_, static_cast<double>(v));
    }
}

int Lv2Ui::Idle() {
    // Always 0, so the host keeps calling; only a refused handle answers 1.
    loop_.Serve(*host_);
    return 0;
}

// Refusals are OR-ed into the status, so one bad entry does not stop the rest. Answers point at
// the member scaleAnswer_, which stays valid after return, and every answered entry shares it.
std::uint32_t Lv2Ui::GetOptions(LV2_Options_Option* options) {
    std::uint32_t status = LV2_OPTIONS_SUCCESS;
    for (LV2_Options_Option* o = options; o && o->key != 0; ++o) {
        if (const std::uint32_t refusal = OptionRefusal(*o, scaleKey_)) {
            status |= refusal;
        } else {
            scaleAnswer_ = static_cast<float>(host_->Scale());
            o->size = sizeof scaleAnswer_;
            o->type = floatType_;
            o->value = &scaleAnswer_;
        }
    }
    return status;
}

std::uint32_t Lv2Ui::SetOptions(const LV2_Options_Option* options) {
    std::uint32_t status = LV2_OPTIONS_SUCCESS;
    for (const LV2_Options_Option* o = options; o && o->key != 0; ++o) {
        if (const std::uint32_t refusal = OptionRefusal(*o, scaleKey_)) {
            status |= refusal;
        } else if (const double scale = ScaleOption(*o, scaleKey_, floatType_); scale > 0.0) {
            host_->SetScale(scale);
        } else {
            status |= LV2_OPTIONS_ERR_BAD_VALUE;
        }
    }
    return status;
}

void Lv2Ui::Touch(int index, bool grabbed) {
    // Later parameters' ports depend on the variant: they start after all audio ports, e.g. two
    // ports further on for stereo than for mono.
    if (touch_ && touch_->touch && index >= 0 && index < kZaltParamCount)
        touch_->touch(touch_->handle, ParamPort(*variant_, index), grabbed);
}

void Lv2Ui::HostEditBegin(int index) { Touch(index, true); }
void Lv2Ui::HostEditEnd(int index) { Touch(index, false); }
void Lv2Ui::ShowHostParamMenu(int, int, int) {}

void Lv2Ui::ParameterEditedInEditor(int index, double normalised) {
    if (index < 0 || index >= kZaltParamCount) return;
    PlugParam& p = params_[static_cast<std::size_t>(index)];
    // The table converts the normalised value, and the port gets the resulting plain value, the
    // units the DSP's control ports read.
    p.SetFromNormalised(normalised);
    const float plain = static_cast<float>(p.Value());
    if (write_) write_(controller_, ParamPort(*variant_, index), sizeof plain, 0, &plain);
}

bool Lv2Ui::EditorSizeChanged(std::int32_t width, std::int32_t height) {
    // False when the host offers no resize feature or its callback returns nonzero.
    return resize_ && resize_->ui_resize && resize_->ui_resize(resize_->handle, width, height) == 0;
}

}  // namespace zalt::lv2
