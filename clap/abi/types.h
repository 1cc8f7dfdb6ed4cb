// Basic types, the version record and the calling convention of the CLAP
// binary interface, declared from its published layout.
//
// Every struct is plain C layout with natural alignment; the static_asserts
// beside each declaration pin its size and offsets on Linux x86-64 and on
// 64-bit Windows alike. Never use `long` at this boundary except where the
// interface itself does (the X11 window id).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) || defined(__CYGWIN__)
#define ZALT_CLAP_ABI __cdecl
#else
#define ZALT_CLAP_ABI
#endif

namespace zalt::clap::abi {

using Id = std::uint32_t;
inline constexpr Id kInvalidId = 0xFFFFFFFFu;
inline constexpr std::size_t kNameSize = 256;   // name fields, terminator included
inline constexpr std::size_t kPathSize = 1024;  // module path fields, terminator included

// struct clap_version
struct Version {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};
static_assert(sizeof(Version) == 12 && alignof(Version) == 4);
static_assert(offsetof(Version, minor) == 4 && offsetof(Version, revision) == 8);

// The interface version this module is written against.
inline constexpr Version kVersion{1, 2, 10};

// A host or plug-in of major version 0 predates the stable interface.
constexpr bool IsCompatible(const Version& v) { return v.major >= 1; }

using ProcessStatus = std::int32_t;
namespace process_status {
inline constexpr ProcessStatus kError = 0;
inline constexpr ProcessStatus kContinue = 1;
inline constexpr ProcessStatus kContinueIfNotQuiet = 2;
inline constexpr ProcessStatus kTail = 3;
inline constexpr ProcessStatus kSleep = 4;
}  // namespace process_status

// Fixed point ×2^31 for beat and second positions.
using BeatTime = std::int64_t;
using SecTime = std::int64_t;
inline constexpr std::int64_t kBeatTimeFactor = std::int64_t{1} << 31;
inline constexpr std::int64_t kSecTimeFactor = std::int64_t{1} << 31;

static_assert(sizeof(bool) == 1, "the interface passes bool as one byte");

}  // namespace zalt::clap::abi
