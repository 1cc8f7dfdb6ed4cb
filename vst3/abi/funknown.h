// The root interface every VST 3 object implements.
//
// Rules for every interface declared in this folder, so that the vtable is
// the same under the Itanium ABI (gcc, clang, MinGW) and the Microsoft ABI:
//  - only pure virtual methods, in the published slot order;
//  - single inheritance from the base interface;
//  - no virtual destructor (it would add one slot on one ABI and two on the
//    other) and no overloaded method names (slot order of overloads differs);
//  - no data members: `iid` is static, so each interface is one vtable pointer.
//  - an argument the C interface passes by address is a pointer here, never a
//    reference: a host may pass null, and the callee checks it like any pointer.
#pragma once

#include "vst3/abi/iid.h"
#include "vst3/abi/result.h"
#include "vst3/abi/types.h"

namespace zalt::vst3::abi {

class FUnknown {
public:
    // On Windows these bytes equal the COM IUnknown GUID.
    static constexpr Tuid iid = MakeTuid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

    // kResultOk with an added reference, or kNoInterface with *obj = nullptr.
    virtual tresult queryInterface(const TUID id, void** obj) = 0;
    virtual uint32 addRef() = 0;   // returns the new count
    virtual uint32 release() = 0;  // returns the new count; deletes itself at 0
};

static_assert(sizeof(FUnknown) == sizeof(void*));

}  // namespace zalt::vst3::abi
