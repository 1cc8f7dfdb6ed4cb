// Arbitrary bytes through both state entries, with streams that deliver short
// reads or fail part-way. Whatever arrives, every parameter stays finite and
// inside its range, and a state written afterwards is whole (values, flag, block).
#include <memory>

#include "../vst3/host_fakes.h"
#include "fuzz_input.h"
#include "reused_plugin.h"
#include "vst3/vst3_plugin.h"

using namespace zalt;
using namespace zalt::testing;

namespace {

// Hands out at most `chunk` bytes per read.
class TrickleStream : public MemoryStream {
public:
    using MemoryStream::MemoryStream;
    tresult read(void* buffer, int32 n, int32* got) override {
        return MemoryStream::read(buffer, chunk > 0 && n > chunk ? chunk : n, got);
    }
    int32 chunk = 0;
};

void Check(vst3::Vst3Plugin& z) {
    for (int i = 0; i < z.Effect().ParamCount(); ++i) {
        const PlugParam& p = *z.Effect().ParamAt(i);
        fuzz::Require(p.Value() >= p.min && p.Value() <= p.max);
        const double n = z.getParamNormalized(static_cast<ParamID>(i));
        fuzz::Require(n >= 0.0 && n <= 1.0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.Byte();
    std::size_t restSize = 0;
    const std::uint8_t* rest = in.Rest(restSize);
    std::vector<std::uint8_t> bytes(rest, rest + restSize);

    vst3::Vst3Plugin* z = &fuzz::ReusedPlugin::ForNextInput();
    for (int entry = 0; entry < 3; ++entry) {
        TrickleStream stream(bytes);
        stream.chunk = mode & 0x7;
        stream.readsAllowed = (mode >> 3) & 0x7 ? (mode >> 3) & 0x7 : 1 << 30;
        if (entry == 0) static_cast<IComponent*>(z)->setState(&stream);
        if (entry == 1) static_cast<IEditController*>(z)->setState(&stream);
        if (entry == 2) static_cast<IEditController*>(z)->setComponentState(&stream);
        Check(*z);
    }
    MemoryStream out;
    fuzz::Require(static_cast<IComponent*>(z)->getState(&out) == kResultOk);
    fuzz::Require(out.bytes.size() == 64 + 4 + 12 + 3 * 12 + 4);
    return 0;
}
