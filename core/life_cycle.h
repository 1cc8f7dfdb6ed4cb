// Where a plug-in instance stands between creation and destruction, and what
// each host call does to that: one table for every format, so that every
// call that comes out of order has an answer decided here rather than by
// accident. Each format maps its own calls onto these (its wrapper says how)
// and may answer an already-done call as its interface demands.
//
// The rungs are created → initialised → active → processing. Terminating
// goes back to created, from which the host may initialise again. A set-up
// is not a rung of its own but a mark beside them: a host may activate
// before any set-up (the component then gives silence, as it always did) and
// may set up again between runs, so the mark holds from the first accepted
// set-up until terminate.
//
// Calls that lead where the instance already is (a second activation, a stop
// when stopped, a deactivation when inactive, terminate when not
// initialised) are "already" and do nothing: VST 3 hosts send them routinely
// (Ardour's scanner calls setProcessing(false) and setActive(false) right
// after initialize, and it terminates twice) and get them answered as done;
// CLAP, whose interface forbids them, refuses them.
//
// The stage is atomic so that a format whose calls come from two threads
// without a lock (CLAP's start and stop on the audio thread) may read it
// anywhere; a wrapper still changes it from one call at a time.
#pragma once

#include <atomic>
#include <cstdint>

namespace zalt {

enum class Stage : std::uint8_t { kCreated, kInitialised, kActive, kProcessing };
inline constexpr int kStageCount = 4;

enum class LifeCall : std::uint8_t {
    kInitialize,
    kTerminate,
    kSetup,            // setupProcessing; CLAP and LV2 set up on activation and instantiation
    kActivate,         // setActive(true), activate
    kDeactivate,       // setActive(false), deactivate
    kStartProcessing,  // setProcessing(true), start_processing
    kStopProcessing,   // setProcessing(false), stop_processing
    kProcess,          // process with audio (a parameter flush is allowed anywhere)
};
inline constexpr int kLifeCallCount = 8;

enum class Verdict : std::uint8_t {
    kGo,       // the call does its work and the stage becomes `next`
    kAlready,  // the stage is already where the call leads: answered as done, nothing runs
    kRefuse,   // out of order: refused, nothing changes
};

struct Step {
    Verdict verdict;
    Stage next;
};

namespace detail {
constexpr Step Go(Stage next) { return {Verdict::kGo, next}; }
constexpr Step Already(Stage at) { return {Verdict::kAlready, at}; }
constexpr Step Refuse(Stage at) { return {Verdict::kRefuse, at}; }

using S = Stage;
// Rows: the stage; columns: the calls in LifeCall's order (initialize,
// terminate, setupProcessing, setActive 1 / 0, setProcessing 1 / 0, process).
inline constexpr Step kSteps[kStageCount][kLifeCallCount] = {
    // created: nothing exists to set up, activate or process yet.
    {Go(S::kInitialised), Already(S::kCreated), Refuse(S::kCreated), Refuse(S::kCreated), Already(S::kCreated),
     Refuse(S::kCreated), Already(S::kCreated), Refuse(S::kCreated)},
    // initialised
    {Refuse(S::kInitialised), Go(S::kCreated), Go(S::kInitialised), Go(S::kActive), Already(S::kInitialised),
     Refuse(S::kInitialised), Already(S::kInitialised), Refuse(S::kInitialised)},
    // active. A set-up here is accepted as it always was: it runs under the
    // processing lock, and refusing would leave the effect at a rate the host
    // no longer uses. Terminate deactivates first.
    {Refuse(S::kActive), Go(S::kCreated), Go(S::kActive), Already(S::kActive), Go(S::kInitialised), Go(S::kProcessing),
     Already(S::kActive), Go(S::kActive)},
    // processing. setActive(false) and terminate stop processing on the way down.
    {Refuse(S::kProcessing), Go(S::kCreated), Go(S::kProcessing), Already(S::kProcessing), Go(S::kInitialised),
     Already(S::kProcessing), Go(S::kActive), Go(S::kProcessing)},
};

// Only a call that goes may move the component.
constexpr bool OnlyGoMoves() {
    for (int stage = 0; stage < kStageCount; ++stage)
        for (const Step& step : kSteps[stage])
            if (step.verdict != Verdict::kGo && step.next != static_cast<Stage>(stage)) return false;
    return true;
}
static_assert(OnlyGoMoves(), "a refused or already-done call leaves the stage where it is");
}  // namespace detail

// What `call` does in `stage`.
constexpr Step StepFor(Stage stage, LifeCall call) {
    return detail::kSteps[static_cast<int>(stage)][static_cast<int>(call)];
}

// Active or processing: the effect may run.
constexpr bool IsActive(Stage stage) { return stage == Stage::kActive || stage == Stage::kProcessing; }

class LifeCycle {
public:
    Stage Current() const { return stage_.load(std::memory_order_acquire); }
    bool SetUp() const { return setUp_; }

    // Decides `call` and, when it goes, moves to its stage. (A call whose
    // work then fails is undone by the call that leads back: a failed
    // initialize by kTerminate.)
    Step Enter(LifeCall call) {
        const Step step = StepFor(Current(), call);
        if (step.verdict == Verdict::kGo) {
            stage_.store(step.next, std::memory_order_release);
            if (step.next == Stage::kCreated) setUp_ = false;
        }
        return step;
    }
    // Whether the component holds a set-up its scratch buffers were sized from.
    void MarkSetUp(bool setUp) { setUp_ = setUp; }

private:
    std::atomic<Stage> stage_{Stage::kCreated};
    bool setUp_ = false;
};

}  // namespace zalt
