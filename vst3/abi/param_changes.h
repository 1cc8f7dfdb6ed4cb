// Parameter changes delivered with (and returned from) IAudioProcessor::process.
#pragma once

#include "vst3/abi/funknown.h"

namespace zalt::vst3::abi {

class IParamValueQueue;

class IParameterChanges : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

    virtual int32 getParameterCount() = 0;
    // Not add-ref'd for the caller.
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID* id, int32* index) = 0;
};

// The changes of one parameter within a block, ordered by sample offset.
class IParamValueQueue : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32* sampleOffset, ParamValue* value) = 0;
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32* index) = 0;
};

}  // namespace zalt::vst3::abi
