// Editor views and the host frame that embeds them.
// Sizes are physical pixels on Windows and Linux.
#pragma once

#include "vst3/abi/funknown.h"
#include "vst3/abi/records.h"

namespace zalt::vst3::abi {

class IPlugFrame;

class IPlugView : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

    virtual tresult isPlatformTypeSupported(FIDString type) = 0;  // kResultTrue if supported
    // `parent` is an HWND, or an X11 Window id cast to a pointer.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;  // key_modifiers
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    // Called with the frame before attached, and with null before removed.
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;  // in/out
};

// Host side. The view asks for a new size here; the host answers with
// IPlugView::onSize from within the call when the size changes. On Linux the
// frame also answers a query for IRunLoop.
class IPlugFrame : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

class IPlugViewContentScaleSupport : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

    virtual tresult setContentScaleFactor(float factor) = 0;
};

class IParameterFinder : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x0F618302, 0x215D4587, 0xA512073C, 0x77B9D383);

    virtual tresult findParameter(int32 xPos, int32 yPos, ParamID* resultTag) = 0;
};

static_assert(sizeof(IPlugView) == sizeof(void*));

}  // namespace zalt::vst3::abi
