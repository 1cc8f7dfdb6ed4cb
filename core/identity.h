// Who the plug-in is, the same in every format and tool: its name, maker,
// description and version. The version is the project's, handed over by the
// build to one file (identity.cpp), so a release changes it in one place and
// rebuilds one object.
#pragma once

#include <cstdint>

namespace zalt {

struct ProductIdentity {
    const char* name;
    const char* maker;
    const char* description;
    const char* version;  // "major.minor.patch"
    int major, minor, patch;
    // The parts in one number, a byte each below the major: 1.0.0 is 0x00010000.
    std::uint32_t VersionNumber() const {
        return static_cast<std::uint32_t>(major) << 16 | static_cast<std::uint32_t>(minor) << 8 |
               static_cast<std::uint32_t>(patch);
    }
};

// Any thread; a constant.
const ProductIdentity& Product();

// A plug-in's id for hosts that name plug-ins in reverse-domain form,
// "com.<maker>.<effect>[.<idSuffix>]" in lower-case letters and digits, so
// the id stays what the maker's name makes it; and its name, the effect's
// with `nameSuffix` (a second variant's " Mono"). Any thread; no allocation.
struct PluginIdTexts {
    char id[128] = {};
    char name[128] = {};
    PluginIdTexts(const char* maker, const char* effect, const char* idSuffix, const char* nameSuffix);
};

}  // namespace zalt
