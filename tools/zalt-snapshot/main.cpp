/*
 * Command-line entry of zalt-snapshot. With no arguments it prints the usage to stderr and fails.
 * Otherwise the options are parsed and run. Any failure's message goes to stderr with the
 * program-name prefix, and its status becomes the exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/tool_version.h"
#include "tools/zalt-snapshot/snapshot.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(zalt::kSnapshotUsage, stderr);
        return zalt::kSnapshotUsageError;
    }
    // These are scanned before parsing, so --help and --version win even beside arguments the
    // parser would reject.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(zalt::kSnapshotUsage, stdout);
            return zalt::kSnapshotOk;
        }
        if (a == "--version") {
            std::printf("zalt-snapshot %s\n", zalt::ToolVersion());
            return zalt::kSnapshotOk;
        }
    }
    zalt::SnapshotOptions options;
    std::string message;
    int status = zalt::ParseSnapshotArgs(args, options, message);
    if (status == zalt::kSnapshotOk) status = zalt::RunSnapshot(options, message);
    if (status != zalt::kSnapshotOk) std::fprintf(stderr, "zalt-snapshot: %s\n", message.c_str());
    return status;
}
