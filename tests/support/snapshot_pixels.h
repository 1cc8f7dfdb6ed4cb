// zalt-snapshot's pictures as the on-screen editor tests compare them: the
// tool is run in-process and its PNG read back as 0xRRGGBB pixels, row by
// row, so a window captured from the X server can be compared pixel for pixel.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/raster/raster_bitmap.h"
#include "tools/zalt-snapshot/snapshot.h"

namespace zalt::testing {

// The picture for the settings ("Name=value", plain units) at `scale`, with
// the needle at `needle` when it is 0 or more and the pointer resting on the
// control of the parameter named `hover` when that is not empty; empty (and a
// test failure) when the tool refuses.
inline std::vector<std::uint32_t> Snapshot(const std::vector<std::string>& settings, double scale = 1.0,
                                           double needle = -1.0, const std::string& hover = "") {
    SnapshotOptions options;
    options.hover = hover;
    options.settings = settings;
    options.scale = scale;
    options.hasNeedle = needle >= 0.0;
    options.needle = needle;
    // One file per process: ctest runs several tests of one program at once.
    options.outputPath = ::testing::TempDir() + "zalt_snapshot_pixels_" + std::to_string(getpid()) + ".png";
    std::string error;
    std::vector<std::uint32_t> out;
    if (RunSnapshot(options, error) != kSnapshotOk) {
        ADD_FAILURE() << "zalt-snapshot: " << error;
        return out;
    }
    std::ifstream file(options.outputPath, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(options.outputPath.c_str());
    auto bitmap = DecodePng(bytes.data(), bytes.size());
    if (!bitmap) return out;
    for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x) out.push_back(bitmap->Row(y)[x] & 0xFFFFFFu);
    return out;
}

// How many pixels differ; -1 when the pictures differ in size or either is
// missing (an empty capture must never count as a match).
inline int DifferingPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

}  // namespace zalt::testing
