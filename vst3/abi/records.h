// Plain records passed across the VST 3 boundary.
//
// Every record uses natural alignment (the layout both Linux gcc and Windows
// x64 compilers produce for these members); no packing pragma is needed or
// wanted. The static_asserts pin each size and field offset, so a wrong byte
// fails the build on every target.
#pragma once

#include <cstddef>
#include <type_traits>

#include "vst3/abi/iid.h"
#include "vst3/abi/types.h"

namespace zalt::vst3::abi {

// ProcessData holds only pointers to these interfaces, so incomplete declarations are enough.
class IParameterChanges;
class IEventList;

// Field lengths of the fixed-size text fields (in characters).
inline constexpr int32 kFactoryVendorSize = 64;
// Each char8 field takes one byte per character and each char16 field takes two, so the same count
// of 64 gives a 64-byte name in PClassInfo and a 128-byte one in PClassInfoW.
inline constexpr int32 kFactoryUrlSize = 256;
inline constexpr int32 kFactoryEmailSize = 128;
inline constexpr int32 kClassCategorySize = 32;
inline constexpr int32 kClassNameSize = 64;
inline constexpr int32 kClassSubCategoriesSize = 128;
inline constexpr int32 kClassVendorSize = 64;
inline constexpr int32 kClassVersionSize = 64;
inline constexpr int32 kClassSdkVersionSize = 64;

// ---- factory records -------------------------------------------------------

struct PFactoryInfo {
    // The three char8 arrays add up to 64 + 256 + 128 = 448 bytes, so flags sits at 448 and the
    // record is 452 bytes.
    char8 vendor[kFactoryVendorSize];
    char8 url[kFactoryUrlSize];
    char8 email[kFactoryEmailSize];
    int32 flags;  // factory_flags
};

// The 16-byte TUID puts cardinality at 16; category follows at 20 and name at 52, ending at 116.
struct PClassInfo {
    TUID cid;
    int32 cardinality;
    char8 category[kClassCategorySize];
    char8 name[kClassNameSize];
};

// Repeats PClassInfo's first four fields at the same offsets, then classFlags at 116 and
// subCategories at 120, followed by three 64-byte char8 fields at 248, 312 and 376, for 440 bytes
// in all.
struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char8 category[kClassCategorySize];
    char8 name[kClassNameSize];
    uint32 classFlags;                             // component_flags
    char8 subCategories[kClassSubCategoriesSize];  // '|'-separated
    char8 vendor[kClassVendorSize];
    char8 version[kClassVersionSize];
    char8 sdkVersion[kClassSdkVersionSize];
};

// Only category and subCategories stay 8-bit. The char16 name runs from 52 to 180, which moves
// classFlags to 180 and subCategories to 184. Each later char16 field takes 128 bytes, giving
// vendor at 312, version at 440, sdkVersion at 568 and a total of 696.
struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char8 category[kClassCategorySize];
    char16 name[kClassNameSize];
    uint32 classFlags;
    char8 subCategories[kClassSubCategoriesSize];  // 8-bit even here
    char16 vendor[kClassVendorSize];
    char16 version[kClassVersionSize];
    char16 sdkVersion[kClassSdkVersionSize];
};

// ---- component records -----------------------------------------------------

struct BusInfo {
    // By the pinned offsets, mediaType, direction and busType are 4 bytes each; the 256-byte name
    // spans 12 to 268.
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;  // bus_flags
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

// ---- controller records ----------------------------------------------------

struct ParameterInfo {
    // Three 256-byte strings after the 4-byte id put stepCount at 772. Offset 776 is already a
    // multiple of 8, so defaultNormalizedValue needs no padding. Its 8-byte alignment gives the
    // whole record alignment 8 and a size of 792.
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // For example, stepCount 2 gives three values, which map to normalized 0, 0.5 and 1.
    int32 stepCount;  // 0 = continuous, 1 = toggle, n = n + 1 discrete values
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;  // param_flags
};

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};

// ---- processing records ----------------------------------------------------

