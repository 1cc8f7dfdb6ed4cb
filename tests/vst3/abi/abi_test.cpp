// Checks of the VST 3 binding that a compiler cannot make on its own: id byte
// order in both forms, result-code values in both forms, vtable slot order,
// and the UTF-16 string helpers. Record layouts are pinned by static_asserts
// in the headers themselves.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "vst3/abi/abi.h"

namespace zalt::vst3::abi {
namespace {

using Bytes16 = std::array<int, 16>;

// Renders the 16 id bytes as uppercase hex, with spaces after bytes 3, 5, 7 and 11 (groups of 4,
// 2, 2, 4 and 4 bytes), so a failing comparison prints two readable ids. The cast to uint8 keeps a
// negative int8 such as 0xE8 from sign-extending, which would make b >> 4 index past kDigits.
std::string Hex(const int8* bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        const auto b = static_cast<uint8>(bytes[i]);
        s += kDigits[b >> 4];
        s += kDigits[b & 0xF];
        if (i == 3 || i == 5 || i == 7 || i == 11) s += ' ';
    }
    return s;
}

// Turns the 0..255 ints of an expected row into the same bit patterns as int8 through uint8, so
// 0xE8 becomes -24, then formats it with the other overload, so expected and actual ids print the
// same way.
std::string Hex(const Bytes16& bytes) {
    int8 raw[16];
    for (int i = 0; i < 16; ++i) raw[i] = static_cast<int8>(static_cast<uint8>(bytes[i]));
    return Hex(raw);
}

// Expected bytes worked out by hand from the id words: plain = every word
// big-endian; COM = word 1 reversed, each half of word 2 reversed.
TEST(VstTuid, MakeTuidGivesThePlainAndComByteOrders) {
    // One id given as four 32-bit words, with both byte orders worked out from them.
    struct Case {
        const char* name;
        uint32 w1, w2, w3, w4;
        Bytes16 plain;
        Bytes16 com;
    };
    // In the FUnknown row the two orders match because the reordering touches only bytes 0 to 7,
    // and those are all zero here.
    const Case cases[] = {
        {"IComponent",
         0xE831FF31,
         0xF2D54301,
         0x928EBBEE,
         0x25697802,
         {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02},
         {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02}},
        {"IPlugView",
         0x5BC32507,
         0xD06049EA,
         0xA6151B52,
         0x2B755B29,
         {0x5B, 0xC3, 0x25, 0x07, 0xD0, 0x60, 0x49, 0xEA, 0xA6, 0x15, 0x1B, 0x52, 0x2B, 0x75, 0x5B, 0x29},
         {0x07, 0x25, 0xC3, 0x5B, 0x60, 0xD0, 0xEA, 0x49, 0xA6, 0x15, 0x1B, 0x52, 0x2B, 0x75, 0x5B, 0x29}},
        {"IPluginFactory2",
         0x0007B650,
         0xF24B4C0B,
         0xA464EDB9,
         0xF00B2ABB,
         {0x00, 0x07, 0xB6, 0x50, 0xF2, 0x4B, 0x4C, 0x0B, 0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB},
         {0x50, 0xB6, 0x07, 0x00, 0x4B, 0xF2, 0x0B, 0x4C, 0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB}},
        {"FUnknown",
         0x00000000,
         0x00000000,
         0xC0000000,
         0x00000046,
         {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46},
         {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}},
    };
    // Example from the first row: w1 0xE831FF31 gives E8 31 FF 31 in plain form and 31 FF 31 E8 in
    // COM form, and the halves F2D5 and 4301 of w2 become D5 F2 01 43. w3 and w4 stay big-endian
    // in both forms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing hex strings, not raw arrays, makes a failure show all 16 bytes of both ids.
        EXPECT_EQ(Hex(MakeTuid(c.w1, c.w2, c.w3, c.w4, AbiForm::kPlain)), Hex(c.plain));
        EXPECT_EQ(Hex(MakeTuid(c.w1, c.w2, c.w3, c.w4, AbiForm::kCom)), Hex(c.com));
    }
    // The interfaces' own ids use the form of the build target.
    const Case& component = cases[0];
    // kTargetWindows selects which column the compiled iid constant must match, so one test covers
    // both build targets.
    EXPECT_EQ(Hex(IComponent::iid), Hex(kTargetWindows ? component.com : component.plain));
    EXPECT_EQ(Hex(IPlugView::iid), Hex(kTargetWindows ? cases[1].com : cases[1].plain));
    EXPECT_EQ(Hex(IPluginFactory2::iid), Hex(kTargetWindows ? cases[2].com : cases[2].plain));
}

