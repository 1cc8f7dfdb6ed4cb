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

namespace zalt {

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
          vst3::Faces<vst3::Face<vst::FUnknown, vst::IComponent>, vst3::Face<vst::IPluginBase, vst::IComponent>,
                      vst3::Face<vst::IComponent>, vst3::Face<vst::IAudioProcessor>, vst3::Face<vst::IEditController>,
                      vst3::Face<vst::IEditController2>, vst3::Face<vst::IUnitInfo>>,
          vst::IUnitInfo, vst::IComponent, vst::IAudioProcessor, vst::IEditController, vst::IEditController2> {
public:
    static constexpr vst::ParamID kHostBypassId = zalt::kHostBypassId;
    static constexpr vst::ParamID kPresetId = 0x70727374;  // "prst"; also the program list's id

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
    vst::tresult initialize(vst::FUnknown* context) override;
    // UI thread; frees buses and parameter objects, deactivating first when
    // active; takes the lock. Safe to repeat.
    vst::tresult terminate() override;

    // ---- IComponent.
    // UI thread; no allocation; no lock.
    vst::tresult getControllerClassId(vst::TUID classId) override;
    vst::tresult setIoMode(vst::IoMode mode) override;
    vst::int32 getBusCount(vst::MediaType type, vst::BusDirection dir) override;
    vst::tresult getBusInfo(vst::MediaType type, vst::BusDirection dir, vst::int32 index, vst::BusInfo* bus) override;
    vst::tresult getRoutingInfo(vst::RoutingInfo* inInfo, vst::RoutingInfo* outInfo) override;
    // UI thread; no allocation; takes the lock (the audio thread reads bus activity).
    vst::tresult activateBus(vst::MediaType type, vst::BusDirection dir, vst::int32 index, vst::TBool state) override;
    // UI thread; no allocation; holds the lock. Refused before initialize;
    // a call that changes nothing is answered kResultOk.
    vst::tresult setActive(vst::TBool state) override;
    // UI thread; allocates the state chunk; holds the lock throughout. Serves the
    // component's and the controller's state calls alike: one object, one state.
    vst::tresult setState(vst::IBStream* state) override;
    // UI thread; allocates the state chunk; holds the lock throughout.
    vst::tresult getState(vst::IBStream* state) override;

    // ---- IAudioProcessor.
    // UI thread; allocates (replacement buses); takes the lock.
    vst::tresult setBusArrangements(vst::SpeakerArrangement* inputs, vst::int32 numIns,
                                    vst::SpeakerArrangement* outputs, vst::int32 numOuts) override;
    // UI thread; no allocation; no lock.
    vst::tresult getBusArrangement(vst::BusDirection dir, vst::int32 index, vst::SpeakerArrangement* arr) override;
    vst::tresult canProcessSampleSize(vst::int32 symbolicSampleSize) override;
    vst::uint32 getLatencySamples() override;
    // UI thread; allocates the scratch buffers; takes the lock (ResetState
    // takes it again). Refused before initialize.
    vst::tresult setupProcessing(vst::ProcessSetup* setup) override;
    // Audio or UI thread; no allocation; takes the lock. setProcessing(true)
    // is refused unless active.
    vst::tresult setProcessing(vst::TBool state) override;
    // Audio thread; never allocates; holds the lock for the whole call.
    // Unless active and set up it applies the parameter changes and writes silence.
    vst::tresult process(vst::ProcessData* data) override;
    // Any thread; no allocation; no lock.
    vst::uint32 getTailSamples() override;

    // ---- IEditController. UI thread unless stated.
    // No allocation; no lock: the one object already holds that state.
    vst::tresult setComponentState(vst::IBStream* state) override;
    // No allocation; no lock.
    vst::int32 getParameterCount() override;
    vst::tresult getParameterInfo(vst::int32 paramIndex, vst::ParameterInfo* info) override;
    // Allocates the value text; no lock.
    vst::tresult getParamStringByValue(vst::ParamID id, vst::ParamValue valueNormalized,
                                       vst::String128 string) override;
    vst::tresult getParamValueByString(vst::ParamID id, vst::TChar* string, vst::ParamValue* valueNormalized) override;
    // No allocation; no lock.
    vst::ParamValue normalizedParamToPlain(vst::ParamID id, vst::ParamValue valueNormalized) override;
    vst::ParamValue plainParamToNormalized(vst::ParamID id, vst::ParamValue plainValue) override;
    // The host bypass answers the controller's value (see shownBypass_).
    vst::ParamValue getParamNormalized(vst::ParamID id) override;
    // Value only, no ParameterChanged: the effect picks it up at its next block;
    // the host bypass changes only the controller's value. No lock, no allocation.
    vst::tresult setParamNormalized(vst::ParamID id, vst::ParamValue value) override;
    // No allocation; no lock.
    vst::tresult setComponentHandler(vst::IComponentHandler* handler) override;
    // Allocates the view; no lock. Only the name "editor" gives one.
    vst::IPlugView* createView(vst::FIDString name) override;

    // ---- IEditController2. UI thread; no allocation; no lock.
    vst::tresult setKnobMode(vst::KnobMode mode) override;
    vst::tresult openHelp(vst::TBool onlyCheck) override;
    vst::tresult openAboutBox(vst::TBool onlyCheck) override;

    // ---- IUnitInfo. UI thread; no allocation; no lock.
    vst::int32 getUnitCount() override;
    vst::tresult getUnitInfo(vst::int32 unitIndex, vst::UnitInfo* info) override;
    vst::int32 getProgramListCount() override;
    vst::tresult getProgramListInfo(vst::int32 listIndex, vst::ProgramListInfo* info) override;
    vst::tresult getProgramName(vst::ProgramListID listId, vst::int32 programIndex, vst::String128 name) override;
    vst::tresult getProgramInfo(vst::ProgramListID listId, vst::int32 programIndex, vst::CString attributeId,
                                vst::String128 attributeValue) override;
    vst::tresult hasProgramPitchNames(vst::ProgramListID listId, vst::int32 programIndex) override;
    vst::tresult getProgramPitchName(vst::ProgramListID listId, vst::int32 programIndex, vst::int16 midiPitch,
                                     vst::String128 name) override;
    vst::UnitID getSelectedUnit() override;
    vst::tresult selectUnit(vst::UnitID unitId) override;
    vst::tresult getUnitByBus(vst::MediaType type, vst::BusDirection dir, vst::int32 busIndex, vst::int32 channel,
                              vst::UnitID* unitId) override;
    vst::tresult setUnitProgramData(vst::int32 listOrUnitId, vst::int32 programIndex, vst::IBStream* data) override;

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
    void RegisterView(vst::IPlugView* view);
    void UnregisterView(vst::IPlugView* view);
    const std::vector<vst::IPlugView*>& OpenViews() const { return openViews_; }
    // The set-up the host last gave (zero before the first).
    const vst::ProcessSetup& CurrentSetup() const { return setup_; }

private:
    void BuildBusesAndParams();
    // Host bypass and preset at once (last point); every point of the
    // effect's parameters into the session, to be applied at its sample offset.
    // Audio thread with the lock held; no allocation.
    void ApplyParameterChanges(vst::IParameterChanges* changes);
    // The collected changes applied at once, for calls that process no
    // audio. Audio thread with the lock held; no allocation.
    void ApplyEventsNow();
    // The session's view of the host's buffers for one call; host channels
    // beyond the effect's get silence. Audio thread; no allocation.
    void RouteAudio(const vst::ProcessData& data, bool single, SessionAudio& audio);
    void WriteSilence(const vst::ProcessData& data, bool single);
    // Whether a call's audio of this sample size may run. Audio thread with the lock held.
    bool AudioRuns(vst::int32 sampleSize) const;
    bool HostBypassed() const;
    void SetHostBypass(bool on);

    HostSession session_;
    // Changed under the effect's processing lock; its stage is atomic, so it is read anywhere.
    LifeCycle life_;
    vst::FUnknown* hostContext_ = nullptr;
    vst::IComponentHandler* handler_ = nullptr;
    vst::IComponentHandler2* handler2_ = nullptr;
    vst3::BusLists audioBuses_;
    vst3::HostParamList hostParams_;
    vst::ProcessSetup setup_{};
    vst::ProcessContext context_{};
    std::vector<vst::IPlugView*> openViews_;
    // The host bypass as the controller shows it: set by setParamNormalized,
    // by the processor's bypass queue points and by a loaded state. Set-up
    // clears only the processor's switch, as a separate controller would not
    // hear of it. Any thread; no lock.
    std::atomic<bool> shownBypass_{false};
    // The timed parameter changes of the current process call.
};

}  // namespace zalt
