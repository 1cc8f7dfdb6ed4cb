#include <cstdio>
#include <string>
#include <vector>

#include "tools/zalt-snapshot/snapshot.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(zalt::kSnapshotUsage, stdout);
        return args.empty() ? zalt::kSnapshotUsageError : zalt::kSnapshotOk;
    }
    zalt::SnapshotOptions options;
    std::string message;
    int status = zalt::ParseSnapshotArgs(args, options, message);
    if (status == zalt::kSnapshotOk) status = zalt::RunSnapshot(options, message);
    if (status != zalt::kSnapshotOk) std::fprintf(stderr, "zalt-snapshot: %s\n", message.c_str());
    return status;
}
