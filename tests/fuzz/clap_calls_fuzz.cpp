// A sequence of CLAP host calls decoded from the input, through the entry's
// factory and the plug-in record only: activation with any rates and frame
// counts, start/stop/reset in any order, processing in 32 and 64 bits with
// any channel counts, missing buffers and event lists of any types, sizes,
// times and values, flush, parameter queries and texts, state streams of any
// bytes and chunking, and the editor's create/size/destroy. Nothing may
// crash, and finite input never gives a non-finite output.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../clap/clap_host.h"
#include "clap/plugin_factory.h"
#include "editor/zalt_editor_layout.h"
#include "effect/zalt.h"
#include "fuzz_input.h"

using namespace zalt;
using namespace zalt::testing;

namespace {

// Caps the frame count that Process decodes. Two input bytes give 0 to 65535, and taking that
// modulo 4097 leaves 0 to 4096 frames, which is exactly what the buffers are sized for.
constexpr int kMaxFrames = 4096;

// Passed to ClapEntryInit in the fuzz entry, so the factory builds the effect with the platform
// editor maker.
std::unique_ptr<PluginBase> MakeEffect() { return CreateZaltEffect(MakePlatformEditor); }

// Bytes below 100 give the small ids 0 to 7 (byte 13 gives 5). Bytes 100 to 149 give the one fixed
// id that Process later reads back before checking output. Any other byte reads a full 32-bit id
// from the input, which is mostly unknown to the plug-in.
clap::abi::Id PickId(fuzz::FuzzInput& in) {
    const std::uint8_t pick = in.Byte();
    if (pick < 100) return pick % 8;
    if (pick < 150) return 0x62706173;
    return in.U32();
}

// Events of every kind the core space has, and of other spaces; the list's
// bytes always hold what each header's size claims.
void FillEvents(EventList& events, fuzz::FuzzInput& in, int frames) {
    // Each list gets 0 to 5 events.
    const int count = in.Byte() % 6;
    for (int k = 0; k < count; ++k) {
        const std::uint8_t kind = in.Byte();
        // Odd kinds take any 32-bit time, which may lie far beyond the block. Even kinds keep the
        // time within 0…frames; for example, frames 64 and U32 130 give 130 % 65 = 0.
        const auto time =
            static_cast<std::uint32_t>(kind & 1 ? in.U32() : in.U32() % static_cast<std::uint32_t>(frames + 1));
        // Kinds 0 to 159 become parameter values, 160 to 199 become transport events, and 200 to
        // 255 become bare headers.
        if (kind < 160) {
            clap::abi::EventParamValue e{};
            e.header = {sizeof e, time, 0, clap::abi::event_type::kParamValue, 0};
            e.paramId = PickId(in);
            e.noteId = -1;
            e.portIndex = e.channel = e.key = -1;
            // When bit 1 is set, the value is a raw double from the input, so it may be NaN or
            // infinite. Otherwise Normalised() * 40 - 20 gives -20…20 for in-range bytes; for
            // example, 0.5 gives 0.
            e.value = kind & 2 ? in.Double() : in.Normalised() * 40.0 - 20.0;
            events.Add(e);
        } else if (kind < 200) {
            clap::abi::EventTransport e{};
            e.header = {sizeof e, time, 0, clap::abi::event_type::kTransport, 0};
            e.flags = in.U32();
            e.tempo = in.Double();
            // The input value is shifted into the high bits of the 64-bit field, so positions can
            // be huge.
            e.songPosSeconds = static_cast<std::int64_t>(in.U32()) << 20;
            e.tsigNum = static_cast<std::uint16_t>(in.Byte());
            e.tsigDenom = static_cast<std::uint16_t>(in.Byte());
            events.Add(e);
        } else {
            // A header of any type and space claiming only its own 16 bytes.
            clap::abi::EventHeader h{sizeof h, time, static_cast<std::uint16_t>(in.Byte() % 2),
                                     static_cast<std::uint16_t>(in.Byte() % 14), in.U32()};
            events.Add(h);
        }
    }
}

template <typename Sample>
void Process(const clap::abi::Plugin* p, TestHost& host, fuzz::FuzzInput& in) {
    // Shape bits choose the faults in the call. 0x01 drops the first input channel, 0x02 drops the
    // last output channel, 0x04 nulls both sample arrays, 0x08 and 0x20 null the input and output
    // ports, 0x10 claims zero input ports, and 0x40 drops the event list.
    const std::uint8_t shape = in.Byte();
    const int frames = (static_cast<int>(in.Byte()) | (static_cast<int>(in.Byte()) << 8)) % (kMaxFrames + 1);
    const int inChannels = in.Byte() % 4, outChannels = in.Byte() % 4;
    PortBuffers<Sample> input(inChannels, frames), output(outChannels, frames);
    // Becomes false once any input sample is non-finite or at least 1e30 in size. Output is only
    // required to be finite while this flag holds.
    bool finite = true;
    const std::uint8_t signal = in.Byte();
    for (auto& channel : input.data)
        for (int i = 0; i < frames; ++i) {
            // A signal byte below 128 gives a sine scaled by signal / 127, so 127 gives amplitude
            // 1. Otherwise every sample is a raw double from the input.
            const double v = signal < 128 ? std::sin(0.01 * i) * (signal / 127.0) : in.Double();
            // Checking after the cast matters: a double that is finite but beyond float's range
            // becomes infinity as a float, which clears the flag.
            finite = finite && std::isfinite(static_cast<Sample>(v)) && std::fabs(v) < 1e30;
            channel[static_cast<std::size_t>(i)] = static_cast<Sample>(v);
        }
    if (shape & 0x01 && inChannels) input.pointers[0] = nullptr;
    if (shape & 0x02 && outChannels) output.pointers[static_cast<std::size_t>(outChannels) - 1] = nullptr;
    if (shape & 0x04) input.buffer.data32 = nullptr, input.buffer.data64 = nullptr;
    EventList events;
    FillEvents(events, in, frames);
    OutputList sent;
    clap::abi::Process call{};
    // -1 is CLAP's value for an unavailable steady time.
    call.steadyTime = -1;
    call.framesCount = static_cast<std::uint32_t>(frames);
    call.audioInputs = shape & 0x08 ? nullptr : &input.buffer;
    call.audioInputsCount = shape & 0x10 ? 0 : 1;
    call.audioOutputs = shape & 0x20 ? nullptr : &output.buffer;
    // The output count stays at 1 even when bit 0x20 nulls the port pointer.
    call.audioOutputsCount = 1;
    call.inEvents = shape & 0x40 ? nullptr : &events.list;
    call.outEvents = &sent.list;
    // The host record's audioThread flag is held true only for the length of this audio-thread
    // call.
    host.audioThread = true;
    const clap::abi::ProcessStatus status = p->process(p, &call);
    host.audioThread = false;
    // Output is not checked when the plug-in reports an error or when the input was not all
    // finite.
    if (status == clap::abi::process_status::kError || !finite) return;
    double bypass = 0.0;
    const auto* params = static_cast<const clap::abi::PluginParams*>(p->getExtension(p, clap::abi::ext::kParams));
    // Output is not checked while the fixed id from PickId reads back nonzero.
    if (params->getValue(p, 0x62706173, &bypass) && bypass != 0.0) return;
    // Only channels whose pointer is still set are checked, so the channel dropped by shape bit
    // 0x02 is skipped.
    for (std::size_t c = 0; c < output.data.size(); ++c)
        if (output.pointers[c])
            for (int i = 0; i < frames; ++i) fuzz::Require(std::isfinite(output.data[c][static_cast<std::size_t>(i)]));
}

void Params(const clap::abi::Plugin* p, fuzz::FuzzInput& in) {
    const auto* params = static_cast<const clap::abi::PluginParams*>(p->getExtension(p, clap::abi::ext::kParams));
    clap::abi::ParamInfo info{};
    // The index runs 0 to 11 and may pass the last parameter. Whenever info is returned, its
    // default must lie within min…max.
    if (params->getInfo(p, in.Byte() % 12, &info))
        fuzz::Require(info.minValue <= info.defaultValue && info.defaultValue <= info.maxValue);
    const clap::abi::Id id = PickId(in);
    double v = 0.0;
    // The value read for any picked id is required to be finite only when index 0 also gives info.
    if (params->getValue(p, id, &v) && params->getInfo(p, 0, &info)) fuzz::Require(std::isfinite(v));
    char text[40];
    // The capacity is 1 to 40, so it never exceeds the array. A true result must leave a
    // terminated string shorter than that capacity.
    const std::uint32_t capacity = 1 + in.Byte() % sizeof text;
    if (params->valueToText(p, id, in.Double(), text, capacity)) fuzz::Require(std::strlen(text) < capacity);
    std::string typed;
    // The typed text has 0 to 11 characters, each in 1…127. No character is ever NUL, so c_str
    // ends exactly where the string does.
    for (int n = in.Byte() % 12; n > 0; --n) typed.push_back(static_cast<char>(in.Byte() % 127 + 1));
    if (params->textToValue(p, id, typed.c_str(), &v)) fuzz::Require(std::isfinite(v));
}

void State(const clap::abi::Plugin* p, fuzz::FuzzInput& in) {
    const auto* state = static_cast<const clap::abi::PluginState*>(p->getExtension(p, clap::abi::ext::kState));
    MemoryStreams s;
    // Each stream call moves at most 1 to 80 bytes.
    s.chunk = 1 + in.Byte() % 80;
    // An odd byte saves into a stream that fails after an input-chosen amount. An even byte loads
    // input bytes instead.
    if (in.Byte() & 1) {
        s.failAfter = in.Byte();
        state->save(p, &s.out);
        return;
    }
    std::size_t count = 0;
    const std::uint8_t* rest = in.Rest(count);
    // Rest consumes all remaining input, so a load ends the step loop. Only the first 80 of those
    // bytes are loaded.
    const std::size_t take = count < 80 ? count : 80;
    s.bytes.assign(rest, rest + take);
    state->load(p, &s.in);
}

// Bits of op combine freely: 1 creates, 8 gets the size, 16 sets any size, and 32 destroys. So
// destroy or getSize without create, and setSize after destroy, all occur.
void Gui(const clap::abi::Plugin* p, fuzz::FuzzInput& in) {
    const auto* gui = static_cast<const clap::abi::PluginGui*>(p->getExtension(p, clap::abi::ext::kGui));
    const std::uint8_t op = in.Byte();
    std::uint32_t w = 0, h = 0;
    // Bit 2 picks the window API, and bit 4 becomes CLAP's is_floating argument.
    if (op & 1) gui->create(p, op & 2 ? "x11" : "win32", op & 4);
    if (op & 8) gui->getSize(p, &w, &h);
    if (op & 16) gui->setSize(p, in.U32(), in.U32());
    if (op & 32) gui->destroy(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    // If the entry cannot be initialised, the input tests nothing.
    if (!clap::ClapEntryInit("fuzz", &MakeEffect)) return 0;
    const auto* factory =
        static_cast<const clap::abi::PluginFactory*>(clap::ClapEntryFactory(clap::abi::kPluginFactoryId));
    TestHost host;
    // The input's length picks the plug-in, so the bytes keep their meaning for either.
    const clap::abi::Plugin* p = factory->createPlugin(
        factory, &host.record, clap::ClapDescriptor(static_cast<std::uint32_t>(size % clap::kClapPluginCount))->id);
    fuzz::Require(p != nullptr);
    bool active = false;
    // At most 64 steps are taken, and the loop stops early once the input is used up.
    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        switch (in.Byte() % 12) {
            case 0: {
                const std::uint8_t pick = in.Byte();
                // An even pick gives a rate of 8000 + pick * 1500, so pick 2 gives 11000. An odd
                // pick gives any double, including zero, negative or NaN.
                const double rate = pick & 1 ? in.Double() : 8000.0 + pick * 1500.0;
                // minFrames (0 to 255) may exceed maxFrames. Bit 1 of pick allows any maxFrames,
                // including 0; otherwise it is 1 to 2048.
                const std::uint32_t minFrames = in.Byte(), maxFrames = pick & 2 ? in.U32() : 1u + in.U32() % 2048u;
                // Once an activation succeeds, a later failed activation leaves the flag true.
                // Only deactivate clears it, so the final deactivate still runs.
                active = p->activate(p, rate, minFrames, maxFrames) || active;
                break;
            }
            case 1:
                p->deactivate(p);
                active = false;
                break;
            case 2:
                host.audioThread = true;
                p->startProcessing(p);
                host.audioThread = false;
                break;
            case 3:
                host.audioThread = true;
                p->stopProcessing(p);
                host.audioThread = false;
                break;
            case 4:
                host.audioThread = true;
                p->reset(p);
                host.audioThread = false;
                break;
            case 5:
                Process<float>(p, host, in);
                break;
            case 6:
                Process<double>(p, host, in);
                break;
            case 7: {
                EventList events;
                FillEvents(events, in, 64);
                OutputList sent;
                // Flush may come with or without activation. The audio-thread flag follows whether
                // the plug-in is active.
                host.audioThread = active;
                static_cast<const clap::abi::PluginParams*>(p->getExtension(p, clap::abi::ext::kParams))
                    ->flush(p, &events.list, &sent.list);
                host.audioThread = false;
                break;
            }
            case 8:
                Params(p, in);
                break;
            case 9:
                State(p, in);
                break;
            case 10:
                Gui(p, in);
                break;
            // Remainder 11 calls init again, at any point in the sequence and as often as the
            // input picks.
            default:
                p->init(p);
                break;
        }
    }
    // The plug-in is deactivated before destroy only while it is known to be active.
    // ClapEntryDeinit comes after destroy.
    if (active) p->deactivate(p);
    p->destroy(p);
    clap::ClapEntryDeinit();
    return 0;
}
