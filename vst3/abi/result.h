// Result codes (tresult).
//
// Linux uses small integers; Windows uses HRESULT values. The set is picked by
// kAbiForm (platform.h). ResultCode() exposes both sets so either can be
// checked on any build machine.
#pragma once

#include "vst3/abi/platform.h"
#include "vst3/abi/types.h"

namespace zalt::vst3::abi {

enum class Result {
    kOk,
    kTrue,  // same value as kOk in both forms
    kFalse,
    kNoInterface,
    kInvalidArgument,
    kNotImplemented,
    kInternalError,
    kNotInitialized,
    kOutOfMemory,
};

// An HRESULT written as the unsigned hex number it is usually quoted as.
constexpr tresult HresultCode(uint32 bits) {
    // Two's-complement reinterpretation done arithmetically, so it is exact and
    // constant-evaluable without relying on implementation-defined narrowing.
    return bits <= 0x7FFFFFFFu ? static_cast<tresult>(bits)
                               : static_cast<tresult>(static_cast<int64>(bits) - (int64{1} << 32));
}

constexpr tresult ResultCode(Result r, AbiForm form) {
    const bool com = form == AbiForm::kCom;
    switch (r) {
        case Result::kOk:
        case Result::kTrue:
            return 0;
        case Result::kFalse:
            return 1;
        case Result::kNoInterface:
            return com ? HresultCode(0x80004002u) : -1;
        case Result::kInvalidArgument:
            return com ? HresultCode(0x80070057u) : 2;
        case Result::kNotImplemented:
            return com ? HresultCode(0x80004001u) : 3;
        case Result::kInternalError:
            return com ? HresultCode(0x80004005u) : 4;
        case Result::kNotInitialized:
            return com ? HresultCode(0x8000FFFFu) : 5;
        case Result::kOutOfMemory:
            return com ? HresultCode(0x8007000Eu) : 6;
    }
    return com ? HresultCode(0x80004005u) : 4;  // unreachable; internal error
}

// The codes of the platform being built for.
inline constexpr tresult kResultOk = ResultCode(Result::kOk, kAbiForm);
inline constexpr tresult kResultTrue = ResultCode(Result::kTrue, kAbiForm);
inline constexpr tresult kResultFalse = ResultCode(Result::kFalse, kAbiForm);
inline constexpr tresult kNoInterface = ResultCode(Result::kNoInterface, kAbiForm);
inline constexpr tresult kInvalidArgument = ResultCode(Result::kInvalidArgument, kAbiForm);
inline constexpr tresult kNotImplemented = ResultCode(Result::kNotImplemented, kAbiForm);
inline constexpr tresult kInternalError = ResultCode(Result::kInternalError, kAbiForm);
inline constexpr tresult kNotInitialized = ResultCode(Result::kNotInitialized, kAbiForm);
inline constexpr tresult kOutOfMemory = ResultCode(Result::kOutOfMemory, kAbiForm);

}  // namespace zalt::vst3::abi
