/*
 * Command-line entry point for zalt-render. It parses the arguments, then answers help, version
 * and the parameter listing without rendering. Otherwise it runs the render with signal handling
 * and an optional progress bar. Parse errors and render failures are printed to standard error,
 * and the status code from the render module becomes the process exit status.
 */
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "effect/zalt.h"
#include "tools/common/param_args.h"
#include "tools/common/tool_version.h"
#include "tools/zalt-render/render.h"

namespace {

// SIGINT and SIGTERM only set the render's cancel flag. The render loop checks that flag before
// each block and then stops without committing the output.
void OnSignal(int) { zalt::CancelRender(); }

// A bar on standard error, redrawn only when a whole percent has passed.
void ShowProgress(double fraction) {
    // Starts at -1 so that the first call always draws, even at 0%.
    static int shown = -1;
    const int percent = static_cast<int>(fraction * 100.0 + 0.5);
    if (percent == shown) return;
    shown = percent;
    // Example: at 37%, 37 * 40 / 100 = 14 '#' characters are drawn, followed by 26 spaces, and
    // '\r' redraws on the same line.
    const int width = 40, filled = percent * width / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################", width - filled, "",
                 percent);
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    zalt::RenderOptions options;
    std::string message;
    if (args.empty()) {
        std::fprintf(stderr, "%s\n", zalt::kRenderUsage);
        return zalt::kRenderUsageError;
    }
    int status = zalt::ParseRenderArgs(args, options, message);
    if (status != zalt::kRenderOk) {
        std::fprintf(stderr, "zalt-render: %s (see zalt-render --help)\n", message.c_str());
        return status;
    }
    if (options.showHelp) {
        std::printf("%s\n\n%s", zalt::kRenderUsage, zalt::kRenderHelp);
        return zalt::kRenderOk;
    }
    if (options.showVersion) {
        std::printf("zalt-render %s\n", zalt::ToolVersion());
        return zalt::kRenderOk;
    }
    if (options.listParams) {
        zalt::Zalt effect(zalt::kNoEditor);
        std::fputs(zalt::DescribeParams(effect).c_str(), stdout);
        return zalt::kRenderOk;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // The bar is drawn only when standard error is a terminal, so redirected output gets only the
    // messages.
    const bool bar = !options.quiet && isatty(STDERR_FILENO);
    status = zalt::RunRender(options, message, bar ? zalt::RenderProgress(ShowProgress) : zalt::RenderProgress());
    // Ends the bar's line before any error message is printed.
    if (bar) std::fputs("\n", stderr);
    if (status != zalt::kRenderOk) std::fprintf(stderr, "zalt-render: %s\n", message.c_str());
    return status;
}
