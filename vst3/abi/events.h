// Event lists passed with IAudioProcessor::process. The Event record itself
// is only declared (see records.h): this effect has no event buses.
#pragma once

#include "vst3/abi/funknown.h"
#include "vst3/abi/records.h"

namespace zalt::vst3::abi {

class IEventList : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event* e) = 0;
    virtual tresult addEvent(Event* e) = 0;
};

}  // namespace zalt::vst3::abi
