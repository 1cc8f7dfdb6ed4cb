// A sequence of host calls decoded from the input: set-ups with any sizes and
// rates, bus arrangements and activation, processing in 32 and 64 bits with
// any sample counts, missing or null buffers and parameter queues with any
// ids, offsets and values. Nothing may crash, and finite input never gives a
// non-finite output.
#include <cmath>
#include <memory>
#include <vector>

#include "../vst3/host_fakes.h"
#include "fuzz_input.h"
#include "reused_plugin.h"
#include "vst3/vst3_plugin.h"

using namespace zalt;
using namespace zalt::testing;

namespace {

// Bounds the buffer capacity. The announced frame count is also clamped to it, but only from
// above.
constexpr int kMaxFrames = 4096;

// Bytes below 80 give ids 0 to 7, bytes 80 to 119 give the host bypass id, and bytes 120 to 149
// give the preset id. Any other byte reads a full 32-bit id.
ParamID PickId(fuzz::FuzzInput& in) {
    const std::uint8_t pick = in.Byte();
    if (pick < 80) return pick % 8;
    if (pick < 120) return vst3::Vst3Plugin::kHostBypassId;
    if (pick < 150) return vst3::Vst3Plugin::kPresetId;
    return in.U32();
}

template <typename Sample>
void Process(vst3::Vst3Plugin& z, fuzz::FuzzInput& in) {
    const std::uint8_t shape = in.Byte();
    int frames = static_cast<int>(in.Byte()) | (static_cast<int>(in.Byte()) << 8);
    // Bit 0x80 makes the count negative. The capacity clamps to 0…4096, so -300 gives empty
    // buffers while process is still told -300.
    if (shape & 0x80) frames = -frames;
    const int capacity = std::min(std::max(frames, 0), kMaxFrames);
    // A count above 4096 is clamped so that it matches the buffers, for example 5000 becomes 4096.
    if (frames > kMaxFrames) frames = kMaxFrames;  // a host's buffers hold what it announces
    const int inChannels = in.Byte() % 4, outChannels = in.Byte() % 4;
    BusBuffers<Sample> input(inChannels, capacity), output(outChannels, capacity);
    bool finite = true;
    const std::uint8_t signal = in.Byte();
    for (auto& channel : input.data)
        for (int i = 0; i < capacity; ++i) {
            double v = signal < 128 ? std::sin(0.01 * i) * (signal / 127.0) : in.Double();
            finite = finite && std::isfinite(static_cast<Sample>(v)) && std::fabs(v) < 1e30;
            channel[static_cast<std::size_t>(i)] = static_cast<Sample>(v);
        }
    if (shape & 0x01 && inChannels) input.pointers[0] = nullptr;
    if (shape & 0x02 && outChannels) output.pointers[static_cast<std::size_t>(outChannels) - 1] = nullptr;
    ParamChanges changes;
    // 0 to 4 queues, each with 0 to 3 points. The offset is I32 % 8192, which keeps its sign, so
    // -10000 gives -1808 and many points fall outside the block.
    const int queues = in.Byte() % 5;
    for (int q = 0; q < queues; ++q) {
        std::vector<std::pair<int32, double>> points;
        const int count = in.Byte() % 4;
        for (int p = 0; p < count; ++p) points.emplace_back(in.I32() % (kMaxFrames * 2), in.Normalised());
        changes.Add(PickId(in), points);
    }
    // Bit 0x04 passes no parameter changes at all.
    ProcessData d = MakeProcessData(&input, &output, frames, (shape & 0x04) ? nullptr : &changes);
    // More buses than the plug-in declared: a second pair sharing the buffers.
    AudioBusBuffers twoIn[2] = {input.bus, input.bus}, twoOut[2] = {output.bus, output.bus};
    if (shape & 0x08) {
        d.numInputs = d.numOutputs = 2;
        d.inputs = twoIn;
        d.outputs = twoOut;
    }
    if (shape & 0x10) d.numInputs = 0;
    if (shape & 0x20) d.inputs = nullptr;
    if (shape & 0x40) d.outputs = nullptr;
    z.process(&d);
    // Output is not checked when the input was not all finite or when the effect's host bypass
    // flag is set.
    if (!finite || z.Effect().hostBypass.load()) return;
    for (std::size_t c = 0; c < output.data.size(); ++c)
        if (output.pointers[c])
            for (int i = 0; i < capacity; ++i)
                fuzz::Require(std::isfinite(output.data[c][static_cast<std::size_t>(i)]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    // The shared plug-in has been reset, so only this input decides what happens.
    vst3::Vst3Plugin* z = &fuzz::ReusedPlugin::ForNextInput();
    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        switch (in.Byte() % 9) {
            case 0: {
                ProcessSetup s{};
                // Mode and symbolic sample size each take 0 to 2; a size of 2 is neither 32 nor 64
                // bits. maxSamplesPerBlock may be any int, including negative.
                s.processMode = in.Byte() % 3;
                s.symbolicSampleSize = in.Byte() % 3;
                s.maxSamplesPerBlock = in.I32();
                s.sampleRate = (in.Byte() & 1) ? in.Double() : 8000.0 + in.Byte() * 1500.0;
                z->setupProcessing(&s);
                break;
            }
            case 1: {
                // The first input arrangement is any 64-bit value from the input. Bus counts of 0
                // to 2 let the plug-in read one or both entries, or, when a null pointer is
                // passed, none.
                SpeakerArrangement ins[2] = {in.U32() | (static_cast<std::uint64_t>(in.U32()) << 32), 3};
                SpeakerArrangement outs[2] = {(in.Byte() & 1) ? 0x80000ull : 0x3ull, 3};
                z->setBusArrangements((in.Byte() & 1) ? ins : nullptr, in.Byte() % 3, outs, in.Byte() % 3);
                break;
            }
            case 2:
                // Media type and direction are 0 to 2, and the index is -1 to 1 because the byte
                // is promoted to int before the subtraction.
                z->activateBus(in.Byte() % 3, in.Byte() % 3, in.Byte() % 3 - 1, in.Byte() & 1);
                break;
            case 3:
                z->setActive(in.Byte() & 1);
                break;
            case 4:
                Process<float>(*z, in);
                break;
            case 5:
                Process<double>(*z, in);
                break;
            case 6: {
                const ParamID id = PickId(in);
                z->setParamNormalized(id, in.Normalised());
                const double n = z->getParamNormalized(id);
                // Whatever normalised value was set, the one read back must not lie below 0 or
                // above 1.
                fuzz::Require(!(n < 0.0) && !(n > 1.0));
                break;
            }
            case 7: {
                // The saved state is rewound and loaded straight back into the same plug-in.
                MemoryStream stream;
                static_cast<IComponent*>(z)->getState(&stream);
                stream.pos = 0;
                static_cast<IComponent*>(z)->setState(&stream);
                break;
            }
            // Remainder 8 starts or stops processing.
            default:
                z->setProcessing(in.Byte() & 1);
                break;
        }
    }
    return 0;
}
