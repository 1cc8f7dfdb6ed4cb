// The one object a VST 3 host sees as component, processor and controller:
// its construction, IPluginBase and IComponent, and the host link the effect
// and its editor ask the host through. Processing (processor.cpp), the
// controller (params.cpp), units (units.cpp) and state (state.cpp) live
// beside it.
#include "vst3/vst3_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "vst3/abi/constants.h"
#include "vst3/abi/context_menu.h"
#include "vst3/abi/param_changes.h"
#include "vst3/boundary.h"
#include "vst3/vst3_editor_view.h"

namespace zalt::vst3 {

using namespace abi;

// The session takes ownership of the effect. The plug-in then installs itself as the effect's host
// link and names bus 0 in each direction; these names are what BuildBusesAndParams later hands to
// the bus lists.
Vst3Plugin::Vst3Plugin(std::unique_ptr<PluginBase> effect) : session_(std::move(effect)) {
    Effect().SetHostLink(this);
    Effect().SetInputBusName(0, "Main Input");
    Effect().SetOutputBusName(0, "Output");
}

Vst3Plugin::~Vst3Plugin() {
    // A host that drops the object without terminate still gets its references back.
    vst3::ReleaseAndClear(handler2_);
    vst3::ReleaseAndClear(handler_);
    vst3::ReleaseAndClear(hostContext_);
    // The effect and its editor go before the host link they hold: the
    // session is a member and goes after this body, so withdraw the link.
    Effect().SetHostLink(nullptr);
}

// The stage is atomic: read without the lock.
Stage Vst3Plugin::LifeStage() const { return session_.LifeStage(); }

// ---------------------------------------------------------------- IPluginBase

tresult Vst3Plugin::initialize(FUnknown* context) {
    Effect().watch.MainThreadCall();
    {
        LockGuard guard(Effect().Lock());
        // Any verdict but kGo, such as a second initialize, returns kResultFalse before the
        // context is referenced or anything is built. The lock is dropped before the context is
        // taken and the buses and parameters are built.
        const Verdict initialization = session_.Enter(LifeCall::kInitialize).verdict;
        ZALT_HOST_CHECK(initialization == Verdict::kGo, kResultFalse);
    }
    // A null context is accepted. The reference taken here is held until terminate, the
    // destructor, or the out-of-memory path below.
    if (context) {
        context->addRef();
        hostContext_ = context;
    }
    // On bad_alloc everything built so far is undone: the lists are cleared under the lock, the
    // context reference is dropped and the session is moved back with kTerminate. The host then
    // gets kOutOfMemory rather than an exception.
    try {
        BuildBusesAndParams();
    } catch (const std::bad_alloc&) {
        LockGuard guard(Effect().Lock());
        audioBuses_.Clear();
        hostParams_.Clear();
        vst3::ReleaseAndClear(hostContext_);
        session_.Enter(LifeCall::kTerminate);
        return kOutOfMemory;
    }
    // HostInitialised is reached only on success, outside the lock.
    Effect().HostInitialised();
    return kResultOk;
}

void Vst3Plugin::BuildBusesAndParams() {
    {
        LockGuard guard(Effect().Lock());
        const int32 m = static_cast<int32>(Effect().Inputs().size());
        // An input bus exists only for 1 to 6 effect inputs. With 0 inputs, or 8, the host sees no
        // input bus. The single output bus is always added, whatever the output count.
        if (m >= 1 && m <= 6) audioBuses_.inputs.emplace_back(Effect().InputBusNames(), m);
        audioBuses_.outputs.emplace_back(Effect().OutputBusNames(), static_cast<int32>(Effect().Outputs().size()));
    }

    // The preset parameter is added only when there are presets. The bypass parameter follows,
    // then each effect parameter under its index as its ParamID. That identity is what lets
    // BeginEdit, PerformEdit and EndEdit cast an index straight to an id.
    if (Effect().PresetCount() > 0) hostParams_.Add(vst3::PresetInfo(kPresetId, Effect().PresetCount()));
    hostParams_.Add(
        vst3::InfoOf(kHostBypassId, HostBypassParam(), "", param_flags::kCanAutomate | param_flags::kIsBypass));
    for (int i = 0; i < Effect().ParamCount(); ++i) {
        const PlugParam& p = *Effect().ParamAt(i);
        hostParams_.Add(
            vst3::InfoOf(static_cast<ParamID>(i), p, UnitShown(p), p.automatable ? param_flags::kCanAutomate : 0));
    }
}

tresult Vst3Plugin::terminate() {
    Effect().watch.MainThreadCall();
    {
        LockGuard guard(Effect().Lock());
        // Never refused; a host that terminates an active object gets it deactivated on the way.
        session_.Enter(LifeCall::kTerminate);
        hostParams_.Clear();
        audioBuses_.Clear();
        // A host that initialises the object again sets it up again before processing.
        setup_ = ProcessSetup{};
        context_ = ProcessContext{};
    }
    // The references are released outside the lock, in the same order as in the destructor.
    vst3::ReleaseAndClear(handler2_);
    vst3::ReleaseAndClear(handler_);
    vst3::ReleaseAndClear(hostContext_);
    return kResultOk;
}

// ---------------------------------------------------------------- IComponent

tresult Vst3Plugin::getControllerClassId(TUID) { return kNotImplemented; }
tresult Vst3Plugin::setIoMode(IoMode) { return kNotImplemented; }
tresult Vst3Plugin::getRoutingInfo(RoutingInfo*, RoutingInfo*) { return kNotImplemented; }

int32 Vst3Plugin::getBusCount(MediaType type, BusDirection dir) {
    // Null from Of, for a direction with no list, counts as zero buses.
    if (type != media_type::kAudio) return 0;  // no event buses
    const std::vector<vst3::AudioBus>* list = audioBuses_.Of(dir);
    return list ? static_cast<int32>(list->size()) : 0;
}

tresult Vst3Plugin::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* info) {
    // A null info is checked first. A non-audio type or an out-of-range index gives no bus and so
    // kInvalidArgument. Info is zeroed before filling, so fields not set below stay zero.
    ZALT_HOST_CHECK(info, kInvalidArgument);
    const vst3::AudioBus* bus = type == media_type::kAudio ? audioBuses_.At(dir, index) : nullptr;
    ZALT_HOST_CHECK(bus, kInvalidArgument);
    *info = BusInfo{};
    info->mediaType = media_type::kAudio;
    info->direction = dir;
    info->channelCount = bus->ChannelCount();
    vst3::WidenInto(info->name, bus->name.c_str());
    info->busType = bus->type;
    info->flags = bus->flags;
    return kResultOk;
}

