#include "tools/common/preset_state.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zalt {

namespace {

constexpr int kFlagBytes = 4;

bool SameClassId(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Keeps a file's own text readable in a message: printable characters only.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return out;
}

}  // namespace

PresetBytes ComponentState(PluginBase& effect, bool hostBypass) {
    StateChunk chunk;
    effect.WriteState(chunk);
    PresetBytes state(chunk.Data(), chunk.Data() + chunk.Size());
    state.push_back(hostBypass ? 1 : 0);
    state.insert(state.end(), kFlagBytes - 1, 0);
    return state;
}

PresetBytes EffectPresetFile(PluginBase& effect, bool hostBypass) {
    return BuildPresetFile(EffectClassIdText(), ComponentState(effect, hostBypass));
}

PresetLoad ApplyPresetFile(PluginBase& effect, const std::string& path, bool& hostBypass, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return PresetLoad::kUnreadable;
    }
    const PresetBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return PresetLoad::kUnreadable;
    }
    PresetFile preset;
    std::string reason;
    if (!ParsePresetFile(bytes, preset, reason)) {
        error = "preset " + path + " refused: " + reason;
        return PresetLoad::kRefused;
    }
    const std::string ours = EffectClassIdText();
    if (!SameClassId(preset.classId, ours)) {
        error = "preset " + path + " refused: it belongs to another plug-in (class id " + Printable(preset.classId) +
                ", this effect's is " + ours + ")";
        return PresetLoad::kRefused;
    }
    StateChunk chunk;
    effect.WriteState(chunk);
    const std::size_t expected = static_cast<std::size_t>(chunk.Size()) + kFlagBytes;
    if (preset.component.size() != expected) {
        error = "preset " + path + " refused: its state is " + std::to_string(preset.component.size()) +
                " bytes, this effect's is " + std::to_string(expected);
        return PresetLoad::kRefused;
    }
    std::memcpy(chunk.Data(), preset.component.data(), static_cast<std::size_t>(chunk.Size()));
    effect.ReadState(chunk, 0);
    const std::uint8_t* flag = preset.component.data() + chunk.Size();
    hostBypass = (flag[0] | flag[1] | flag[2] | flag[3]) != 0;
    return PresetLoad::kApplied;
}

}  // namespace zalt
