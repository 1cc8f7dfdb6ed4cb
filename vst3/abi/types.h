// Fixed-width types of the VST 3 binary interface.
//
// Never use `long` (4 bytes on Windows x64, 8 on Linux) or `wchar_t`
// (2 bytes on Windows, 4 on Linux) at this boundary.
#pragma once

#include <cstdint>

namespace zalt::vst3::abi {

using int8 = char;  // plain char, as the interface defines it
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

using tresult = int32;
using TBool = uint8;  // 0 = false, anything else = true

using char8 = char;
using char16 = char16_t;  // one UTF-16 code unit on every platform
using TChar = char16;

inline constexpr int32 kString128Length = 128;
using String128 = TChar[kString128Length];  // zero-terminated UTF-16, 256 bytes

using CString = const char8*;
using FIDString = const char8*;  // identifier text, or a 16-byte TUID pointer
                                 // where an interface says so

using TSize = int64;
using UCoord = int32;

using ParamID = uint32;
using ParamValue = double;  // normalised 0..1
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using TSamples = int64;
using TQuarterNotes = double;

using Speaker = uint64;
using SpeakerArrangement = uint64;

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using KnobMode = int32;
using CtrlNumber = int16;
using ColorSpec = uint32;

using AttrID = const char*;  // IAttributeList keys

using FileDescriptor = int32;  // a C `int` on every supported target
using TimerInterval = uint64;  // milliseconds

static_assert(sizeof(int8) == 1 && sizeof(uint8) == 1);
static_assert(sizeof(int16) == 2 && sizeof(uint16) == 2);
static_assert(sizeof(int32) == 4 && sizeof(uint32) == 4);
static_assert(sizeof(int64) == 8 && sizeof(uint64) == 8);
static_assert(sizeof(char16) == 2);
static_assert(sizeof(String128) == 256);
static_assert(sizeof(FileDescriptor) == sizeof(int));
static_assert(sizeof(void*) == 8, "the binding targets 64-bit platforms only");

}  // namespace zalt::vst3::abi