// A copy-and-paste slip in an id shows up as two interfaces sharing one.
TEST(VstTuid, AllDeclaredIdsAreDistinct) {
    // Some entries come from standalone kIid constants, not from a class's iid member, so those
    // ids are checked against the rest as well.
    const std::vector<std::pair<const char*, Tuid>> ids = {
        {"FUnknown", FUnknown::iid},
        {"IPluginBase", IPluginBase::iid},
        {"IPluginFactory", IPluginFactory::iid},
        {"IPluginFactory2", IPluginFactory2::iid},
        {"IPluginFactory3", IPluginFactory3::iid},
        {"IComponent", IComponent::iid},
        {"IAudioProcessor", IAudioProcessor::iid},
        {"IProcessContextRequirements", IProcessContextRequirements::iid},
        {"IAudioPresentationLatency", IAudioPresentationLatency::iid},
        {"IEditController", IEditController::iid},
        {"IEditController2", IEditController2::iid},
        {"IMidiMapping", IMidiMapping::iid},
        {"IEditControllerHostEditing", IEditControllerHostEditing::iid},
        {"IUnitInfo", IUnitInfo::iid},
        {"IUnitHandler", IUnitHandler::iid},
        {"IUnitHandler2", kIidIUnitHandler2},
        {"IProgramListData", kIidIProgramListData},
        {"IUnitData", kIidIUnitData},
        {"IConnectionPoint", IConnectionPoint::iid},
        {"IMessage", IMessage::iid},
        {"IAttributeList", IAttributeList::iid},
        {"IStreamAttributes", IStreamAttributes::iid},
        {"IComponentHandler", IComponentHandler::iid},
        {"IComponentHandler2", IComponentHandler2::iid},
        {"IComponentHandler3", IComponentHandler3::iid},
        {"IComponentHandlerBusActivation", IComponentHandlerBusActivation::iid},
        {"IProgress", kIidIProgress},
        {"IComponentHandlerSystemTime", kIidIComponentHandlerSystemTime},
        {"IContextMenuTarget", IContextMenuTarget::iid},
        {"IContextMenu", IContextMenu::iid},
        {"IPlugView", IPlugView::iid},
        {"IPlugFrame", IPlugFrame::iid},
        {"IPlugViewContentScaleSupport", IPlugViewContentScaleSupport::iid},
        {"IParameterFinder", IParameterFinder::iid},
        {"IEventHandler", IEventHandler::iid},
        {"ITimerHandler", ITimerHandler::iid},
        {"IRunLoop", IRunLoop::iid},
        {"IBStream", IBStream::iid},
        {"ISizeableStream", ISizeableStream::iid},
        {"IParameterChanges", IParameterChanges::iid},
        {"IParamValueQueue", IParamValueQueue::iid},
        {"IEventList", IEventList::iid},
        {"IHostApplication", IHostApplication::iid},
        {"IPlugInterfaceSupport", IPlugInterfaceSupport::iid},
    };
    // Compares each pair once (44 ids give 946 pairs), and the failure message names both members
    // of a clashing pair.
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_FALSE(IidEquals(ids[i].second, ids[j].second)) << ids[i].first << " vs " << ids[j].first;
}

// What a queryInterface implementation does: compare the caller's 16 bytes.
tresult AnswerComponentQuery(const TUID queried) {
    // Answers kResultOk only when all 16 queried bytes equal the IComponent id, and kNoInterface
    // otherwise.
    return IidEquals(queried, IComponent::iid) ? kResultOk : kNoInterface;
}

