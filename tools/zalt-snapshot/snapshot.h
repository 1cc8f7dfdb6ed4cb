#pragma once
#include <string>
#include <vector>

namespace zalt {

class RasterBitmap;

struct SnapshotOptions {
    std::vector<std::string> settings;  // "NAME=VALUE", applied in order
    bool hasNeedle = false;
    double needle = 0.0;
    double scale = 1.0;  // device pixels per layout pixel, 1…3
    std::string hover;   // parameter name whose control the pointer rests on; empty: none
    std::string focus;   // parameter name whose control has the keyboard focus mark; empty: none
    bool typing = false;
    std::string typingName;  // the control whose value is being typed into the readout
    std::string typingText;  // what has been typed so far
    std::string outputPath;
};

enum SnapshotStatus { kSnapshotOk = 0, kSnapshotFailed = 1, kSnapshotUsageError = 2 };

extern const char* const kSnapshotUsage;

// Reads the command line (without the program name).
int ParseSnapshotArgs(const std::vector<std::string>& args, SnapshotOptions& options, std::string& error);

// Builds the effect with its editor, applies the settings and the needle,
// paints the whole editor once and writes its surface as a PNG.
int RunSnapshot(const SnapshotOptions& options, std::string& error);

// Writes a bitmap as an 8-bit RGB PNG: what the window shows, which copies
// the surface's colour and ignores its alpha.
bool WriteBitmapPng(const RasterBitmap& bitmap, const std::string& path, std::string& error);

}  // namespace zalt
