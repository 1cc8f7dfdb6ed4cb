// Events, event lists, audio buffers and the process record.
#pragma once

#include "clap/abi/types.h"

namespace zalt::clap::abi {

// struct clap_event_header. `size` covers the whole event; `time` is the
// sample offset in the block; `type` means something only with `spaceId`.
struct EventHeader {
    std::uint32_t size;
    std::uint32_t time;
    std::uint16_t spaceId;
    std::uint16_t type;
    std::uint32_t flags;
};
static_assert(sizeof(EventHeader) == 16 && alignof(EventHeader) == 4);
static_assert(offsetof(EventHeader, time) == 4 && offsetof(EventHeader, spaceId) == 8 &&
              offsetof(EventHeader, type) == 10 && offsetof(EventHeader, flags) == 12);

inline constexpr std::uint16_t kCoreEventSpaceId = 0;

namespace event_flags {
inline constexpr std::uint32_t kIsLive = 1;
inline constexpr std::uint32_t kDontRecord = 2;
}  // namespace event_flags

namespace event_type {
inline constexpr std::uint16_t kNoteOn = 0;
inline constexpr std::uint16_t kNoteOff = 1;
inline constexpr std::uint16_t kNoteChoke = 2;
inline constexpr std::uint16_t kNoteEnd = 3;
inline constexpr std::uint16_t kNoteExpression = 4;
inline constexpr std::uint16_t kParamValue = 5;
inline constexpr std::uint16_t kParamMod = 6;
inline constexpr std::uint16_t kParamGestureBegin = 7;
inline constexpr std::uint16_t kParamGestureEnd = 8;
inline constexpr std::uint16_t kTransport = 9;
inline constexpr std::uint16_t kMidi = 10;
inline constexpr std::uint16_t kMidiSysex = 11;
inline constexpr std::uint16_t kMidi2 = 12;
}  // namespace event_type

// struct clap_event_param_value. `value` is plain (min…max); -1 in the
// note, port, channel and key fields is a wildcard; `cookie` may be null.
struct EventParamValue {
    EventHeader header;
    Id paramId;
    void* cookie;
    std::int32_t noteId;
    std::int16_t portIndex;
    std::int16_t channel;
    std::int16_t key;
    double value;
};
static_assert(sizeof(EventParamValue) == 56 && alignof(EventParamValue) == 8);
static_assert(offsetof(EventParamValue, paramId) == 16 && offsetof(EventParamValue, cookie) == 24 &&
              offsetof(EventParamValue, noteId) == 32 && offsetof(EventParamValue, portIndex) == 36 &&
              offsetof(EventParamValue, channel) == 38 && offsetof(EventParamValue, key) == 40 &&
              offsetof(EventParamValue, value) == 48);

// struct clap_event_param_mod: an offset added to the value.
struct EventParamMod {
    EventHeader header;
    Id paramId;
    void* cookie;
    std::int32_t noteId;
    std::int16_t portIndex;
    std::int16_t channel;
    std::int16_t key;
    double amount;
};
static_assert(sizeof(EventParamMod) == 56 && alignof(EventParamMod) == 8);
static_assert(offsetof(EventParamMod, paramId) == 16 && offsetof(EventParamMod, cookie) == 24 &&
              offsetof(EventParamMod, noteId) == 32 && offsetof(EventParamMod, portIndex) == 36 &&
              offsetof(EventParamMod, channel) == 38 && offsetof(EventParamMod, key) == 40 &&
              offsetof(EventParamMod, amount) == 48);

// struct clap_event_param_gesture (begin and end).
struct EventParamGesture {
    EventHeader header;
    Id paramId;
};
static_assert(sizeof(EventParamGesture) == 20 && alignof(EventParamGesture) == 4);
static_assert(offsetof(EventParamGesture, paramId) == 16);

namespace transport_flags {
inline constexpr std::uint32_t kHasTempo = 1;
inline constexpr std::uint32_t kHasBeatsTimeline = 2;
inline constexpr std::uint32_t kHasSecondsTimeline = 4;
inline constexpr std::uint32_t kHasTimeSignature = 8;
inline constexpr std::uint32_t kIsPlaying = 16;
inline constexpr std::uint32_t kIsRecording = 32;
inline constexpr std::uint32_t kIsLoopActive = 64;
inline constexpr std::uint32_t kIsWithinPreRoll = 128;
}  // namespace transport_flags

// struct clap_event_transport; also the block's transport record.
struct EventTransport {
    EventHeader header;
    std::uint32_t flags;
    BeatTime songPosBeats;
    SecTime songPosSeconds;
    double tempo;
    double tempoInc;
    BeatTime loopStartBeats;
    BeatTime loopEndBeats;
    SecTime loopStartSeconds;
    SecTime loopEndSeconds;
    BeatTime barStart;
    std::int32_t barNumber;
    std::uint16_t tsigNum;
    std::uint16_t tsigDenom;
};
static_assert(sizeof(EventTransport) == 104 && alignof(EventTransport) == 8);
static_assert(offsetof(EventTransport, flags) == 16 && offsetof(EventTransport, songPosBeats) == 24 &&
              offsetof(EventTransport, songPosSeconds) == 32 && offsetof(EventTransport, tempo) == 40 &&
              offsetof(EventTransport, tempoInc) == 48 && offsetof(EventTransport, loopStartBeats) == 56 &&
              offsetof(EventTransport, loopEndBeats) == 64 && offsetof(EventTransport, loopStartSeconds) == 72 &&
              offsetof(EventTransport, loopEndSeconds) == 80 && offsetof(EventTransport, barStart) == 88 &&
              offsetof(EventTransport, barNumber) == 96 && offsetof(EventTransport, tsigNum) == 100 &&
              offsetof(EventTransport, tsigDenom) == 102);

// struct clap_event_note (skipped by this effect through header.size).
struct EventNote {
    EventHeader header;
    std::int32_t noteId;
    std::int16_t portIndex;
    std::int16_t channel;
    std::int16_t key;
    double velocity;
};
static_assert(sizeof(EventNote) == 40 && alignof(EventNote) == 8);
static_assert(offsetof(EventNote, noteId) == 16 && offsetof(EventNote, portIndex) == 20 &&
              offsetof(EventNote, channel) == 22 && offsetof(EventNote, key) == 24 &&
              offsetof(EventNote, velocity) == 32);

// struct clap_event_midi.
struct EventMidi {
    EventHeader header;
    std::uint16_t portIndex;
    std::uint8_t data[3];
};
static_assert(sizeof(EventMidi) == 24 && alignof(EventMidi) == 4);
static_assert(offsetof(EventMidi, portIndex) == 16 && offsetof(EventMidi, data) == 18);

// struct clap_input_events: host-owned, sorted by time; read with get(i),
// never by pointer arithmetic. Returned events may be only 4-aligned.
struct InputEvents {
    void* ctx;
    std::uint32_t(ZALT_CLAP_ABI* size)(const InputEvents* list);
    const EventHeader*(ZALT_CLAP_ABI* get)(const InputEvents* list, std::uint32_t index);
};
static_assert(sizeof(InputEvents) == 24 && alignof(InputEvents) == 8);
static_assert(offsetof(InputEvents, size) == 8 && offsetof(InputEvents, get) == 16);

// struct clap_output_events: the host copies header.size bytes; pushes in
// non-decreasing time order; false when it could not be queued.
struct OutputEvents {
    void* ctx;
    bool(ZALT_CLAP_ABI* tryPush)(const OutputEvents* list, const EventHeader* event);
};
static_assert(sizeof(OutputEvents) == 16 && alignof(OutputEvents) == 8);
static_assert(offsetof(OutputEvents, tryPush) == 8);

// struct clap_audio_buffer: either data32 or data64 is set (64 bits only on
// ports that declare it); constant_mask is a hint.
struct AudioBuffer {
    float** data32;
    double** data64;
    std::uint32_t channelCount;
    std::uint32_t latency;
    std::uint64_t constantMask;
};
static_assert(sizeof(AudioBuffer) == 32 && alignof(AudioBuffer) == 8);
static_assert(offsetof(AudioBuffer, data64) == 8 && offsetof(AudioBuffer, channelCount) == 16 &&
              offsetof(AudioBuffer, latency) == 20 && offsetof(AudioBuffer, constantMask) == 24);

// struct clap_process: valid only during the call; transport may be null.
struct Process {
    std::int64_t steadyTime;
    std::uint32_t framesCount;
    const EventTransport* transport;
    const AudioBuffer* audioInputs;
    AudioBuffer* audioOutputs;
    std::uint32_t audioInputsCount;
    std::uint32_t audioOutputsCount;
    const InputEvents* inEvents;
    const OutputEvents* outEvents;
};
static_assert(sizeof(Process) == 64 && alignof(Process) == 8);
static_assert(offsetof(Process, framesCount) == 8 && offsetof(Process, transport) == 16 &&
              offsetof(Process, audioInputs) == 24 && offsetof(Process, audioOutputs) == 32 &&
              offsetof(Process, audioInputsCount) == 40 && offsetof(Process, audioOutputsCount) == 44 &&
              offsetof(Process, inEvents) == 48 && offsetof(Process, outEvents) == 56);

}  // namespace zalt::clap::abi