TEST(VstTuid, IidEqualsComparesAllSixteenBytes) {
    int8 buffer[16];
    // Copies the id into a plain array so the match below depends on the bytes, not on which
    // object holds them.
    CopyTuid(buffer, IComponent::iid);
    EXPECT_EQ(AnswerComponentQuery(buffer), kResultOk);
    EXPECT_EQ(AnswerComponentQuery(IComponent::iid), kResultOk);  // Tuid passed where a TUID is taken
    // Bytes 0 and 15 are the ends, and 7 and 8 sit on either side of the boundary between the half
    // that the ABI form reorders and the half it leaves alone.
    for (int i : {0, 7, 8, 15}) {
        SCOPED_TRACE(i);
        int8 changed[16];
        std::memcpy(changed, buffer, 16);
        // Flipping the lowest bit is the smallest change a byte can have, so any byte left out of
        // the comparison would let the query pass.
        changed[i] = static_cast<int8>(changed[i] ^ 0x01);
        EXPECT_EQ(AnswerComponentQuery(changed), kNoInterface);
    }
    // A null id must give kNoInterface, so IidEquals must count a null argument as no match.
    EXPECT_EQ(AnswerComponentQuery(nullptr), kNoInterface);
    // Two different interfaces that both have ids of their own must not compare equal.
    EXPECT_FALSE(IidEquals(IAudioProcessor::iid, IComponent::iid));
}

TEST(VstTuid, TextFormIsTheWordsInUppercaseHex) {
    // 32 hex digits plus the terminator.
    char text[33];
    // The text joins the four words in the order given, with no ABI form argument, so it is the
    // same on every target.
    FormatUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802, text);
    EXPECT_STREQ(text, "E831FF31F2D54301928EBBEE25697802");
    // Each word keeps its leading zeros: 0x0000000A becomes 0000000A and zero becomes 00000000.
    FormatUid(0x0007B650, 0x0000000A, 0, 0xFFFFFFFF, text);
    EXPECT_STREQ(text, "0007B6500000000A00000000FFFFFFFF");
}

// Each Result value maps to one code per ABI form, and the named constants must equal the column
// of the build target.
TEST(VstResult, CodesOfBothForms) {
    struct Case {
        Result r;
        const char* name;
        tresult plain;
        // HRESULT failure codes have the top bit set, so as signed values they are negative.
        tresult com;  // HRESULT, as a signed 32-bit value
    };
    // kResultOk and kResultTrue share the code 0 in both forms, and kResultFalse is 1 in both.
    const Case cases[] = {
        {Result::kOk, "kResultOk", 0, 0},
        {Result::kTrue, "kResultTrue", 0, 0},
        {Result::kFalse, "kResultFalse", 1, 1},
        {Result::kNoInterface, "kNoInterface", -1, -2147467262},         // 0x80004002
        {Result::kInvalidArgument, "kInvalidArgument", 2, -2147024809},  // 0x80070057
        {Result::kNotImplemented, "kNotImplemented", 3, -2147467263},    // 0x80004001
        {Result::kInternalError, "kInternalError", 4, -2147467259},      // 0x80004005
        {Result::kNotInitialized, "kNotInitialized", 5, -2147418113},    // 0x8000FFFF
        {Result::kOutOfMemory, "kOutOfMemory", 6, -2147024882},          // 0x8007000E
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResultCode(c.r, AbiForm::kPlain), c.plain);
        EXPECT_EQ(ResultCode(c.r, AbiForm::kCom), c.com);
    }
    // The named constants are the target's column.
    const tresult named[] = {kResultOk,       kResultTrue,    kResultFalse,    kNoInterface, kInvalidArgument,
                             kNotImplemented, kInternalError, kNotInitialized, kOutOfMemory};
    // Both arrays hold nine entries.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(named[i], kTargetWindows ? cases[i].com : cases[i].plain);
    }
}

// ---- vtable slot order -------------------------------------------------------
// Under the Itanium C++ ABI (gcc, clang, MinGW) a pointer to a virtual member
// function stores 1 + the method's byte offset in the vtable, which gives the
// slot each method really landed in.

