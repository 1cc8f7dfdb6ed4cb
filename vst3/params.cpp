// IEditController: the parameters the host sees, their texts and values,
// the component handler and the editor view.
#include "vst3/vst3_plugin.h"

#include <cmath>
#include <cstring>
#include <new>

#include "vst3/abi/constants.h"
#include "vst3/boundary.h"
#include "vst3/vst3_editor_view.h"

namespace zalt::vst3 {

using namespace abi;

tresult Vst3Plugin::setComponentState(IBStream* state) {
    ZALT_HOST_CHECK(state, kInvalidArgument);
    return kResultOk;
}

int32 Vst3Plugin::getParameterCount() { return hostParams_.Count(); }

tresult Vst3Plugin::getParameterInfo(int32 index, ParameterInfo* info) {
    ZALT_HOST_CHECK(info, kInvalidArgument);
    const ParameterInfo* p = hostParams_.At(index);
    if (!p) return kResultFalse;
    *info = *p;
    return kResultOk;
}

// The preset the processor recalls for a program-change value; -1 for a
// value past the list (1.0 among them), before it or NaN.
int Vst3Plugin::PresetIndexOf(ParamValue v) const {
    const double index = std::trunc(v * Effect().PresetCount());
    return index >= 0.0 && index < Effect().PresetCount() ? static_cast<int>(index) : -1;
}

tresult Vst3Plugin::getParamStringByValue(ParamID id, ParamValue v, String128 string) {
    ZALT_HOST_CHECK(string, kInvalidArgument);
    if (id == kPresetId && hostParams_.Find(id)) {
        const PlugPreset* preset = Effect().PresetAt(PresetIndexOf(v));
        if (!preset) return kResultFalse;
        vst3::WidenInto128(string, preset->name);
        return kResultOk;
    }
    const PlugParam* p = ParamView(Effect()).Find(id);
    if (!p) return kResultFalse;
    char text[128];
    p->ValueTextInto(p->PlainOf(v), text, sizeof text);
    vst3::WidenInto128(string, text);
    return kResultOk;
}

tresult Vst3Plugin::getParamValueByString(ParamID id, TChar* string, ParamValue* value) {
    ZALT_HOST_CHECK(string && value, kInvalidArgument);
    char text[abi::kString128Length];
    vst3::NarrowInto(text, string);
    double x = 0.0;
    if (id == kPresetId && hostParams_.Find(id)) {
        // A preset's name gives the middle of its share of 0…1, which every
        // rounding of the value keeps on it; a number is normalised already.
        for (int i = 0; i < Effect().PresetCount(); ++i)
            if (std::strcmp(text, Effect().PresetAt(i)->name) == 0) {
                *value = (i + 0.5) / Effect().PresetCount();
                return kResultOk;
            }
        if (!ReadLeadingNumber(text, x)) return kResultFalse;
        *value = x;
        return kResultOk;
    }
    const PlugParam* p = ParamView(Effect()).Find(id);
    if (!p || !TextToPlain(*p, text, x)) return kResultFalse;
    *value = p->ToNormalised(x);
    return kResultOk;
}

ParamValue Vst3Plugin::normalizedParamToPlain(ParamID id, ParamValue v) {
    const PlugParam* p = ParamView(Effect()).Find(id);
    return p ? p->PlainOf(v) : v;
}

ParamValue Vst3Plugin::plainParamToNormalized(ParamID id, ParamValue plain) {
    const PlugParam* p = ParamView(Effect()).Find(id);
    return p ? p->ToNormalised(plain) : plain;
}

ParamValue Vst3Plugin::getParamNormalized(ParamID id) {
    if (id == kHostBypassId) return shownBypass_.load(std::memory_order_relaxed) ? 1.0 : 0.0;
    const PlugParam* p = ParamView(Effect()).Find(id);
    return p ? p->Normalised() : 0.0;
}

tresult Vst3Plugin::setParamNormalized(ParamID id, ParamValue value) {
    // A host sets its bypass on the controller and sends the same change to
    // the processor's queue; until that arrives, the controller answers with
    // what it was told, and the audio keeps following the queue alone.
    if (id == kHostBypassId && hostParams_.Find(id)) {
        if (!std::isnan(value)) shownBypass_.store(value > 0.5, std::memory_order_relaxed);
        return kResultOk;
    }
    PlugParam* p = id < static_cast<ParamID>(Effect().ParamCount()) ? Effect().ParamAt(static_cast<int>(id)) : nullptr;
    if (!p) return kResultFalse;
    p->SetFromNormalised(value);
    return kResultOk;
}

tresult Vst3Plugin::setComponentHandler(IComponentHandler* handler) {
    if (handler == handler_) return kResultOk;
    vst3::ReleaseAndClear(handler2_);
    vst3::ReleaseAndClear(handler_);
    if (handler) {
        handler->addRef();
        handler_ = handler;
        void* h2 = nullptr;
        if (handler->queryInterface(IComponentHandler2::iid, &h2) == kResultOk && h2)
            handler2_ = static_cast<IComponentHandler2*>(h2);
    }
    return kResultOk;
}

IPlugView* Vst3Plugin::createView(FIDString name) {
    Effect().watch.MainThreadCall();
    if (!name || std::strcmp(name, "editor") != 0) return nullptr;
    return new (std::nothrow) Vst3EditorView(*this);
}

tresult Vst3Plugin::setKnobMode(KnobMode) { return kResultOk; }
tresult Vst3Plugin::openHelp(TBool) { return kResultFalse; }
tresult Vst3Plugin::openAboutBox(TBool) { return kResultFalse; }

}  // namespace zalt::vst3
