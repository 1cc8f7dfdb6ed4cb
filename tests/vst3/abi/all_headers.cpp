// Includes every binding header on its own line and checks the per-target
// choices at compile time. Built into the host test binary and, when a
// Windows x64 cross compiler is available, syntax-checked for that target too
// (so the record layout pins are proven on both ABIs).
#include "vst3/abi/abi.h"
#include "vst3/abi/component.h"
#include "vst3/abi/component_handler.h"
#include "vst3/abi/connection.h"
#include "vst3/abi/constants.h"
#include "vst3/abi/context_menu.h"
#include "vst3/abi/controller.h"
#include "vst3/abi/events.h"
#include "vst3/abi/factory.h"
#include "vst3/abi/funknown.h"
#include "vst3/abi/host.h"
#include "vst3/abi/iid.h"
#include "vst3/abi/linux_runloop.h"
#include "vst3/abi/param_changes.h"
#include "vst3/abi/platform.h"
#include "vst3/abi/plugin_base.h"
#include "vst3/abi/processor.h"
#include "vst3/abi/records.h"
#include "vst3/abi/result.h"
#include "vst3/abi/speakers.h"
#include "vst3/abi/stream.h"
#include "vst3/abi/types.h"
#include "vst3/abi/unit_info.h"
#include "vst3/abi/utf16.h"
#include "vst3/abi/view.h"

namespace zalt::vst3::abi {
namespace {

constexpr Tuid Bytes(int b0, int b1, int b2, int b3, int b4, int b5, int b6, int b7, int b8, int b9, int b10, int b11,
                     int b12, int b13, int b14, int b15) {
    const int v[16] = {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
    Tuid t{};
    for (int i = 0; i < 16; ++i) t.bytes[i] = static_cast<int8>(static_cast<uint8>(v[i]));
    return t;
}

#if defined(_WIN32)
static_assert(kTargetWindows && kAbiForm == AbiForm::kCom);
static_assert(IidEquals(IComponent::iid, Bytes(0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43, 0x92, 0x8E, 0xBB, 0xEE,
                                               0x25, 0x69, 0x78, 0x02)));
static_assert(kResultOk == 0 && kResultFalse == 1);
static_assert(kNoInterface == -2147467262);      // 0x80004002
static_assert(kNotImplemented == -2147467263);   // 0x80004001
static_assert(kInvalidArgument == -2147024809);  // 0x80070057
static_assert(kNativePlatformType[0] == 'H');    // "HWND"
#else
static_assert(!kTargetWindows && kAbiForm == AbiForm::kPlain);
static_assert(IidEquals(IComponent::iid, Bytes(0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01, 0x92, 0x8E, 0xBB, 0xEE,
                                               0x25, 0x69, 0x78, 0x02)));
static_assert(kResultOk == 0 && kResultFalse == 1);
static_assert(kNoInterface == -1 && kInvalidArgument == 2 && kNotImplemented == 3);
static_assert(kNativePlatformType[0] == 'X');  // "X11EmbedWindowID"
#endif

// FUnknown's id reads the same in both forms (the COM IUnknown GUID).
static_assert(IidEquals(FUnknown::iid, Bytes(0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)));

}  // namespace
}  // namespace zalt::vst3::abi
