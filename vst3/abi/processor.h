// Audio processing interfaces, implemented on the processor object.
#pragma once

#include "vst3/abi/funknown.h"
#include "vst3/abi/records.h"

namespace zalt::vst3::abi {

class IAudioProcessor : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

    // kResultFalse = arrangement not accepted.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;  // kResultTrue / kResultFalse
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup* setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData* data) = 0;
    virtual uint32 getTailSamples() = 0;  // tail::kNoTail, tail::kInfiniteTail or a count
};

// Which ProcessContext fields the processor needs (context_requirements bits).
// Asked once after initialize and before setActive.
class IProcessContextRequirements : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

    virtual uint32 getProcessContextRequirements() = 0;
};

class IAudioPresentationLatency : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6);

    virtual tresult setAudioPresentationLatencySamples(BusDirection dir, int32 busIndex, uint32 latencyInSamples) = 0;
};

static_assert(sizeof(IAudioProcessor) == sizeof(void*));

}  // namespace zalt::vst3::abi
