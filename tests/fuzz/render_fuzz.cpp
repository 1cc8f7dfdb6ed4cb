// Arbitrary bytes as zalt-render's input file: a clean error or a complete
// output, never a crash and never a leftover partial file.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_input.h"
#include "tools/zalt-render/render.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("zalt-render-fuzz-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    const std::string input = (dir / "in").string(), output = (dir / "out.wav").string();
    if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    fs::remove(output);
    zalt::RenderOptions options;
    options.input = input;
    options.output = output;
    options.block = 64;
    options.quiet = true;
    std::string message;
    const int status = zalt::RunRender(options, message);
    zalt::fuzz::Require(status == zalt::kRenderOk || status == zalt::kRenderIoError);
    zalt::fuzz::Require((status == zalt::kRenderOk) == fs::exists(output));
    zalt::fuzz::Require(status == zalt::kRenderOk || message.find('\n') == std::string::npos);
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "out.wav";
    zalt::fuzz::Require(entries == 1);  // only the input: no partial output left
    return 0;
}