tresult Vst3Plugin::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    LockGuard guard(Effect().Lock());
    vst3::AudioBus* bus = type == media_type::kAudio ? audioBuses_.At(dir, index) : nullptr;
    // An unknown bus is answered kResultFalse, not kInvalidArgument. Any nonzero state counts as
    // active.
    if (!bus) return kResultFalse;
    bus->active = state != 0;
    return kResultOk;
}

tresult Vst3Plugin::setActive(TBool state) {
    Effect().watch.MainThreadCall();
    LockGuard guard(Effect().Lock());
    const Verdict activation = session_.Enter(state ? LifeCall::kActivate : LifeCall::kDeactivate).verdict;
    // Only kRefuse fails. Any other verdict, including a call that changes nothing, is kResultOk.
    ZALT_HOST_CHECK(activation != Verdict::kRefuse, kResultFalse);
    return kResultOk;
}

// ---------------------------------------------------------------- host link

void Vst3Plugin::BeginEdit(int index) {
    // Without a handler, or for a negative index, the edit is dropped silently.
    if (handler_ && index >= 0) handler_->beginEdit(static_cast<ParamID>(index));
}

void Vst3Plugin::PerformEdit(int index, double normalised) {
    if (handler_ && index >= 0) handler_->performEdit(static_cast<ParamID>(index), normalised);
}

void Vst3Plugin::EndEdit(int index) {
    if (handler_ && index >= 0) handler_->endEdit(static_cast<ParamID>(index));
}

void Vst3Plugin::ShowParamMenu(int index, int x, int y) {
    // The menu needs a handler and at least one open view; it is anchored to the first view.
    // IComponentHandler3 is queried on every call, and both its reference and the menu's are
    // released before returning.
    if (!handler_ || openViews_.empty() || index < 0) return;
    void* found = nullptr;
    if (handler_->queryInterface(IComponentHandler3::iid, &found) != kResultOk || !found) return;
    auto* handler3 = static_cast<IComponentHandler3*>(found);
    const ParamID id = static_cast<ParamID>(index);
    if (IContextMenu* menu = handler3->createContextMenu(openViews_.front(), &id)) {
        menu->popup(x, y);
        menu->release();
    }
    handler3->release();
}

void Vst3Plugin::RegisterView(IPlugView* view) {
    // Null views and views already listed are ignored, so the list holds each view at most once.
    if (view && std::find(openViews_.begin(), openViews_.end(), view) == openViews_.end()) openViews_.push_back(view);
}

void Vst3Plugin::UnregisterView(IPlugView* view) {
    // Erases every entry equal to the view. A view that is not listed leaves the list unchanged.
    openViews_.erase(std::remove(openViews_.begin(), openViews_.end(), view), openViews_.end());
}

// Reflects the process mode from the last setupProcessing.
bool Vst3Plugin::IsRenderingOffline() const { return setup_.processMode == process_mode::kOffline; }

HostTransport Vst3Plugin::TransportInfo() const {
    HostTransport t;
    t.samplePosition = static_cast<double>(context_.projectTimeSamples);
    t.tempo = context_.tempo;
    t.numerator = context_.timeSigNumerator;
    t.denominator = context_.timeSigDenominator;
    t.playing = (context_.state & context_state::kPlaying) != 0;
    return t;
}

bool Vst3Plugin::RequestEditorSize(std::int32_t width, std::int32_t height) {
    if (!Effect().Editor() || openViews_.empty()) return false;
    // The list holds IPlugView pointers, so the first one is cast down. If it is not a
    // Vst3EditorView, the request fails.
    auto* view = dynamic_cast<Vst3EditorView*>(openViews_.front());
    return view && view->RequestSize(width, height);
}

void Vst3Plugin::LatencyChanging(std::int32_t) {
    // The new latency is not passed on; the host is only told to restart for a latency change.
    // Without a handler nothing happens.
    if (handler_) handler_->restartComponent(restart_flags::kLatencyChanged);
}

}  // namespace zalt::vst3