struct ProcessSetup {
    // The three int32 fields end at 12, so 4 padding bytes put sampleRate at 16, as its 8-byte
    // alignment requires.
    int32 processMode;         // process_mode
    int32 symbolicSampleSize;  // sample_size
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

// numChannels is followed by 4 padding bytes before the 8-aligned silenceFlags. Both union members
// share offset 16, so code must read the member that matches the sample size of the block.
struct AudioBusBuffers {
    int32 numChannels;
    // For example, silenceFlags 0b101 marks channels 0 and 2 as silent. The field has 64 bits, so
    // channels past 63 have no bit.
    uint64 silenceFlags;  // bit n set = channel n is silent
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;  // frame_rate_flags
};

// Two one-byte notes put the 16-bit chordMask at offset 2, giving a 4-byte record with alignment
// 2.
struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;  // low 12 bits used
};

// state is followed by 4 padding bytes, so sampleRate falls at 8. After the 8-byte fields end at
// 80, the smaller fields pack from 80 to 108. Tail padding rounds the record up to 112, a multiple
// of its alignment of 8.
struct ProcessContext {
    uint32 state;  // context_state
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;               // nanoseconds
    TSamples continousTimeSamples;  // (sic) the interface's own spelling
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;  // beats per minute
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

// The five int32 fields end at 20, so 4 padding bytes put the first pointer at 24. The offsets
// pinned below assume 8-byte pointers, so a 32-bit build fails those asserts.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;   // audio input bus count
    int32 numOutputs;  // audio output bus count
    // inputs points at numInputs consecutive AudioBusBuffers, and outputs likewise at numOutputs.
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;  // may be null
};

// Note and other events. Only passed by reference (IEventList); its field
// layout is not declared here because this effect has no event buses.
// (48 bytes on 64-bit targets.)
struct Event;

// ---- view and menu records -------------------------------------------------

struct ViewRect {
    // Edges are absolute coordinates, not sizes. For example, left 10 and right 110 give a width
    // of 100. Nothing checks the order of the edges, so right < left yields a negative width.
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;

    constexpr int32 getWidth() const { return right - left; }
    constexpr int32 getHeight() const { return bottom - top; }
};

// The tag is what IContextMenuTarget::executeMenuItem receives when the user picks this item. It
// sits at 256, right after the 256-byte name.
struct IContextMenuItem {
    String128 name;
    int32 tag;
    int32 flags;  // context_menu_item_flags
};

// ---- layout pins -----------------------------------------------------------

