// What every plug-in format does with the effect, written once: set-up, the
// host's value changes, running a block in pieces between them, the host's
// bypass and the saved state. A format's wrapper owns one session and only
// translates its host's calls and buffers into the session's terms.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/life_cycle.h"
#include "core/param_events.h"
#include "core/param_view.h"
#include "core/plugin_base.h"
#include "core/processing_limits.h"
#include "core/state_chunk.h"

namespace zalt {

// The host-bypass flag, four bytes little-endian, follows the effect's
// list of values in the saved state; the effect's block comes after it.
inline constexpr std::int32_t kStateFlagBytes = 4;
// The longest state a wrapper reads from a host: well above any frame.
inline constexpr std::int32_t kMaxStateBytes = 1 << 16;

// The state a host saves: the effect's list of values, the host-bypass
// flag, then the effect's block (core/state_block.h), so a reader that
// knows only the list and the flag finds them where they always were.
// Any thread; takes the effect's lock; may allocate.
bool BuildStateFrame(PluginBase& effect, bool hostBypass, StateChunk& frame);

// What a loaded frame did.
struct FrameLoad {
    bool applied = false;           // the values were taken
    bool flagRead = false;          // the frame held the host-bypass flag (then in `hostBypass`)
    const char* refusal = nullptr;  // why nothing was taken, when not applied
};
// Applies a frame as a host stored it: SaveState's, a first release's (no
// block: the later parameters at their defaults) or a shorter one (what it
// leaves out of the list keeps its value). A damaged or unknown block, or
// an empty frame, is refused and changes nothing. Any thread; takes the
// effect's lock; may allocate.
FrameLoad ApplyStateFrame(PluginBase& effect, const std::uint8_t* bytes, std::int32_t size, bool& hostBypass);

// Room for a state a host hands over: one byte more than the longest taken,
// so a longer one shows. False when memory runs out. Any thread; allocates.
bool MakeStateBuffer(std::vector<std::uint8_t>& bytes);

// Set-ups within core/processing_limits.h.
bool SampleRateUsable(double rate);
bool BlockLengthUsable(std::int64_t frames);

// How a host hands over a value.
enum class ValueScale { kNormalised, kPlain };

// Where each of the effect's channels reads and writes during one call, each
// pointer at the call's first frame. A channel with neither input pointer
// reads silence; one with neither output pointer writes nowhere. `inUsed`
// is what the effect hears as the channel being connected (a stereo effect
// runs mono when its second input is not used).
struct SessionAudio {
    static constexpr int kMaxChannels = 8;
    const float* in32[kMaxChannels] = {};
    const double* in64[kMaxChannels] = {};
    bool inUsed[kMaxChannels] = {};
    float* out32[kMaxChannels] = {};
    double* out64[kMaxChannels] = {};
};

class HostSession {
public:
    // Construction thread; allocates. Marks every channel connected and gives
    // the effect its bypass delay.
    explicit HostSession(std::unique_ptr<PluginBase> effect);
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    PluginBase& Effect() { return *effect_; }
    const PluginBase& Effect() const { return *effect_; }
    ProcessingLock& Lock() { return effect_->Lock(); }

    // ---- life cycle: one table (core/life_cycle.h) and one rule for what
    // the calls clear, whatever the format.
    //
    // Activation, a reset and a set-up restart the effect from silence: its
    // filters and meters cleared, its glides at their targets (what the
    // effect's ResetState does) and the bypass delay empty, so nothing of a
    // run before a stop is heard after it. The host's bypass and every value
    // stay as the host left them: the host holds the bypass as a parameter
    // (VST 3 and CLAP) or a port (LV2), shows it and stores it, and sends it
    // again only when it changes. A bypass dropped on re-activation would be
    // processed audio under a switch the host still shows as bypassed, the
    // more so because VST 3 hosts set up again on every engine restart.
    enum class SetupResult { kOk, kRefused, kOutOfOrder, kOutOfMemory };
    // UI thread; allocates the scratch; takes the lock. Rate and largest
    // block within the limits and a stage that takes a set-up, then the
    // effect restarts. Out of memory leaves no scratch, so nothing runs
    // until a set-up succeeds.
    SetupResult Setup(double rate, std::int32_t maxFrames);
    // The last set-up succeeded and the scratch holds its block.
    bool Ready() const { return life_.SetUp() && effect_->blockSize > 0; }

    // Any thread; no lock. The stage is atomic.
    Stage LifeStage() const { return life_.Current(); }
    // Thread of the call; no allocation; takes the lock for activation and
    // deactivation only. Decides `call` on the shared table and, when it
    // goes, moves the stage and does the call's part of the rule: an
    // activation restarts the effect and tells it ActivationChanged(true); a
    // deactivation, or a terminate from an active stage, ActivationChanged(false).
    // A set-up goes through Setup, which enters the table itself.
    Step Enter(LifeCall call);
    // Audio or UI thread; no allocation; takes the lock. The rule's restart
    // on its own: what a host's reset asks for.
    void Restart();

    // Audio thread with the lock held (or the UI thread for a flush); no
    // allocation. Collects one call's changes: ClearChanges, then each
    // change at its frame. A stepped value goes to its nearest step through
    // the parameter's own mapping; a continuous plain value is taken as
    // given (an infinite one ends at its range's end when applied). Answers
    // false for an unknown index or a value that is no number.
    void ClearChanges() { events_.Clear(); }
    bool TakeValue(std::int32_t offset, int index, double value, ValueScale scale);
    // Applies every collected change at once (a call without audio).
    void ApplyChangesNow();

    // Construction or set-up thread; no allocation; no lock. The first
    // `count` inputs and outputs connected, the rest not: a plug-in variant
    // with fewer channels than the effect.
    void UseChannels(std::uint32_t count);
    // Set-up thread with the lock held; no allocation. Every channel
    // disconnected and reading and writing its scratch, until a run routes
    // the host's buffers again.
    void DetachChannels();

    // Any thread; no lock. The host's bypass sends the input through the
    // bypass delay instead of the effect.
    void SetHostBypass(bool on) { effect_->hostBypass.store(on, std::memory_order_relaxed); }
    bool HostBypassed() const { return effect_->hostBypass.load(std::memory_order_relaxed); }

    // Audio thread with the lock held; no allocation; only when Ready().
    // Runs `frames` in pieces between the collected changes and in parts of
    // the set-up's block, through the effect or, bypassed, the delay.
    void Run(const SessionAudio& audio, std::uint32_t frames);

    // Any thread; takes the lock; may allocate. The state a host saves
    // (BuildStateFrame with the host's bypass).
    bool SaveState(StateChunk& frame);
    // Any thread; takes the lock; may allocate. ApplyStateFrame, and the
    // host's bypass from the flag when it arrived; then the editor shows
    // the new values.
    FrameLoad LoadState(const std::uint8_t* bytes, std::int32_t size);

private:
    void RoutePart(const SessionAudio& audio, std::uint32_t offset, std::int32_t frames);

    std::unique_ptr<PluginBase> effect_;
    ParamEventList<> events_;
    LifeCycle life_;
};

}  // namespace zalt
