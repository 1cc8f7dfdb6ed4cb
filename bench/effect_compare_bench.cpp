// Side by side, alternating within one run: the effect's block path, the
// frame-by-frame form it must match, and (when built with lilv) a peer
// saturation plug-in. 48 kHz, blocks of 512, medians of ns per frame.
//
//   effect_compare_bench [rounds] [blocks per round] [name filter]
//
// With a filter only the contenders whose name contains it run (handy under
// callgrind: the difference of two runs with different block counts gives
// instructions per frame).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clap/abi/extensions.h"
#include "clap/plugin_factory.h"
#include "dsp/block/isa.h"
#include "editor/zalt_editor_layout.h"
#include "effect/zalt.h"
#include "effect_fixture.h"
#ifdef ZALT_HAVE_LILV
#include "lv2_peer.h"
#endif

namespace {

// Sample rate and block size used by every contender; the Signal buffers are sized by kBlock.
constexpr double kRate = 48000;
constexpr int kBlock = 512;

// One entry in the timing table. The name is used both by the filter and by the ratio lookups, so
// it must match the strings those lookups build.
struct Contender {
    std::string name;
    int channels;
    // Closures hold raw pointers to effects owned by the keep vectors in main.
    std::function<void()> block;  // processes one block of kBlock frames
    // One value per round, so with rounds ≥ 1 the vector is never empty when Median reads it.
    std::vector<double> nsPerFrame;
};

// Buffers shared by every contender. All of them read the same input and overwrite the same
// outputs, so the order in which they run does not change what they are fed.
struct Signal {
    std::vector<double> left, right, outLeft, outRight;
    std::vector<float> leftF, rightF, outLeftF, outRightF;
    Signal()
        : left(kBlock),
          right(kBlock),
          outLeft(kBlock),
          outRight(kBlock),
          leftF(kBlock),
          rightF(kBlock),
          outLeftF(kBlock),
          outRightF(kBlock) {
        for (int i = 0; i < kBlock; ++i) {
            left[i] = 0.3 * std::sin(0.05 * i);
            right[i] = 0.3 * std::sin(0.07 * i);
            // The float inputs are narrowed copies of the double sines, so the 32-bit paths see
            // the same signal rounded to float.
            leftF[i] = static_cast<float>(left[i]);
            rightF[i] = static_cast<float>(right[i]);
        }
    }
};

// A hosted effect at kRate and kBlock with Drive set directly, before any warm-up.
template <class Effect>
std::unique_ptr<Effect> Hosted(bool stereo, double drive) {
    auto z = zalt::testing::MakeHosted<Effect>(kRate, kBlock, stereo);
    z->ParamAt(zalt::kDrive)->SetValue(drive);
    return z;
}

// The effect as a CLAP host runs it: the plug-in record from the factory,
// activated for blocks of kBlock, one process call per block with stereo
// buffers of either sample size and an input event list.
namespace clap = zalt::clap;

// The factory ClapEntryInit is given, so that the CLAP entry creates this effect.
std::unique_ptr<zalt::PluginBase> MakeClapEffect() { return zalt::CreateZaltEffect(zalt::MakePlatformEditor); }

// The bench host offers no extensions and ignores every request.
const void* ZALT_CLAP_ABI NoExtension(const clap::abi::Host*, const char*) { return nullptr; }
void ZALT_CLAP_ABI NoRequest(const clap::abi::Host*) {}
const clap::abi::Host kBenchHost = {clap::abi::kVersion, nullptr,    "bench",    "",        "", "1",
                                    &NoExtension,        &NoRequest, &NoRequest, &NoRequest};

// Runs the effect through its CLAP entry. The constructor goes init, activate, startProcessing;
// the destructor undoes these in reverse order.
class ClapHosted {
public:
    ClapHosted(Signal& s, bool single, double drive) {
        const auto* f =
            static_cast<const clap::abi::PluginFactory*>(zalt::clap::ClapEntryFactory(clap::abi::kPluginFactoryId));
        // Creates the plug-in named by descriptor 0.
        plugin_ = f->createPlugin(f, &kBenchHost, zalt::clap::ClapDescriptor(0)->id);
        plugin_->init(plugin_);
        // Activated for 1 to kBlock frames per process call.
        plugin_->activate(plugin_, kRate, 1, kBlock);
        plugin_->startProcessing(plugin_);
        ins32_[0] = s.leftF.data(), ins32_[1] = s.rightF.data();
        outs32_[0] = s.outLeftF.data(), outs32_[1] = s.outRightF.data();
        ins64_[0] = s.left.data(), ins64_[1] = s.right.data();
        outs64_[0] = s.outLeft.data(), outs64_[1] = s.outRight.data();
        in_.channelCount = out_.channelCount = 2;
        // Only one of data32 and data64 is set; the other stays null from the value-initialised
        // buffer, and that picks the sample size.
        if (single) {
            in_.data32 = ins32_, out_.data32 = outs32_;
        } else {
            in_.data64 = ins64_, out_.data64 = outs64_;
        }
        // A parameter-value event at time 0 carrying Drive. Note, port, channel and key are all
        // -1.
        drive_.header = {sizeof drive_, 0, clap::abi::kCoreEventSpaceId, clap::abi::event_type::kParamValue, 0};
        drive_.paramId = zalt::kDrive;
        drive_.noteId = -1;
        drive_.portIndex = drive_.channel = drive_.key = -1;
        drive_.value = drive;
        events_.ctx = this;
        // The event list holds one event while pending_ is true and none afterwards.
        events_.size = [](const clap::abi::InputEvents* l) -> std::uint32_t {
            return static_cast<ClapHosted*>(l->ctx)->pending_ ? 1 : 0;
        };
        // The index is ignored because the list never holds more than one event.
        events_.get = [](const clap::abi::InputEvents* l, std::uint32_t) -> const clap::abi::EventHeader* {
            return &static_cast<ClapHosted*>(l->ctx)->drive_.header;
        };
        // Every output event is accepted and discarded.
        sent_.tryPush = [](const clap::abi::OutputEvents*, const clap::abi::EventHeader*) { return true; };
        // steadyTime is -1 in every call.
        process_.steadyTime = -1;
        process_.framesCount = kBlock;
        process_.audioInputs = &in_;
        process_.audioOutputs = &out_;
        process_.audioInputsCount = process_.audioOutputsCount = 1;
        process_.inEvents = &events_;
        process_.outEvents = &sent_;
    }
    ~ClapHosted() {
        plugin_->stopProcessing(plugin_);
        plugin_->deactivate(plugin_);
        plugin_->destroy(plugin_);
    }
    void Block() {
        plugin_->process(plugin_, &process_);
        pending_ = false;  // the drive arrives with the first block only
    }

private:
    const clap::abi::Plugin* plugin_ = nullptr;
    bool pending_ = true;
    float* ins32_[2];
    float* outs32_[2];
    double* ins64_[2];
    double* outs64_[2];
    clap::abi::AudioBuffer in_{}, out_{};
    clap::abi::EventParamValue drive_{};
    clap::abi::InputEvents events_{};
    clap::abi::OutputEvents sent_{};
    clap::abi::Process process_{};
};

// Same effect, switched to its frame-by-frame form.
std::unique_ptr<zalt::Zalt> FrameByFrame(std::unique_ptr<zalt::Zalt> z) {
    z->form = zalt::Zalt::Form::kFrameByFrame;
    return z;
}

// Takes a copy so the caller's order is kept. For an even count it averages the middle two: {3, 1,
// 4, 2} sorts to 1, 2, 3, 4 and gives 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(ZALT_HAVE_LILV) && defined(ZALT_LV2_DIR)
    // The build tree's bundle first, so an installed copy cannot stand in for it.
    const char* path = std::getenv("LV2_PATH");
    // The build directory is prepended to LV2_PATH. When LV2_PATH is unset a default list is used
    // instead, and a missing HOME leaves its entry as a bare "/.lv2".
    const std::string lv2Path =
        std::string(ZALT_LV2_DIR) + ":" +
        (path ? path
              : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.lv2:/usr/local/lib/lv2:/usr/lib/lv2");
    setenv("LV2_PATH", lv2Path.c_str(), 1);
#endif
    // Defaults are 21 rounds of 40 blocks. A non-numeric argument gives 0 through atoi and is
    // rejected below.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
    const int blocksPerRound = argc > 2 ? std::atoi(argv[2]) : 40;
    if (rounds < 1 || blocksPerRound < 1) {
        std::fprintf(stderr, "usage: effect_compare_bench [rounds >= 1] [blocks per round >= 1] [name filter]\n");
        return 2;
    }
    const std::string filter = argc > 3 ? argv[3] : "";
    Signal s;
    // Must run before any ClapHosted is built; it is undone after clapKeep is cleared at the end.
    zalt::clap::ClapEntryInit("bench", &MakeClapEffect);
    std::vector<std::unique_ptr<ClapHosted>> clapKeep;
    // Owners of the effects whose raw pointers the closures hold; they live until main returns.
    std::vector<std::unique_ptr<zalt::Zalt>> keep;
    std::vector<Contender> contenders;

    // Our effect through the 64-bit entry, as a host working in doubles calls it.
    auto add = [&](const std::string& name, std::unique_ptr<zalt::Zalt> z, bool stereo) {
        zalt::Zalt* p = z.get();
        keep.push_back(std::move(z));
        contenders.push_back({name,
                              stereo ? 2 : 1,
                              [p, &s] {
                                  double* ins[2] = {s.left.data(), s.right.data()};
                                  double* outs[2] = {s.outLeft.data(), s.outRight.data()};
                                  p->ProcessBlock(ins, outs, kBlock);
                              },
                              {}});
    };
    // The whole 32-bit host path: widen into the scratch buffers, process,
    // narrow into the host's buffers (PluginBase::LoadInputsFromSingle/RunEffect).
    auto addSingle = [&](const std::string& name, std::unique_ptr<zalt::Zalt> z) {
        zalt::Zalt* p = z.get();
        keep.push_back(std::move(z));
        contenders.push_back({name,
                              2,
                              [p, &s] {
                                  float* from[2] = {s.leftF.data(), s.rightF.data()};
                                  p->LoadInputsFromSingle(0, 2, from, kBlock);
                                  float* to[2] = {s.outLeftF.data(), s.outRightF.data()};
                                  for (int j = 0; j < 2; ++j) {
                                      zalt::OutputChannel& c = p->Outputs()[static_cast<std::size_t>(j)];
                                      *c.slot = c.scratch.data();
                                      c.singleDestination = to[j];
                                  }
                                  p->RunEffect(kBlock);
                              },
                              {}});
    };
    // The 64-bit host path the same way: host buffers published in the
    // pointer tables, then RunEffect (nothing to narrow).
    auto addDouble = [&](const std::string& name, std::unique_ptr<zalt::Zalt> z) {
        zalt::Zalt* p = z.get();
        keep.push_back(std::move(z));
        contenders.push_back({name,
                              2,
                              [p, &s] {
                                  double* from[2] = {s.left.data(), s.right.data()};
                                  double* to[2] = {s.outLeft.data(), s.outRight.data()};
                                  for (int j = 0; j < 2; ++j) {
                                      *p->Inputs()[static_cast<std::size_t>(j)].slot = from[j];
                                      zalt::OutputChannel& c = p->Outputs()[static_cast<std::size_t>(j)];
                                      *c.slot = to[j];
                                      c.singleDestination = nullptr;
                                  }
                                  p->RunEffect(kBlock);
                              },
                              {}});
    };

    // The block path again with a narrower build of its loop forced than
    // the one this processor gets.
    namespace pl = zalt::block;
    // Only the baseline build is a candidate, and only when the active build is above it. On a
    // processor whose best build is the baseline, narrower stays empty and no build contenders are
    // added.
    const pl::Isa best = pl::ActiveIsa();
    std::vector<pl::Isa> narrower;
    for (pl::Isa isa : {pl::Isa::kBaseline})
        if (static_cast<int>(isa) < static_cast<int>(best)) narrower.push_back(isa);
    auto addBuild = [&](pl::Isa isa, const std::string& d, double drive, bool stereo) {
        const std::string name = std::string(pl::IsaName(isa)) + " build, " + (stereo ? "stereo, " : "mono,   ") + d;
        // Released and then handed to keep, so the closure's raw pointer stays valid.
        zalt::Zalt* p = Hosted<zalt::Zalt>(stereo, drive).release();
        keep.emplace_back(p);
        contenders.push_back({name,
                              stereo ? 2 : 1,
                              [p, &s, isa] {
                                  // The build choice is global. It is forced for this one block
                                  // and restored afterwards, so every other contender runs with
                                  // the best build.
                                  pl::ForceIsa(isa);
                                  double* ins[2] = {s.left.data(), s.right.data()};
                                  double* outs[2] = {s.outLeft.data(), s.outRight.data()};
                                  p->ProcessBlock(ins, outs, kBlock);
                                  pl::ChooseBestIsa();
                              },
                              {}});
    };
    std::printf("block loop build: %s\n", pl::IsaName(best));

    // Each drive adds its contenders in a fixed order; the rounds below run them in that order.
    for (double drive : {0.0, 10.0}) {
        const std::string d = drive == 0.0 ? "defaults" : "Drive 10";
        add("zalt block path, stereo, " + d, Hosted<zalt::Zalt>(true, drive), true);
        for (pl::Isa isa : narrower) {
            addBuild(isa, d, drive, true);
            addBuild(isa, d, drive, false);
        }
        add("zalt frame form, stereo, " + d, FrameByFrame(Hosted<zalt::Zalt>(true, drive)), true);
        add("zalt block path, mono,   " + d, Hosted<zalt::Zalt>(false, drive), false);
        add("zalt frame form, mono,   " + d, FrameByFrame(Hosted<zalt::Zalt>(false, drive)), false);
        addDouble("zalt 64-bit host path, " + d, Hosted<zalt::Zalt>(true, drive));
        addSingle("zalt 32-bit host path, " + d, Hosted<zalt::Zalt>(true, drive));
        // Two CLAP instances per drive, with 64-bit and 32-bit buffers.
        for (bool single : {false, true}) {
            clapKeep.push_back(std::make_unique<ClapHosted>(s, single, drive));
            ClapHosted* c = clapKeep.back().get();
            contenders.push_back(
                {std::string("zalt CLAP path, ") + (single ? "32-bit, " : "64-bit, ") + d, 2, [c] { c->Block(); }, {}});
        }
    }

#ifdef ZALT_HAVE_LILV
    const char* peerUri = "http://calf.sourceforge.net/plugins/Saturator";
    std::vector<std::unique_ptr<Lv2Peer>> peers;
    // Drive -1 stands for the peer's defaults; Set is only called when drive is positive. If Open
    // fails the loop stops, so a failure on the first pass skips the Drive 10 peer too.
    for (float drive : {-1.0f, 10.0f}) {
        auto peer = std::make_unique<Lv2Peer>();
        std::string message;
        if (!peer->Open(peerUri, kRate, kBlock, message)) {
            std::fprintf(stderr, "peer skipped: %s\n", message.c_str());
            break;
        }
        if (drive > 0 && !peer->Set("drive", drive)) std::fprintf(stderr, "peer has no drive control\n");
        Lv2Peer* p = peer.get();
        peers.push_back(std::move(peer));
        contenders.push_back(
            {std::string("peer (Calf Saturator, lilv), ") + (drive > 0 ? "drive 10" : "defaults"),
             2,
             [p, &s] { p->Run(s.leftF.data(), s.rightF.data(), s.outLeftF.data(), s.outRightF.data(), kBlock); },
             {}});
    }
#ifdef ZALT_LV2_DIR
    // Our own LV2 plug-in from the build tree, hosted the same way: ports
    // read at every run, widened and narrowed around the block path.
    for (float drive : {0.0f, 10.0f}) {
        auto plugin = std::make_unique<Lv2Peer>();
        std::string message;
        if (!plugin->Open("urn:mardlow:zalt:stereo", kRate, kBlock, message)) {
            std::fprintf(stderr, "LV2 path skipped: %s\n", message.c_str());
            break;
        }
        // Set's result is not checked here.
        plugin->Set("drive", drive);
        Lv2Peer* p = plugin.get();
        peers.push_back(std::move(plugin));
        contenders.push_back(
            {std::string("zalt LV2 path (lilv), ") + (drive > 0 ? "Drive 10" : "defaults"),
             2,
             [p, &s] { p->Run(s.leftF.data(), s.rightF.data(), s.outLeftF.data(), s.outRightF.data(), kBlock); },
             {}});
    }
#endif
#else
    std::fprintf(stderr, "peer not built (lilv was not found at configure time)\n");
#endif

    // Removes contenders whose name lacks the filter; the ratios below then skip any pair left
    // incomplete.
    if (!filter.empty())
        contenders.erase(std::remove_if(contenders.begin(), contenders.end(),
                                        [&](const Contender& c) { return c.name.find(filter) == std::string::npos; }),
                         contenders.end());

    // Warm up: past the wet/dry fade and the drive smoother.
    for (auto& c : contenders)
        for (int i = 0; i < 200; ++i) c.block();

    // Every round runs each contender once, in turn, so drift in machine speed is spread across
    // all of them.
    for (int r = 0; r < rounds; ++r) {
        for (auto& c : contenders) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int b = 0; b < blocksPerRound; ++b) c.block();
            const auto t1 = std::chrono::steady_clock::now();
            const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
            // ns over the frames timed. With 40 blocks of 512 frames (20480 frames) and 2,048,000
            // ns, that is 100 ns per frame.
            c.nsPerFrame.push_back(ns / (static_cast<double>(blocksPerRound) * kBlock));
        }
    }

    std::printf("%d rounds of %d blocks x %d frames at %.0f Hz, contenders alternating\n\n", rounds, blocksPerRound,
                kBlock, kRate);
    std::printf("%-46s %10s %10s\n", "", "median", "min");
    std::printf("%-46s %10s %10s\n", "", "ns/frame", "ns/frame");
    for (auto& c : contenders)
        std::printf("%-46s %10.1f %10.1f\n", c.name.c_str(), Median(c.nsPerFrame),
                    *std::min_element(c.nsPerFrame.begin(), c.nsPerFrame.end()));

    // NaN when no contender has that name, which the ratio check then skips.
    auto median = [&](const std::string& name) {
        for (auto& c : contenders)
            if (c.name == name) return Median(c.nsPerFrame);
        return std::nan("");
    };
    // Only pairs that both ran (a name filter may have left some out).
    auto ratio = [](const char* label, const char* what, double a, double b, const char* unit) {
        if (std::isfinite(a) && std::isfinite(b)) std::printf("  %-9s %-32s %6.3f%s\n", label, what, a / b, unit);
    };
    std::printf("\nratios (median over median)\n");
    for (const char* d : {"defaults", "Drive 10"}) {
        const std::string ds = d;
        ratio(d, "frame form / block path, stereo", median("zalt frame form, stereo, " + ds),
              median("zalt block path, stereo, " + ds), " x");
        ratio(d, "frame form / block path, mono", median("zalt frame form, mono,   " + ds),
              median("zalt block path, mono,   " + ds), " x");
        for (pl::Isa isa : narrower) {
            const std::string b = pl::IsaName(isa);
            ratio(d, (b + " build / block path, stereo").c_str(), median(b + " build, stereo, " + ds),
                  median("zalt block path, stereo, " + ds), "");
            ratio(d, (b + " build / block path, mono").c_str(), median(b + " build, mono,   " + ds),
                  median("zalt block path, mono,   " + ds), "");
        }
        ratio(d, "32-bit / 64-bit host path", median("zalt 32-bit host path, " + ds),
              median("zalt 64-bit host path, " + ds), "");
        ratio(d, "CLAP 64-bit / block path, stereo", median("zalt CLAP path, 64-bit, " + ds),
              median("zalt block path, stereo, " + ds), "");
        ratio(d, "CLAP 32-bit / block path, stereo", median("zalt CLAP path, 32-bit, " + ds),
              median("zalt block path, stereo, " + ds), "");
        ratio(d, "CLAP 32-bit / 32-bit host path", median("zalt CLAP path, 32-bit, " + ds),
              median("zalt 32-bit host path, " + ds), "");
#ifdef ZALT_HAVE_LILV
        // The peer's names use a lowercase "drive 10", unlike the effect's names.
        const std::string peerName =
            std::string("peer (Calf Saturator, lilv), ") + (ds == "defaults" ? "defaults" : "drive 10");
        ratio(d, "peer / block path, stereo", median(peerName), median("zalt block path, stereo, " + ds), " x");
        ratio(d, "LV2 path / block path, stereo", median("zalt LV2 path (lilv), " + ds),
              median("zalt block path, stereo, " + ds), "");
#endif
    }
    // The CLAP instances are destroyed before the entry is deinitialised.
    clapKeep.clear();
    zalt::clap::ClapEntryDeinit();
    return 0;
}
