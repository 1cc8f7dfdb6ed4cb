// The host's UI run loop on Linux: file-descriptor watches and timers.
// Callbacks arrive on the host's UI thread. Every registration must be undone
// before the registering object goes away (the host holds references).
#pragma once

#include "vst3/abi/funknown.h"

namespace zalt::vst3::abi {

// Plug-in side: called when `fd` is readable.
class IEventHandler : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

    virtual void onFDIsSet(FileDescriptor fd) = 0;
};

// Plug-in side: called every registered interval until unregistered.
class ITimerHandler : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

    virtual void onTimer() = 0;
};

// Host side. A host without a display may answer kNotImplemented to all four.
class IRunLoop : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

}  // namespace zalt::vst3::abi
