// Drives a built Zalt.clap the wrong way, as a careless host would: calls
// out of order and calls on the wrong thread. Every such call must be
// refused (or, for a thread, merely noted); what the module wrote to the
// host's log tells a test-hook build (it names each broken rule) from a
// package build (it must write nothing).
//   clap_log_probe --expect-reports|--expect-quiet MODULE
#include <cstdio>
#include <cstring>
#include <string>

#include "clap_host.h"

namespace zalt::testing {
namespace {

int failures = 0;

void Expect(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "clap_log_probe: %s\n", what);
    ++failures;
}

void Misuse(const clap::abi::PluginFactory& factory, std::uint32_t index, TestHost& host) {
    const clap::abi::Plugin* p =
        factory.createPlugin(&factory, &host.record, factory.getPluginDescriptor(&factory, index)->id);
    if (!p) {
        Expect(false, "createPlugin failed");
        return;
    }
    Expect(!p->activate(p, 48000.0, 1, 512), "activate before init was accepted");
    Expect(p->init(p), "init failed");
    Expect(!p->init(p), "a second init was accepted");
    PortBuffers<float> in(2, 64), out(2, 64);
    clap::abi::Process call = ProcessOver(in, out, 64);
    host.audioThread = true;
    Expect(p->process(p, &call) == clap::abi::process_status::kError, "process before activate was accepted");
    Expect(!p->startProcessing(p), "start_processing before activate was accepted");
    host.audioThread = false;
    Expect(!p->activate(p, 0.0, 1, 512), "a rate of 0 Hz was accepted");
    Expect(p->activate(p, 48000.0, 1, 64), "activate failed");
    Expect(!p->activate(p, 48000.0, 1, 64), "a second activate was accepted");
    p->reset(p);  // the audio thread's call, made on the main thread
    p->deactivate(p);
    p->destroy(p);
}

}  // namespace
}  // namespace zalt::testing

int main(int argc, char** argv) {
    using namespace zalt::testing;
    if (argc != 3 || (std::strcmp(argv[1], "--expect-reports") != 0 && std::strcmp(argv[1], "--expect-quiet") != 0)) {
        std::fprintf(stderr, "usage: clap_log_probe --expect-reports|--expect-quiet MODULE\n");
        return 2;
    }
    const bool quiet = std::strcmp(argv[1], "--expect-quiet") == 0;
    ClapModule module(argv[2]);
    if (!module.factory) {
        std::fprintf(stderr, "clap_log_probe: %s has no plug-in factory\n", argv[2]);
        return 1;
    }
    TestHost host;
    const std::uint32_t count = module.factory->getPluginCount(module.factory);
    Expect(count > 0, "the factory lists no plug-in");
    for (std::uint32_t i = 0; i < count; ++i) Misuse(*module.factory, i, host);
    for (const std::string& line : host.log) std::printf("logged: %s\n", line.c_str());
    std::printf("%zu lines written to the host's log by %u plug-ins\n", host.log.size(), count);
    if (quiet && !host.log.empty()) {
        std::fprintf(stderr, "clap_log_probe: a module without the test hooks wrote to the host's log\n");
        ++failures;
    }
    // Each plug-in breaks five rules after init (before it the host may not
    // be called) and makes one call on the wrong thread.
    if (!quiet && host.log.size() < 6u * count) {
        std::fprintf(stderr, "clap_log_probe: expected at least 6 reports per plug-in\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
