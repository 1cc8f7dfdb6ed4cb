#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zalt {

struct RenderOptions {
    std::string presetPath;             // applied first, then the settings
    std::vector<std::string> settings;  // NAME=VALUE, in order
    std::string savePresetPath;         // written from the final values
    std::int32_t block = 512;
    std::string meterPath;
    bool quiet = false;
    bool listParams = false;
    bool showHelp = false;
    bool showVersion = false;
    std::string input;
    std::string output;
};

// kRenderPresetError: the preset file is not one for this effect or is damaged.
enum RenderStatus : int { kRenderOk = 0, kRenderIoError = 1, kRenderUsageError = 2, kRenderPresetError = 3 };

// Reads the command line (without argv[0]). On a usage error answers
// kRenderUsageError with a one-line message.
int ParseRenderArgs(const std::vector<std::string>& args, RenderOptions& options, std::string& message);

// Called with the fraction done, at most once per block.
using RenderProgress = std::function<void(double)>;

// Renders options.input through a fresh effect into options.output, as a host
// would: the preset's state and the settings applied, ParameterChanged for
// each, sample rate, block size, ResetState, then blocks (through the bypass
// path when the preset says the host bypassed the effect). With
// savePresetPath the values are written as a preset first; without INPUT and
// OUTPUT that is all it does. Every file is written beside its final name and
// renamed only once complete, so a failed run leaves nothing behind.
int RunRender(const RenderOptions& options, std::string& message, const RenderProgress& progress = {});

// Asks a running render to stop (signal-safe); it then fails cleanly.
void CancelRender();

extern const char* const kRenderUsage;  // one line per form
extern const char* const kRenderHelp;   // what --help prints after the usage

}  // namespace zalt
