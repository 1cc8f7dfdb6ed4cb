// Numeric and text constants of the VST 3 interface, grouped by the field or
// argument they belong to.
#pragma once

#include "vst3/abi/platform.h"
#include "vst3/abi/speakers.h"
#include "vst3/abi/types.h"

namespace zalt::vst3::abi {

namespace media_type {
// kCount is one past the last media type, so 2 covers audio and event.
inline constexpr MediaType kAudio = 0;
inline constexpr MediaType kEvent = 1;
inline constexpr int32 kCount = 2;
}  // namespace media_type

namespace bus_direction {
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;
}  // namespace bus_direction

namespace bus_type {
inline constexpr BusType kMain = 0;
inline constexpr BusType kAux = 1;  // side-chain
}  // namespace bus_type

namespace bus_flags {  // BusInfo::flags
// These are bits to OR together; a bus with both set has flags 3.
inline constexpr uint32 kDefaultActive = 1u << 0;
inline constexpr uint32 kIsControlVoltage = 1u << 1;
}  // namespace bus_flags

namespace io_mode {
// Plain enumerated values, not bits; exactly one applies at a time.
inline constexpr IoMode kSimple = 0;
inline constexpr IoMode kAdvanced = 1;
inline constexpr IoMode kOfflineProcessing = 2;
}  // namespace io_mode

namespace param_flags {  // ParameterInfo::flags
// Bits 0 to 4, then 15 and 16, with bits 5 to 14 unused here. kIsProgramChange is 32768 and
// kIsBypass is 65536.
inline constexpr int32 kNoFlags = 0;
inline constexpr int32 kCanAutomate = 1 << 0;
inline constexpr int32 kIsReadOnly = 1 << 1;
inline constexpr int32 kIsWrapAround = 1 << 2;
inline constexpr int32 kIsList = 1 << 3;
inline constexpr int32 kIsHidden = 1 << 4;
inline constexpr int32 kIsProgramChange = 1 << 15;
inline constexpr int32 kIsBypass = 1 << 16;
}  // namespace param_flags

namespace restart_flags {  // IComponentHandler::restartComponent
// These are ORed into restartComponent's single argument. For example, kParamValuesChanged |
// kLatencyChanged is 4 | 8 = 12.
inline constexpr int32 kReloadComponent = 1 << 0;
inline constexpr int32 kIoChanged = 1 << 1;
inline constexpr int32 kParamValuesChanged = 1 << 2;
inline constexpr int32 kLatencyChanged = 1 << 3;
inline constexpr int32 kParamTitlesChanged = 1 << 4;
inline constexpr int32 kMidiCCAssignmentChanged = 1 << 5;
inline constexpr int32 kNoteExpressionChanged = 1 << 6;
inline constexpr int32 kIoTitlesChanged = 1 << 7;
inline constexpr int32 kPrefetchableSupportChanged = 1 << 8;
inline constexpr int32 kRoutingInfoChanged = 1 << 9;
inline constexpr int32 kKeyswitchChanged = 1 << 10;
inline constexpr int32 kParamIDMappingChanged = 1 << 11;
}  // namespace restart_flags

namespace process_mode {
inline constexpr int32 kRealtime = 0;
inline constexpr int32 kPrefetch = 1;
inline constexpr int32 kOffline = 2;
}  // namespace process_mode

namespace sample_size {  // symbolic sample sizes
// Symbolic codes, not byte counts: kSample64 is 1, not 8.
inline constexpr int32 kSample32 = 0;
inline constexpr int32 kSample64 = 1;
}  // namespace sample_size

namespace tail {  // IAudioProcessor::getTailSamples
inline constexpr uint32 kNoTail = 0;
// All 32 bits set, the largest uint32, so no real tail length can equal it.
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;
}  // namespace tail

namespace component_flags {  // PClassInfo2::classFlags of a processor class
// Bits, unlike the enumerated knob modes below.
inline constexpr uint32 kDistributable = 1u << 0;
inline constexpr uint32 kSimpleModeSupported = 1u << 1;
}  // namespace component_flags

namespace knob_mode {
inline constexpr KnobMode kCircular = 0;
inline constexpr KnobMode kRelativeCircular = 1;
inline constexpr KnobMode kLinear = 2;
}  // namespace knob_mode

namespace unit {
// Zero is the root unit. The value -1 means "none" for a parent unit and for a program list.
inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
inline constexpr int32 kAllProgramInvalid = -1;
}  // namespace unit

// All bits set, which is above kMaxParamId. It therefore lies outside the valid range
// 0..0x7FFFFFFF and cannot collide with a real id.
inline constexpr ParamID kNoParamId = 0xFFFFFFFFu;
inline constexpr ParamID kMinParamId = 0;
inline constexpr ParamID kMaxParamId = 0x7FFFFFFFu;

namespace context_state {  // ProcessContext::state
// No constant here uses bit 0 or bit 16, so kPlaying is 2 rather than 1.
inline constexpr uint32 kPlaying = 1u << 1;
inline constexpr uint32 kCycleActive = 1u << 2;
inline constexpr uint32 kRecording = 1u << 3;
inline constexpr uint32 kSystemTimeValid = 1u << 8;
inline constexpr uint32 kProjectTimeMusicValid = 1u << 9;
inline constexpr uint32 kTempoValid = 1u << 10;
inline constexpr uint32 kBarPositionValid = 1u << 11;
inline constexpr uint32 kCycleValid = 1u << 12;
inline constexpr uint32 kTimeSigValid = 1u << 13;
inline constexpr uint32 kSmpteValid = 1u << 14;
inline constexpr uint32 kClockValid = 1u << 15;
inline constexpr uint32 kContTimeValid = 1u << 17;
inline constexpr uint32 kChordValid = 1u << 18;
}  // namespace context_state

namespace frame_rate_flags {  // FrameRate::flags
inline constexpr uint32 kPullDownRate = 1u << 0;
inline constexpr uint32 kDropRate = 1u << 1;
}  // namespace frame_rate_flags

// 0x0FFF sets the low 12 bits, so the largest mask in use is 4095.
inline constexpr int16 kChordMask = 0x0FFF;  // Chord::chordMask bits in use

namespace context_requirements {  // IProcessContextRequirements bits
// Contiguous bits 0 to 10; asking for everything gives 0x7FF = 2047.
inline constexpr uint32 kNeedSystemTime = 1u << 0;
inline constexpr uint32 kNeedContinousTimeSamples = 1u << 1;
inline constexpr uint32 kNeedProjectTimeMusic = 1u << 2;
inline constexpr uint32 kNeedBarPositionMusic = 1u << 3;
inline constexpr uint32 kNeedCycleMusic = 1u << 4;
inline constexpr uint32 kNeedSamplesToNextClock = 1u << 5;
inline constexpr uint32 kNeedTempo = 1u << 6;
inline constexpr uint32 kNeedTimeSignature = 1u << 7;
inline constexpr uint32 kNeedChord = 1u << 8;
inline constexpr uint32 kNeedFrameRate = 1u << 9;
inline constexpr uint32 kNeedTransportState = 1u << 10;
}  // namespace context_requirements

namespace context_menu_item_flags {  // IContextMenuItem::flags
inline constexpr int32 kIsSeparator = 1 << 0;
inline constexpr int32 kIsDisabled = 1 << 1;
inline constexpr int32 kIsChecked = 1 << 2;
// The composites carry a basic flag with them. A group start is also disabled (8 | 2 = 10), and a
// group end is also a separator (16 | 1 = 17).
inline constexpr int32 kIsGroupStart = (1 << 3) | kIsDisabled;
inline constexpr int32 kIsGroupEnd = (1 << 4) | kIsSeparator;
}  // namespace context_menu_item_flags
// Stops the build if either composite ever differs from those sums.
static_assert(context_menu_item_flags::kIsGroupStart == 10 && context_menu_item_flags::kIsGroupEnd == 17);

namespace key_modifiers {  // IPlugView::onKeyDown/onKeyUp `modifiers`
// Bits that combine; Shift with Command gives 1 | 4 = 5.
inline constexpr int16 kShift = 1 << 0;
inline constexpr int16 kAlternate = 1 << 1;
inline constexpr int16 kCommand = 1 << 2;  // Ctrl on Windows
inline constexpr int16 kControl = 1 << 3;  // the Windows key on Windows
}  // namespace key_modifiers

namespace virtual_keys {  // IPlugView::onKeyDown/onKeyUp `keyCode`; 0 when `key` holds a character
// Numbering starts at 1 because 0 means the key arrived as a character.
inline constexpr int16 kBack = 1;
inline constexpr int16 kTab = 2;
inline constexpr int16 kClear = 3;
inline constexpr int16 kReturn = 4;
inline constexpr int16 kPause = 5;
inline constexpr int16 kEscape = 6;
inline constexpr int16 kSpace = 7;
inline constexpr int16 kNext = 8;
inline constexpr int16 kEnd = 9;
inline constexpr int16 kHome = 10;
inline constexpr int16 kLeft = 11;
inline constexpr int16 kUp = 12;
inline constexpr int16 kRight = 13;
inline constexpr int16 kDown = 14;
inline constexpr int16 kPageUp = 15;
inline constexpr int16 kPageDown = 16;
inline constexpr int16 kSelect = 17;
inline constexpr int16 kPrint = 18;
inline constexpr int16 kEnter = 19;  // the keypad's
inline constexpr int16 kSnapshot = 20;
inline constexpr int16 kInsert = 21;
inline constexpr int16 kDelete = 22;
}  // namespace virtual_keys

namespace seek_mode {  // IBStream::seek `mode`
inline constexpr int32 kSeekSet = 0;
inline constexpr int32 kSeekCur = 1;
inline constexpr int32 kSeekEnd = 2;
}  // namespace seek_mode

namespace factory_flags {  // PFactoryInfo::flags
// Bit 2 has no constant here, so kComponentNonDiscardable is 8 and kUnicode is 16.
inline constexpr int32 kNoFlags = 0;
inline constexpr int32 kClassesDiscardable = 1 << 0;
inline constexpr int32 kLicenseCheck = 1 << 1;  // deprecated, ignored by hosts
inline constexpr int32 kComponentNonDiscardable = 1 << 3;
inline constexpr int32 kUnicode = 1 << 4;
}  // namespace factory_flags

// The largest int32, 2147483647.
inline constexpr int32 kManyInstances = 0x7FFFFFFF;  // PClassInfo::cardinality

// Class categories (PClassInfo::category).
inline constexpr const char* kAudioModuleClass = "Audio Module Class";
inline constexpr const char* kComponentControllerClass = "Component Controller Class";
inline constexpr const char* kTestClass = "Test Class";
inline constexpr const char* kPluginCompatibilityClass = "Plugin Compatibility Class";

// Sub-category words (PClassInfo2::subCategories, joined with '|').
namespace sub_category {
// The compound entries already contain the separator. Joining kFxDistortion and kStereo with '|'
// gives "Fx|Distortion|Stereo".
inline constexpr const char* kFx = "Fx";
inline constexpr const char* kFxDistortion = "Fx|Distortion";
inline constexpr const char* kFxDynamics = "Fx|Dynamics";
inline constexpr const char* kFxEQ = "Fx|EQ";
inline constexpr const char* kFxFilter = "Fx|Filter";
inline constexpr const char* kFxMastering = "Fx|Mastering";
inline constexpr const char* kFxTools = "Fx|Tools";
inline constexpr const char* kMono = "Mono";
inline constexpr const char* kStereo = "Stereo";
inline constexpr const char* kSurround = "Surround";
inline constexpr const char* kOnlyRealTime = "OnlyRT";
inline constexpr const char* kNoOfflineProcess = "NoOfflineProcess";
inline constexpr const char* kOnlyOfflineProcess = "OnlyOfflineProcess";
}  // namespace sub_category

// Interface generation these declarations follow, as written into
// PClassInfo2::sdkVersion. Hosts treat a version of 3.7 or later as a promise
// that the processor answers IProcessContextRequirements.
inline constexpr const char* kVstVersionString = "VST 3.7.14";

// Platform window types (IPlugView::isPlatformTypeSupported / attached).
inline constexpr const char* kPlatformTypeHWND = "HWND";
inline constexpr const char* kPlatformTypeHIView = "HIView";
inline constexpr const char* kPlatformTypeNSView = "NSView";
inline constexpr const char* kPlatformTypeUIView = "UIView";
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// Platform names.
inline constexpr const char* kPlatformStringWin = "WIN";
inline constexpr const char* kPlatformStringMac = "MAC";
inline constexpr const char* kPlatformStringIOS = "IOS";
inline constexpr const char* kPlatformStringLinux = "Linux";

// The window type and platform name of the target being built.
inline constexpr const char* kNativePlatformType = kTargetWindows ? kPlatformTypeHWND : kPlatformTypeX11EmbedWindowID;
// Like kNativePlatformType above, this is fixed at compile time by kTargetWindows. A Windows
// target gets "HWND" and "WIN", while any other target gets "X11EmbedWindowID" and "Linux".
inline constexpr const char* kPlatformString = kTargetWindows ? kPlatformStringWin : kPlatformStringLinux;

// The view name IEditController::createView is asked for.
inline constexpr const char* kEditorViewName = "editor";

}  // namespace zalt::vst3::abi