#define ZALT_VST_FIELD(T, field, offset) static_assert(offsetof(T, field) == (offset), #T "::" #field)
// ZALT_VST_FIELD checks one offset. ZALT_VST_RECORD checks size and alignment, and requires
// standard layout and trivial copyability, so a record never gains a virtual member or a
// non-trivial constructor. Each failure message names the record or field.
#define ZALT_VST_RECORD(T, size, align)                    \
    static_assert(sizeof(T) == (size), #T " size");        \
    static_assert(alignof(T) == (align), #T " alignment"); \
    static_assert(std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>, #T " is plain data")

// Each group pins one record's size, alignment and every field offset, so a change to any earlier
// field shows up at the first field it moves.
ZALT_VST_RECORD(PFactoryInfo, 452, 4);
ZALT_VST_FIELD(PFactoryInfo, vendor, 0);
ZALT_VST_FIELD(PFactoryInfo, url, 64);
ZALT_VST_FIELD(PFactoryInfo, email, 320);
ZALT_VST_FIELD(PFactoryInfo, flags, 448);

ZALT_VST_RECORD(PClassInfo, 116, 4);
ZALT_VST_FIELD(PClassInfo, cid, 0);
ZALT_VST_FIELD(PClassInfo, cardinality, 16);
ZALT_VST_FIELD(PClassInfo, category, 20);
ZALT_VST_FIELD(PClassInfo, name, 52);

ZALT_VST_RECORD(PClassInfo2, 440, 4);
ZALT_VST_FIELD(PClassInfo2, cid, 0);
ZALT_VST_FIELD(PClassInfo2, cardinality, 16);
ZALT_VST_FIELD(PClassInfo2, category, 20);
ZALT_VST_FIELD(PClassInfo2, name, 52);
ZALT_VST_FIELD(PClassInfo2, classFlags, 116);
ZALT_VST_FIELD(PClassInfo2, subCategories, 120);
ZALT_VST_FIELD(PClassInfo2, vendor, 248);
ZALT_VST_FIELD(PClassInfo2, version, 312);
ZALT_VST_FIELD(PClassInfo2, sdkVersion, 376);

ZALT_VST_RECORD(PClassInfoW, 696, 4);
ZALT_VST_FIELD(PClassInfoW, cid, 0);
ZALT_VST_FIELD(PClassInfoW, cardinality, 16);
ZALT_VST_FIELD(PClassInfoW, category, 20);
ZALT_VST_FIELD(PClassInfoW, name, 52);
ZALT_VST_FIELD(PClassInfoW, classFlags, 180);
ZALT_VST_FIELD(PClassInfoW, subCategories, 184);
ZALT_VST_FIELD(PClassInfoW, vendor, 312);
ZALT_VST_FIELD(PClassInfoW, version, 440);
ZALT_VST_FIELD(PClassInfoW, sdkVersion, 568);

ZALT_VST_RECORD(BusInfo, 276, 4);
ZALT_VST_FIELD(BusInfo, mediaType, 0);
ZALT_VST_FIELD(BusInfo, direction, 4);
ZALT_VST_FIELD(BusInfo, channelCount, 8);
ZALT_VST_FIELD(BusInfo, name, 12);
ZALT_VST_FIELD(BusInfo, busType, 268);
ZALT_VST_FIELD(BusInfo, flags, 272);

ZALT_VST_RECORD(RoutingInfo, 12, 4);
ZALT_VST_FIELD(RoutingInfo, mediaType, 0);
ZALT_VST_FIELD(RoutingInfo, busIndex, 4);
ZALT_VST_FIELD(RoutingInfo, channel, 8);

// Alignment 8 comes from the ParamValue field, not from the 4-byte members around it.
ZALT_VST_RECORD(ParameterInfo, 792, 8);
ZALT_VST_FIELD(ParameterInfo, id, 0);
ZALT_VST_FIELD(ParameterInfo, title, 4);
ZALT_VST_FIELD(ParameterInfo, shortTitle, 260);
ZALT_VST_FIELD(ParameterInfo, units, 516);
ZALT_VST_FIELD(ParameterInfo, stepCount, 772);
ZALT_VST_FIELD(ParameterInfo, defaultNormalizedValue, 776);
ZALT_VST_FIELD(ParameterInfo, unitId, 784);
ZALT_VST_FIELD(ParameterInfo, flags, 788);

ZALT_VST_RECORD(UnitInfo, 268, 4);
ZALT_VST_FIELD(UnitInfo, id, 0);
ZALT_VST_FIELD(UnitInfo, parentUnitId, 4);
ZALT_VST_FIELD(UnitInfo, name, 8);
ZALT_VST_FIELD(UnitInfo, programListId, 264);

ZALT_VST_RECORD(ProgramListInfo, 264, 4);
ZALT_VST_FIELD(ProgramListInfo, id, 0);
ZALT_VST_FIELD(ProgramListInfo, name, 4);
ZALT_VST_FIELD(ProgramListInfo, programCount, 260);

ZALT_VST_RECORD(ProcessSetup, 24, 8);
ZALT_VST_FIELD(ProcessSetup, processMode, 0);
ZALT_VST_FIELD(ProcessSetup, symbolicSampleSize, 4);
ZALT_VST_FIELD(ProcessSetup, maxSamplesPerBlock, 8);
ZALT_VST_FIELD(ProcessSetup, sampleRate, 16);

// Both union members must share offset 16, since a host reads whichever one fits the sample size
// through the same slot.
ZALT_VST_RECORD(AudioBusBuffers, 24, 8);
ZALT_VST_FIELD(AudioBusBuffers, numChannels, 0);
ZALT_VST_FIELD(AudioBusBuffers, silenceFlags, 8);
ZALT_VST_FIELD(AudioBusBuffers, channelBuffers32, 16);
ZALT_VST_FIELD(AudioBusBuffers, channelBuffers64, 16);

ZALT_VST_RECORD(ProcessData, 80, 8);
ZALT_VST_FIELD(ProcessData, processMode, 0);
ZALT_VST_FIELD(ProcessData, symbolicSampleSize, 4);
ZALT_VST_FIELD(ProcessData, numSamples, 8);
ZALT_VST_FIELD(ProcessData, numInputs, 12);
ZALT_VST_FIELD(ProcessData, numOutputs, 16);
ZALT_VST_FIELD(ProcessData, inputs, 24);
ZALT_VST_FIELD(ProcessData, outputs, 32);
ZALT_VST_FIELD(ProcessData, inputParameterChanges, 40);
ZALT_VST_FIELD(ProcessData, outputParameterChanges, 48);
ZALT_VST_FIELD(ProcessData, inputEvents, 56);
ZALT_VST_FIELD(ProcessData, outputEvents, 64);
ZALT_VST_FIELD(ProcessData, processContext, 72);

ZALT_VST_RECORD(FrameRate, 8, 4);
ZALT_VST_FIELD(FrameRate, framesPerSecond, 0);
ZALT_VST_FIELD(FrameRate, flags, 4);

ZALT_VST_RECORD(Chord, 4, 2);
ZALT_VST_FIELD(Chord, keyNote, 0);
ZALT_VST_FIELD(Chord, rootNote, 1);
ZALT_VST_FIELD(Chord, chordMask, 2);

// Pins the padding after state and the tail padding described above the struct.
ZALT_VST_RECORD(ProcessContext, 112, 8);
ZALT_VST_FIELD(ProcessContext, state, 0);
ZALT_VST_FIELD(ProcessContext, sampleRate, 8);
ZALT_VST_FIELD(ProcessContext, projectTimeSamples, 16);
ZALT_VST_FIELD(ProcessContext, systemTime, 24);
ZALT_VST_FIELD(ProcessContext, continousTimeSamples, 32);
ZALT_VST_FIELD(ProcessContext, projectTimeMusic, 40);
ZALT_VST_FIELD(ProcessContext, barPositionMusic, 48);
ZALT_VST_FIELD(ProcessContext, cycleStartMusic, 56);
ZALT_VST_FIELD(ProcessContext, cycleEndMusic, 64);
ZALT_VST_FIELD(ProcessContext, tempo, 72);
ZALT_VST_FIELD(ProcessContext, timeSigNumerator, 80);
ZALT_VST_FIELD(ProcessContext, timeSigDenominator, 84);
ZALT_VST_FIELD(ProcessContext, chord, 88);
ZALT_VST_FIELD(ProcessContext, smpteOffsetSubframes, 92);
ZALT_VST_FIELD(ProcessContext, frameRate, 96);
ZALT_VST_FIELD(ProcessContext, samplesToNextClock, 104);

ZALT_VST_RECORD(ViewRect, 16, 4);
ZALT_VST_FIELD(ViewRect, left, 0);
ZALT_VST_FIELD(ViewRect, top, 4);
ZALT_VST_FIELD(ViewRect, right, 8);
ZALT_VST_FIELD(ViewRect, bottom, 12);

// The tag and flags follow a 256-byte name, so this record is 264 bytes.
ZALT_VST_RECORD(IContextMenuItem, 264, 4);
ZALT_VST_FIELD(IContextMenuItem, name, 0);
ZALT_VST_FIELD(IContextMenuItem, tag, 256);
ZALT_VST_FIELD(IContextMenuItem, flags, 260);

#undef ZALT_VST_FIELD
#undef ZALT_VST_RECORD

}  // namespace zalt::vst3::abi
