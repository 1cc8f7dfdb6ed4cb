#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/host_session.h"
#include "core/life_cycle.h"
#include "core/plugin_base.h"
#include "core/processing_limits.h"
#include "vst3/abi/component.h"
#include "vst3/abi/component_handler.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/processor.h"
#include "vst3/abi/stream.h"
#include "vst3/abi/unit_info.h"
#include "vst3/abi/view.h"
#include "vst3/bus_list.h"
#include "vst3/host_param.h"
#include "vst3/ref_count.h"

namespace zalt::vst3 {

// Binds a format-neutral effect to a VST 3 host. One object is component,
// audio processor, edit controller and unit information at once; the host
// reaches each face through queryInterface. It owns the effect, installs
// itself as the effect's host link, connects every channel, creates the
// bypass delay and names buses. Buses and the host's parameter objects exist
// only between initialize and terminate.
//
// Every host call is checked here, once: bad arguments get a result code,
// never an exception, and audio calls never touch memory the module does not
// own. Threads, allocation and the processing lock are stated per operation.
class Vst3Plugin
    : public HostLink,
      public vst3::RefCounted<
          vst3::Faces<vst3::Face<abi::FUnknown, abi::IComponent>, vst3::Face<abi::IPluginBase, abi::IComponent>,
                      vst3::Face<abi::IComponent>, vst3::Face<abi::IAudioProcessor>, vst3::Face<abi::IEditController>,
                      vst3::Face<abi::IEditController2>, vst3::Face<abi::IUnitInfo>>,
          abi::IUnitInfo, abi::IComponent, abi::IAudioProcessor, abi::IEditController, abi::IEditController2> {
public:
    static constexpr abi::ParamID kHostBypassId = zalt::kHostBypassId;
    static constexpr abi::ParamID kPresetId = 0x70727374;  // "prst"; also the program list's id

    // Construction thread (the factory's); may allocate.
    explicit Vst3Plugin(std::unique_ptr<PluginBase> effect);
    virtual ~Vst3Plugin();

    PluginBase& Effect() { return session_.Effect(); }
    const PluginBase& Effect() const { return session_.Effect(); }

    // Where the host has brought the object (core/life_cycle.h). Any thread; no allocation; no lock.
    Stage LifeStage() const;

    // ---- FUnknown: from RefCounted.

    // ---- IPluginBase (shared by component and controller).
    // UI thread; allocates (buses, parameter objects); takes the lock around
    // the stage and the bus lists. kResultFalse once initialised.
    abi::tresult initialize(abi::FUnknown* context) override;
    // UI thread; frees buses and parameter objects, deactivating first when
    // active; takes the lock. Safe to repeat.
    abi::tresult terminate() override;

    // ---- IComponent.
    // UI thread; no allocation; no lock.
    abi::tresult getControllerClassId(abi::TUID classId) override;
    abi::tresult setIoMode(abi::IoMode mode) override;
    abi::int32 getBusCount(abi::MediaType type, abi::BusDirection dir) override;
    abi::tresult getBusInfo(abi::MediaType type, abi::BusDirection dir, abi::int32 index, abi::BusInfo* bus) override;
    abi::tresult getRoutingInfo(abi::RoutingInfo* inInfo, abi::RoutingInfo* outInfo) override;
    // UI thread; no allocation; takes the lock (the audio thread reads bus activity).
    abi::tresult activateBus(abi::MediaType type, abi::BusDirection dir, abi::int32 index, abi::TBool state) override;
    // UI thread; no allocation; holds the lock. Refused before initialize;
    // a call that changes nothing is answered kResultOk. Activation restarts
    // the effect by the session's rule.
    abi::tresult setActive(abi::TBool state) override;
    // UI thread; allocates the state chunk; holds the lock throughout. Serves the
    // component's and the controller's state calls alike: one object, one state.
    abi::tresult setState(abi::IBStream* state) override;
    // UI thread; allocates the state chunk; holds the lock throughout.
    abi::tresult getState(abi::IBStream* state) override;

    // ---- IAudioProcessor.
    // UI thread; allocates (replacement buses); takes the lock.
    abi::tresult setBusArrangements(abi::SpeakerArrangement* inputs, abi::int32 numIns,
                                    abi::SpeakerArrangement* outputs, abi::int32 numOuts) override;
    // UI thread; no allocation; no lock.
    abi::tresult getBusArrangement(abi::BusDirection dir, abi::int32 index, abi::SpeakerArrangement* arr) override;
    abi::tresult canProcessSampleSize(abi::int32 symbolicSampleSize) override;
    abi::uint32 getLatencySamples() override;
    // UI thread; allocates the scratch buffers; takes the lock (ResetState
    // takes it again). Refused before initialize; keeps the host's bypass.
    abi::tresult setupProcessing(abi::ProcessSetup* setup) override;
    // Audio or UI thread; no allocation; takes the lock. setProcessing(true)
    // is refused unless active.
    abi::tresult setProcessing(abi::TBool state) override;
    // Audio thread; never allocates; holds the lock for the whole call.
    // Unless active and set up it applies the parameter changes and writes silence.
    abi::tresult process(abi::ProcessData* data) override;
    // Any thread; no allocation; no lock.
    abi::uint32 getTailSamples() override;

    // ---- IEditController. UI thread unless stated.
    // No allocation; no lock: the one object already holds that state.
    abi::tresult setComponentState(abi::IBStream* state) override;
    // No allocation; no lock.
    abi::int32 getParameterCount() override;
    abi::tresult getParameterInfo(abi::int32 paramIndex, abi::ParameterInfo* info) override;
    // Allocates the value text; no lock.
    abi::tresult getParamStringByValue(abi::ParamID id, abi::ParamValue valueNormalized,
                                       abi::String128 string) override;
    abi::tresult getParamValueByString(abi::ParamID id, abi::TChar* string, abi::ParamValue* valueNormalized) override;
    // No allocation; no lock.
    abi::ParamValue normalizedParamToPlain(abi::ParamID id, abi::ParamValue valueNormalized) override;
    abi::ParamValue plainParamToNormalized(abi::ParamID id, abi::ParamValue plainValue) override;
    // The host bypass answers the controller's value (see shownBypass_).
    abi::ParamValue getParamNormalized(abi::ParamID id) override;
    // Value only, no ParameterChanged: the effect picks it up at its next block;
    // the host bypass changes only the controller's value. No lock, no allocation.
    abi::tresult setParamNormalized(abi::ParamID id, abi::ParamValue value) override;
    // No allocation; no lock.
    abi::tresult setComponentHandler(abi::IComponentHandler* handler) override;
    // Allocates the view; no lock. Only the name "editor" gives one.
    abi::IPlugView* createView(abi::FIDString name) override;

    // ---- IEditController2. UI thread; no allocation; no lock.
    abi::tresult setKnobMode(abi::KnobMode mode) override;
    abi::tresult openHelp(abi::TBool onlyCheck) override;
    abi::tresult openAboutBox(abi::TBool onlyCheck) override;

    // ---- IUnitInfo. UI thread; no allocation; no lock.
    abi::int32 getUnitCount() override;
    abi::tresult getUnitInfo(abi::int32 unitIndex, abi::UnitInfo* info) override;
    abi::int32 getProgramListCount() override;
    abi::tresult getProgramListInfo(abi::int32 listIndex, abi::ProgramListInfo* info) override;
    abi::tresult getProgramName(abi::ProgramListID listId, abi::int32 programIndex, abi::String128 name) override;
    abi::tresult getProgramInfo(abi::ProgramListID listId, abi::int32 programIndex, abi::CString attributeId,
                                abi::String128 attributeValue) override;
    abi::tresult hasProgramPitchNames(abi::ProgramListID listId, abi::int32 programIndex) override;
    abi::tresult getProgramPitchName(abi::ProgramListID listId, abi::int32 programIndex, abi::int16 midiPitch,
                                     abi::String128 name) override;
    abi::UnitID getSelectedUnit() override;
    abi::tresult selectUnit(abi::UnitID unitId) override;
    abi::tresult getUnitByBus(abi::MediaType type, abi::BusDirection dir, abi::int32 busIndex, abi::int32 channel,
                              abi::UnitID* unitId) override;
    abi::tresult setUnitProgramData(abi::int32 listOrUnitId, abi::int32 programIndex, abi::IBStream* data) override;

    // ---- HostLink: the effect's and editor's requests to the host.
    // UI thread; no allocation; no lock held by the binding (PerformEdit runs under the editor-edit lock).
    void BeginEdit(int index) override;
    void PerformEdit(int index, double normalised) override;
    void EndEdit(int index) override;
    // UI thread, right press on a bound control; no allocation; no lock.
    void ShowParamMenu(int index, int x, int y) override;
    // Any thread; no allocation; no lock. Answers from the last process context.
    bool IsRenderingOffline() const override;
    HostTransport TransportInfo() const override;
    // UI thread; no allocation; no lock. Asks the first open view's frame.
    bool RequestEditorSize(std::int32_t width, std::int32_t height) override;
    // Set-up only; no lock. Tells the host before the effect's latency changes.
    void LatencyChanging(std::int32_t samples) override;

protected:
    friend class Vst3EditorView;
    // The open editor views, in creation order; the list holds no reference.
    // The editor view registers itself here while it exists.
    void RegisterView(abi::IPlugView* view);
    void UnregisterView(abi::IPlugView* view);

private:
    void BuildBusesAndParams();
    int PresetIndexOf(abi::ParamValue normalised) const;
    // Host bypass and preset at once (last point); every point of the
    // effect's parameters into the session, to be applied at its sample offset.
    // Audio thread with the lock held; no allocation.
    void ApplyParameterChanges(abi::IParameterChanges* changes);
    // The session's view of the host's buffers for one call; host channels
    // beyond the effect's get silence. Audio thread; no allocation.
    void RouteAudio(const abi::ProcessData& data, bool single, SessionAudio& audio);
    void WriteSilence(const abi::ProcessData& data, bool single);
    // Whether a call's audio of this sample size may run. Audio thread with the lock held.
    bool AudioRuns(abi::int32 sampleSize) const;

    // Owns the life cycle; its calls here are made under the effect's processing lock.
    HostSession session_;
    abi::FUnknown* hostContext_ = nullptr;
    abi::IComponentHandler* handler_ = nullptr;
    abi::IComponentHandler2* handler2_ = nullptr;
    vst3::BusLists audioBuses_;
    vst3::HostParamList hostParams_;
    abi::ProcessSetup setup_{};
    abi::ProcessContext context_{};
    std::vector<abi::IPlugView*> openViews_;
    // The host bypass as the controller shows it: set by setParamNormalized,
    // by the processor's bypass queue points and by a loaded state. Any
    // thread; no lock.
    std::atomic<bool> shownBypass_{false};
};

}  // namespace zalt::vst3