template <class C, class R, class... A>
std::ptrdiff_t SlotOf(R (C::*pmf)(A...)) {
    // Mirrors the two words of an Itanium pointer to member function: the function word and the
    // this-adjustment.
    struct Rep {
        std::ptrdiff_t ptr;
        std::ptrdiff_t adj;
    };
    // Stops the build if member pointers are not two words wide, since the memcpy would then read
    // the wrong layout.
    static_assert(sizeof(pmf) == sizeof(Rep));
    Rep rep;
    // A member pointer cannot be cast to integers, so its bytes are copied into Rep.
    std::memcpy(&rep, &pmf, sizeof rep);
    // An even function word is a plain function address, so the method is not virtual. A nonzero
    // adjustment means the method is reached through a base other than the primary one. The -1
    // returned in both cases never equals an expected slot.
    if ((rep.ptr & 1) == 0 || rep.adj != 0) return -1;  // not virtual, or not in the primary vtable
    // Example on x86_64: slot 3 is stored as 1 + 3 × 8 = 25, and (25 − 1) / 8 gives 3 again.
    return (rep.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// One method's measured slot next to the slot it should have.
struct SlotCase {
    const char* method;
    std::ptrdiff_t actual;
    std::ptrdiff_t expected;
};
// Stringizes the interface and method for the failure message and measures the slot when the case
// array is built.
#define SLOT(I, m, n) \
    SlotCase { #I "::" #m, SlotOf(&I::m), n }

// Only the vtable order is checked here. Argument types and calling conventions are not.
TEST(VstVtable, MethodsSitInThePublishedSlots) {
#if !(defined(__GNUC__) && !defined(_MSC_VER) && defined(__x86_64__))
    // Other compilers, MSVC among them, encode member pointers differently, so reading them as Rep
    // would give meaningless slots.
    GTEST_SKIP() << "member-pointer encoding read here is the Itanium x86_64 one";
#endif
    // Slots 0 to 2 come from FUnknown in every interface. Interfaces built on IPluginBase
    // (IComponent, IEditController) start their own methods at 5 and the others at 3. Factory
    // versions carry on the slot count from the version before.
    const SlotCase cases[] = {
        SLOT(FUnknown, queryInterface, 0),
        SLOT(FUnknown, addRef, 1),
        SLOT(FUnknown, release, 2),
        SLOT(IPluginBase, initialize, 3),
        SLOT(IPluginBase, terminate, 4),
        SLOT(IPluginFactory, getFactoryInfo, 3),
        SLOT(IPluginFactory, countClasses, 4),
        SLOT(IPluginFactory, getClassInfo, 5),
        SLOT(IPluginFactory, createInstance, 6),
        SLOT(IPluginFactory2, getClassInfo2, 7),
        SLOT(IPluginFactory3, getClassInfoUnicode, 8),
        SLOT(IPluginFactory3, setHostContext, 9),
        SLOT(IComponent, getControllerClassId, 5),
        SLOT(IComponent, setIoMode, 6),
        SLOT(IComponent, getBusCount, 7),
        SLOT(IComponent, getBusInfo, 8),
        SLOT(IComponent, getRoutingInfo, 9),
        SLOT(IComponent, activateBus, 10),
        SLOT(IComponent, setActive, 11),
        SLOT(IComponent, setState, 12),
        SLOT(IComponent, getState, 13),
        SLOT(IAudioProcessor, setBusArrangements, 3),
        SLOT(IAudioProcessor, getBusArrangement, 4),
        SLOT(IAudioProcessor, canProcessSampleSize, 5),
        SLOT(IAudioProcessor, getLatencySamples, 6),
        SLOT(IAudioProcessor, setupProcessing, 7),
        SLOT(IAudioProcessor, setProcessing, 8),
        SLOT(IAudioProcessor, process, 9),
        SLOT(IAudioProcessor, getTailSamples, 10),
        SLOT(IProcessContextRequirements, getProcessContextRequirements, 3),
        SLOT(IAudioPresentationLatency, setAudioPresentationLatencySamples, 3),
        SLOT(IEditController, setComponentState, 5),
        SLOT(IEditController, setState, 6),
        SLOT(IEditController, getState, 7),
        SLOT(IEditController, getParameterCount, 8),
        SLOT(IEditController, getParameterInfo, 9),
        SLOT(IEditController, getParamStringByValue, 10),
        SLOT(IEditController, getParamValueByString, 11),
        SLOT(IEditController, normalizedParamToPlain, 12),
        SLOT(IEditController, plainParamToNormalized, 13),
        SLOT(IEditController, getParamNormalized, 14),
        SLOT(IEditController, setParamNormalized, 15),
        SLOT(IEditController, setComponentHandler, 16),
        SLOT(IEditController, createView, 17),
        SLOT(IEditController2, setKnobMode, 3),
        SLOT(IEditController2, openHelp, 4),
        SLOT(IEditController2, openAboutBox, 5),
        SLOT(IMidiMapping, getMidiControllerAssignment, 3),
        SLOT(IEditControllerHostEditing, beginEditFromHost, 3),
        SLOT(IEditControllerHostEditing, endEditFromHost, 4),
        SLOT(IUnitInfo, getUnitCount, 3),
        SLOT(IUnitInfo, getUnitInfo, 4),
        SLOT(IUnitInfo, getProgramListCount, 5),
        SLOT(IUnitInfo, getProgramListInfo, 6),
        SLOT(IUnitInfo, getProgramName, 7),
        SLOT(IUnitInfo, getProgramInfo, 8),
        SLOT(IUnitInfo, hasProgramPitchNames, 9),
        SLOT(IUnitInfo, getProgramPitchName, 10),
        SLOT(IUnitInfo, getSelectedUnit, 11),
        SLOT(IUnitInfo, selectUnit, 12),
        SLOT(IUnitInfo, getUnitByBus, 13),
        SLOT(IUnitInfo, setUnitProgramData, 14),
        SLOT(IUnitHandler, notifyUnitSelection, 3),
        SLOT(IUnitHandler, notifyProgramListChange, 4),
        SLOT(IConnectionPoint, connect, 3),
        SLOT(IConnectionPoint, disconnect, 4),
        SLOT(IConnectionPoint, notify, 5),
        SLOT(IMessage, getMessageID, 3),
        SLOT(IMessage, setMessageID, 4),
        SLOT(IMessage, getAttributes, 5),
        SLOT(IAttributeList, setInt, 3),
        SLOT(IAttributeList, getInt, 4),
        SLOT(IAttributeList, setFloat, 5),
        SLOT(IAttributeList, getFloat, 6),
        SLOT(IAttributeList, setString, 7),
        SLOT(IAttributeList, getString, 8),
        SLOT(IAttributeList, setBinary, 9),
        SLOT(IAttributeList, getBinary, 10),
        SLOT(IStreamAttributes, getFileName, 3),
        SLOT(IStreamAttributes, getAttributes, 4),
        SLOT(IComponentHandler, beginEdit, 3),
        SLOT(IComponentHandler, performEdit, 4),
        SLOT(IComponentHandler, endEdit, 5),
        SLOT(IComponentHandler, restartComponent, 6),
        SLOT(IComponentHandler2, setDirty, 3),
        SLOT(IComponentHandler2, requestOpenEditor, 4),
        SLOT(IComponentHandler2, startGroupEdit, 5),
        SLOT(IComponentHandler2, finishGroupEdit, 6),
        SLOT(IComponentHandler3, createContextMenu, 3),
        SLOT(IComponentHandlerBusActivation, requestBusActivation, 3),
        SLOT(IContextMenuTarget, executeMenuItem, 3),
        SLOT(IContextMenu, getItemCount, 3),
        SLOT(IContextMenu, getItem, 4),
        SLOT(IContextMenu, addItem, 5),
        SLOT(IContextMenu, removeItem, 6),
        SLOT(IContextMenu, popup, 7),
        SLOT(IPlugView, isPlatformTypeSupported, 3),
        SLOT(IPlugView, attached, 4),
        SLOT(IPlugView, removed, 5),
        SLOT(IPlugView, onWheel, 6),
        SLOT(IPlugView, onKeyDown, 7),
        SLOT(IPlugView, onKeyUp, 8),
        SLOT(IPlugView, getSize, 9),
        SLOT(IPlugView, onSize, 10),
        SLOT(IPlugView, onFocus, 11),
        SLOT(IPlugView, setFrame, 12),
        SLOT(IPlugView, canResize, 13),
        SLOT(IPlugView, checkSizeConstraint, 14),
        SLOT(IPlugFrame, resizeView, 3),
        SLOT(IPlugViewContentScaleSupport, setContentScaleFactor, 3),
        SLOT(IParameterFinder, findParameter, 3),
        SLOT(IEventHandler, onFDIsSet, 3),
        SLOT(ITimerHandler, onTimer, 3),
        SLOT(IRunLoop, registerEventHandler, 3),
        SLOT(IRunLoop, unregisterEventHandler, 4),
        SLOT(IRunLoop, registerTimer, 5),
        SLOT(IRunLoop, unregisterTimer, 6),
        SLOT(IBStream, read, 3),
        SLOT(IBStream, write, 4),
        SLOT(IBStream, seek, 5),
        SLOT(IBStream, tell, 6),
        SLOT(ISizeableStream, getStreamSize, 3),
        SLOT(ISizeableStream, setStreamSize, 4),
        SLOT(IParameterChanges, getParameterCount, 3),
        SLOT(IParameterChanges, getParameterData, 4),
        SLOT(IParameterChanges, addParameterData, 5),
        SLOT(IParamValueQueue, getParameterId, 3),
        SLOT(IParamValueQueue, getPointCount, 4),
        SLOT(IParamValueQueue, getPoint, 5),
        SLOT(IParamValueQueue, addPoint, 6),
        SLOT(IEventList, getEventCount, 3),
        SLOT(IEventList, getEvent, 4),
        SLOT(IEventList, addEvent, 5),
        SLOT(IHostApplication, getName, 3),
        SLOT(IHostApplication, createInstance, 4),
        SLOT(IPlugInterfaceSupport, isPlugInterfaceSupported, 3),
    };
    // Prints the method's name so a failing slot can be found among the many cases.
    for (const SlotCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.method;
}
#undef SLOT

// ---- UTF-16 helpers ------------------------------------------------------------

TEST(VstUtf16, Utf8ToUtf16ConvertsTruncatesAndTerminates) {
    // Capacity counts UTF-16 units including the terminator, and the expected text never includes
    // the terminator.
    struct Case {
        const char* name;
        const char* src;
        int32 capacity;
        std::u16string expected;
    };
    // Capacity 4 holds "abc" plus the terminator. A surrogate pair needs two units, so after 'a'
    // it fits only with capacity 4 and is dropped whole at 3. Each byte that cannot start or
    // continue a valid sequence becomes one U+FFFD: a cut sequence, an overlong form and an
    // encoded surrogate give two, two and three of them.
    const Case cases[] = {
        {"ascii", "Drive", 128, u"Drive"},
        {"empty", "", 128, u""},
        {"null source", nullptr, 128, u""},
        {"truncated to capacity - 1", "abcdef", 4, u"abc"},
        {"room for the terminator only", "abc", 1, u""},
        {"two-byte", "\xC2\xB5s", 128, u"\u00B5s"},
        {"three-byte", "\xE2\x82\xAC", 128, u"\u20AC"},
        {"four-byte becomes a surrogate pair", "\xF0\x9F\x98\x80", 128, u"\U0001F600"},
        {"pair not split at the end", "a\xF0\x9F\x98\x80", 3, u"a"},
        {"pair fits exactly", "a\xF0\x9F\x98\x80", 4, u"a\U0001F600"},
        {"stray continuation byte", "a\x80z", 128, u"a\uFFFDz"},
        {"invalid lead byte", "\xFF", 128, u"\uFFFD"},
        {"sequence cut by the terminator", "\xE2\x82", 128, u"\uFFFD\uFFFD"},
        {"overlong form", "\xC0\xAF", 128, u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", 128, u"\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two extra units filled with '#' show whether anything was written at or beyond the
        // capacity.
        std::vector<char16> dst(static_cast<size_t>(c.capacity) + 2, u'#');  // '#' marks untouched units
        // The return value counts the units written, without the terminator.
        const int32 written = Utf8ToUtf16(c.src, dst.data(), c.capacity);
        EXPECT_EQ(written, static_cast<int32>(c.expected.size()));
        // Building the string stops at the first zero unit, so this also checks where the
        // terminator was put.
        EXPECT_EQ(std::u16string(dst.data()), c.expected);
        // The unit at index capacity is the first one the call may not touch.
        EXPECT_EQ(dst[static_cast<size_t>(c.capacity)], u'#') << "wrote past the capacity";
    }
}

TEST(VstUtf16, CopyToString128KeepsTheLastUnitForTheTerminator) {
    // The guard sits right after the 128-unit array, so a write one unit past the end would land
    // on it.
    struct {
        String128 text;
        char16 guard;
    } out;
    out.guard = u'#';
    const std::string longName(200, 'x');
    // 200 narrow characters fill 127 units, leaving the last of the 128 for the terminator.
    EXPECT_EQ(CopyToString128(longName.c_str(), out.text), 127);
    EXPECT_EQ(out.text[126], u'x');
    EXPECT_EQ(out.text[127], 0);
    EXPECT_EQ(out.guard, u'#');
}

TEST(VstUtf16, Utf16ToUtf8ConvertsTruncatesAndTerminates) {
    // A u"" literal cannot hold a lone surrogate, so these arrays give the raw unit values.
    const char16 lone_high[] = {0xD800, u'a', 0};
    const char16 lone_low[] = {u'a', 0xDC00, 0};
    struct Case {
        const char* name;
        const char16* src;
        int32 capacity;
        std::string expected;
    };
    // An unpaired surrogate becomes U+FFFD, which is the three bytes EF BF BD in UTF-8. A
    // character needing 3 bytes is dropped whole when only 2 bytes remain after 'a' at capacity 3.
    const Case cases[] = {
        {"ascii", u"0.5 dB", 64, "0.5 dB"},
        {"null source", nullptr, 64, ""},
        {"two-byte", u"\u00B5s", 64, "\xC2\xB5s"},
        {"three-byte", u"\u20AC", 64, "\xE2\x82\xAC"},
        {"surrogate pair", u"\U0001F600", 64, "\xF0\x9F\x98\x80"},
        {"unpaired high surrogate", lone_high, 64,
         "\xEF\xBF\xBD"
         "a"},
        {"unpaired low surrogate", lone_low, 64, "a\xEF\xBF\xBD"},
        {"truncated to capacity - 1", u"abcdef", 4, "abc"},
        {"multi-byte not split", u"a\u20AC", 3, "a"},
        {"room for the terminator only", u"abc", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As in the other direction, the two '#' bytes past the capacity catch an overrun.
        std::vector<char> dst(static_cast<size_t>(c.capacity) + 2, '#');
        // The return value counts the bytes written, without the terminator.
        const int32 written = Utf16ToUtf8(c.src, dst.data(), c.capacity);
        EXPECT_EQ(written, static_cast<int32>(c.expected.size()));
        EXPECT_EQ(std::string(dst.data()), c.expected);
        EXPECT_EQ(dst[static_cast<size_t>(c.capacity)], '#') << "wrote past the capacity";
    }
}

// Texts with one-, two-, three- and four-byte sequences must convert to UTF-16 and back without
// change.
TEST(VstUtf16, ValidTextSurvivesARoundTrip) {
    for (const char* text :
         {"Drive", "Tone \xC2\xB1 3 dB", "40 \xC2\xB5s", "\xE2\x82\xAC 5", "\xF0\x9F\x8E\xB8 grit"}) {
        SCOPED_TRACE(text);
        String128 wide;
        // kString128Length gives the whole String128 as capacity, and all the texts fit in it.
        Utf8ToUtf16(text, wide, kString128Length);
        // 127 units give at most 381 bytes, because each unit gives no more than 3 bytes and a
        // pair gives 4, so 512 leaves room to spare.
        char back[512];
        Utf16ToUtf8(wide, back, sizeof back);
        EXPECT_STREQ(back, text);
    }
}

}  // namespace
}  // namespace zalt::vst3::abi
