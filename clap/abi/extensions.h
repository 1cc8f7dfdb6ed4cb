// Extension ids and the records of the audio-ports, params, state, latency,
// tail, render, thread-check and log extensions. Every call named
// "main-thread" below must come on the host's main thread.
#pragma once

#include "clap/abi/entry.h"
#include "clap/abi/events.h"

namespace zalt::clap::abi {

namespace ext {
// Each id string is what getExtension on Plugin or Host is asked for. A match returns a pointer to
// the record for that extension in this file or in gui.h, which the caller casts back from const
// void*. The ids are compared as text, not by address.
inline constexpr const char kAudioPorts[] = "clap.audio-ports";
inline constexpr const char kParams[] = "clap.params";
inline constexpr const char kState[] = "clap.state";
inline constexpr const char kLatency[] = "clap.latency";
inline constexpr const char kTail[] = "clap.tail";
inline constexpr const char kRender[] = "clap.render";
inline constexpr const char kGui[] = "clap.gui";
inline constexpr const char kTimerSupport[] = "clap.timer-support";
inline constexpr const char kPosixFdSupport[] = "clap.posix-fd-support";
inline constexpr const char kThreadCheck[] = "clap.thread-check";
inline constexpr const char kLog[] = "clap.log";
}  // namespace ext

// ---------------------------------------------------------------- audio ports

inline constexpr const char kPortMono[] = "mono";
// AudioPortInfo::portType points at text like these, not at a copy. The spellings are the same as
// feature::kMono and feature::kStereo, but the arrays are separate objects.
inline constexpr const char kPortStereo[] = "stereo";

namespace audio_port_flags {
// These are separate bits, ORed into AudioPortInfo::flags. For example, a main port that can take
// double samples sets 1 | 2 = 3. A port with kSupports64Bits is the kind on which
// AudioBuffer::data64 may be filled.
inline constexpr std::uint32_t kIsMain = 1;
inline constexpr std::uint32_t kSupports64Bits = 2;
inline constexpr std::uint32_t kPrefers64Bits = 4;
inline constexpr std::uint32_t kRequiresCommonSampleSize = 8;
}  // namespace audio_port_flags

// struct clap_audio_port_info.
struct AudioPortInfo {
    // Layout: id takes bytes 0–3, and name runs 256 bytes from offset 4 to 260. flags sits at 260
    // and channelCount at 264. Offset 268 is padded to 272 so that the portType pointer is
    // 8-aligned. inPlacePair then sits at 280, giving a total of 288.
    Id id;
    char name[kNameSize];
    std::uint32_t flags;
    std::uint32_t channelCount;
    const char* portType;
    Id inPlacePair;
};
static_assert(sizeof(AudioPortInfo) == 288 && alignof(AudioPortInfo) == 8);
static_assert(offsetof(AudioPortInfo, name) == 4 && offsetof(AudioPortInfo, flags) == 260 &&
              offsetof(AudioPortInfo, channelCount) == 264 && offsetof(AudioPortInfo, portType) == 272 &&
              offsetof(AudioPortInfo, inPlacePair) == 280);

// struct clap_plugin_audio_ports: main-thread, scanned while deactivated.
struct PluginAudioPorts {
    // isInput picks the input or output side. get is indexed from 0 up to count(isInput)-1. It
    // fills the caller's AudioPortInfo and reports through its bool whether it wrote it.
    std::uint32_t(ZALT_CLAP_ABI* count)(const Plugin* plugin, bool isInput);
    bool(ZALT_CLAP_ABI* get)(const Plugin* plugin, std::uint32_t index, bool isInput, AudioPortInfo* info);
};
static_assert(sizeof(PluginAudioPorts) == 16 && offsetof(PluginAudioPorts, get) == 8);

// struct clap_host_audio_ports: main-thread.
struct HostAudioPorts {
    // flags are bits from audio_ports_rescan, ORed together. isRescanFlagSupported lets the
    // plug-in ask about one flag before passing it to rescan.
    bool(ZALT_CLAP_ABI* isRescanFlagSupported)(const Host* host, std::uint32_t flag);
    void(ZALT_CLAP_ABI* rescan)(const Host* host, std::uint32_t flags);
};
static_assert(sizeof(HostAudioPorts) == 16 && offsetof(HostAudioPorts, rescan) == 8);

namespace audio_ports_rescan {
inline constexpr std::uint32_t kNames = 1;
inline constexpr std::uint32_t kFlags = 2;
inline constexpr std::uint32_t kChannelCount = 4;
inline constexpr std::uint32_t kPortType = 8;
inline constexpr std::uint32_t kInPlacePair = 16;
inline constexpr std::uint32_t kList = 32;
}  // namespace audio_ports_rescan

// ---------------------------------------------------------------- params

namespace param_flags {
// Each flag is its own bit, ORed into ParamInfo::flags. kIsEnum at 0x10000 is bit 16, still well
// inside the 32-bit field.
inline constexpr std::uint32_t kIsStepped = 0x1;
inline constexpr std::uint32_t kIsPeriodic = 0x2;
inline constexpr std::uint32_t kIsHidden = 0x4;
inline constexpr std::uint32_t kIsReadonly = 0x8;
inline constexpr std::uint32_t kIsBypass = 0x10;
inline constexpr std::uint32_t kIsAutomatable = 0x20;
inline constexpr std::uint32_t kIsAutomatablePerNoteId = 0x40;
inline constexpr std::uint32_t kIsAutomatablePerKey = 0x80;
inline constexpr std::uint32_t kIsAutomatablePerChannel = 0x100;
inline constexpr std::uint32_t kIsAutomatablePerPort = 0x200;
inline constexpr std::uint32_t kIsModulatable = 0x400;
inline constexpr std::uint32_t kIsModulatablePerNoteId = 0x800;
inline constexpr std::uint32_t kIsModulatablePerKey = 0x1000;
inline constexpr std::uint32_t kIsModulatablePerChannel = 0x2000;
inline constexpr std::uint32_t kIsModulatablePerPort = 0x4000;
inline constexpr std::uint32_t kRequiresProcess = 0x8000;
inline constexpr std::uint32_t kIsEnum = 0x10000;
}  // namespace param_flags

namespace param_rescan {
// These are bit values for HostParams::rescan's flags argument.
inline constexpr std::uint32_t kValues = 1;
inline constexpr std::uint32_t kText = 2;
inline constexpr std::uint32_t kInfo = 4;
inline constexpr std::uint32_t kAll = 8;
}  // namespace param_rescan

namespace param_clear {
// These are bit values for HostParams::clear's flags argument, which are paired there with one
// paramId.
inline constexpr std::uint32_t kAll = 1;
inline constexpr std::uint32_t kAutomations = 2;
inline constexpr std::uint32_t kModulations = 4;
}  // namespace param_clear

// struct clap_param_info: plain, finite min/max/default.
struct ParamInfo {
    // Layout: id is at 0, flags at 4, and the cookie pointer at 8. name runs 256 bytes from 16 to
    // 272, and module runs 1024 bytes from 272 to 1296. The three doubles sit at 1296, 1304 and
    // 1312, for a total of 1320.
    Id id;
    std::uint32_t flags;
    void* cookie;
    char name[kNameSize];
    char module[kPathSize];
    double minValue;
    double maxValue;
    double defaultValue;
};
static_assert(sizeof(ParamInfo) == 1320 && alignof(ParamInfo) == 8);
static_assert(offsetof(ParamInfo, flags) == 4 && offsetof(ParamInfo, cookie) == 8 && offsetof(ParamInfo, name) == 16 &&
              offsetof(ParamInfo, module) == 272 && offsetof(ParamInfo, minValue) == 1296 &&
              offsetof(ParamInfo, maxValue) == 1304 && offsetof(ParamInfo, defaultValue) == 1312);

// struct clap_plugin_params: main-thread except flush (audio thread while
// active, main thread otherwise; never concurrent with process).
struct PluginParams {
    std::uint32_t(ZALT_CLAP_ABI* count)(const Plugin* plugin);
    // getInfo is indexed by position (0 to count()-1), while getValue, valueToText and textToValue
    // take the Id found in ParamInfo::id.
    bool(ZALT_CLAP_ABI* getInfo)(const Plugin* plugin, std::uint32_t paramIndex, ParamInfo* info);
    bool(ZALT_CLAP_ABI* getValue)(const Plugin* plugin, Id paramId, double* outValue);
    // The text is written into the caller's buffer, which is bounded by outBufferCapacity. The
    // bool reports whether a conversion was produced.
    bool(ZALT_CLAP_ABI* valueToText)(const Plugin* plugin, Id paramId, double value, char* outBuffer,
                                     std::uint32_t outBufferCapacity);
    bool(ZALT_CLAP_ABI* textToValue)(const Plugin* plugin, Id paramId, const char* text, double* outValue);
    // flush takes the same InputEvents and OutputEvents records that Process carries, so parameter
    // events can be handled outside a process call.
    void(ZALT_CLAP_ABI* flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};
static_assert(sizeof(PluginParams) == 48 && alignof(PluginParams) == 8);
static_assert(offsetof(PluginParams, getInfo) == 8 && offsetof(PluginParams, getValue) == 16 &&
              offsetof(PluginParams, valueToText) == 24 && offsetof(PluginParams, textToValue) == 32 &&
              offsetof(PluginParams, flush) == 40);

// struct clap_host_params: rescan/clear main-thread; request_flush any
// thread but the audio thread.
struct HostParams {
    void(ZALT_CLAP_ABI* rescan)(const Host* host, std::uint32_t flags);
    void(ZALT_CLAP_ABI* clear)(const Host* host, Id paramId, std::uint32_t flags);
    void(ZALT_CLAP_ABI* requestFlush)(const Host* host);
};
static_assert(sizeof(HostParams) == 24 && offsetof(HostParams, clear) == 8 && offsetof(HostParams, requestFlush) == 16);

// ---------------------------------------------------------------- state

// struct clap_ostream: write answers the bytes taken (maybe fewer) or -1.
struct OStream {
    void* ctx;
    // The return type is signed 64-bit so that -1 can share it with byte counts. Because fewer
    // bytes than asked may be taken, a saver must call write again with the rest until every byte
    // is taken or -1 comes back.
    std::int64_t(ZALT_CLAP_ABI* write)(const OStream* stream, const void* buffer, std::uint64_t size);
};
static_assert(sizeof(OStream) == 16 && offsetof(OStream, write) == 8);

// struct clap_istream: read answers the bytes given (maybe fewer), 0 at the
// end, -1 on error.
struct IStream {
    void* ctx;
    // As with write, a short count is not the end. A loader keeps calling until it has all it
    // needs, gets 0 or gets -1.
    std::int64_t(ZALT_CLAP_ABI* read)(const IStream* stream, void* buffer, std::uint64_t size);
};
static_assert(sizeof(IStream) == 16 && offsetof(IStream, read) == 8);

// struct clap_plugin_state: main-thread, possibly while processing.
struct PluginState {
    // save writes through an OStream and load reads through an IStream. Each bool reports whether
    // the whole state went through.
    bool(ZALT_CLAP_ABI* save)(const Plugin* plugin, const OStream* stream);
    bool(ZALT_CLAP_ABI* load)(const Plugin* plugin, const IStream* stream);
};
static_assert(sizeof(PluginState) == 16 && offsetof(PluginState, load) == 8);

// struct clap_host_state: main-thread.
struct HostState {
    // markDirty takes no payload; it only tells the host that the saved state no longer matches.
    void(ZALT_CLAP_ABI* markDirty)(const Host* host);
};
static_assert(sizeof(HostState) == 8);

// ---------------------------------------------------------------- latency, tail, render

// struct clap_plugin_latency: main-thread while activating or active.
struct PluginLatency {
    std::uint32_t(ZALT_CLAP_ABI* get)(const Plugin* plugin);
};
static_assert(sizeof(PluginLatency) == 8);

// struct clap_host_latency: only from inside activate.
struct HostLatency {
    void(ZALT_CLAP_ABI* changed)(const Host* host);
};
static_assert(sizeof(HostLatency) == 8);

// struct clap_plugin_tail: main or audio thread; INT32_MAX or more is infinite.
struct PluginTail {
    std::uint32_t(ZALT_CLAP_ABI* get)(const Plugin* plugin);
};
static_assert(sizeof(PluginTail) == 8);

// struct clap_host_tail: from the audio thread.
struct HostTail {
    void(ZALT_CLAP_ABI* changed)(const Host* host);
};
static_assert(sizeof(HostTail) == 8);

namespace render_mode {
// These are the values for PluginRender::set's mode argument, whose bool result tells whether the
// mode was taken.
inline constexpr std::int32_t kRealtime = 0;
inline constexpr std::int32_t kOffline = 1;
}  // namespace render_mode

// struct clap_plugin_render: main-thread.
struct PluginRender {
    bool(ZALT_CLAP_ABI* hasHardRealtimeRequirement)(const Plugin* plugin);
    bool(ZALT_CLAP_ABI* set)(const Plugin* plugin, std::int32_t mode);
};
static_assert(sizeof(PluginRender) == 16 && offsetof(PluginRender, set) == 8);

// ---------------------------------------------------------------- thread-check, log

// struct clap_host_thread_check: thread-safe.
struct HostThreadCheck {
    // Both calls answer for the calling thread, so code can test the thread rules noted on each
    // record.
    bool(ZALT_CLAP_ABI* isMainThread)(const Host* host);
    bool(ZALT_CLAP_ABI* isAudioThread)(const Host* host);
};
static_assert(sizeof(HostThreadCheck) == 16 && offsetof(HostThreadCheck, isAudioThread) == 8);

namespace log_severity {
// These are the severity values for HostLog::log. They are ordered from least to most serious for
// 0–4, and 5 and 6 name which side broke the rules.
inline constexpr std::int32_t kDebug = 0;
inline constexpr std::int32_t kInfo = 1;
inline constexpr std::int32_t kWarning = 2;
inline constexpr std::int32_t kError = 3;
inline constexpr std::int32_t kFatal = 4;
inline constexpr std::int32_t kHostMisbehaving = 5;
inline constexpr std::int32_t kPluginMisbehaving = 6;
}  // namespace log_severity

// struct clap_host_log: thread-safe.
struct HostLog {
    void(ZALT_CLAP_ABI* log)(const Host* host, std::int32_t severity, const char* msg);
};
static_assert(sizeof(HostLog) == 8);

}  // namespace zalt::clap::abi
