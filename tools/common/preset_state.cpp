/*
 * Connects the effect's saved state with preset files on disk. ComponentState builds the same
 * state frame the VST 3 module writes, and EffectPresetFile wraps it with this effect's class id.
 * ApplyPresetFile passes a file through gates in order: readable, a well-formed container, a
 * matching class id and a state size within bounds. Only then does it hand the bytes to
 * ApplyStateFrame, so the state reaches the effect only through that last call.
 */
#include "tools/common/preset_state.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zalt {

namespace {

// Lengths must agree, and letter case is ignored, so a lowercase hex id matches the uppercase one
// this effect produces.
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
    // Non-printable bytes become '?', so a damaged id cannot put control characters into the
    // message.
    for (char c : text) out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return out;
}

}  // namespace

PresetBytes ComponentState(PluginBase& effect, bool hostBypass) {
    StateChunk frame;
    // If the frame cannot be built, the result is an empty state rather than a partial one.
    if (!BuildStateFrame(effect, hostBypass, frame)) return {};
    return PresetBytes(frame.Data(), frame.Data() + frame.Size());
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
    // The extra parentheses make this a variable definition; without them it would parse as a
    // function declaration.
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
    // A first release's state (the list and the flag) or a newer one with
    // its block; a shorter one is no whole state.
    const std::size_t least = static_cast<std::size_t>(effect.StateListBytes() + kStateFlagBytes);
    if (preset.component.size() < least || preset.component.size() > static_cast<std::size_t>(kMaxStateBytes)) {
        error = "preset " + path + " refused: its state is " + std::to_string(preset.component.size()) +
                " bytes, this effect's holds at least " + std::to_string(least);
        return PresetLoad::kRefused;
    }
    const FrameLoad load = ApplyStateFrame(effect, preset.component.data(),
                                           static_cast<std::int32_t>(preset.component.size()), hostBypass);
    // The frame loader's own reason is passed on in the message.
    if (!load.applied) {
        error = "preset " + path + " refused: " + load.refusal;
        return PresetLoad::kRefused;
    }
    return PresetLoad::kApplied;
}

}  // namespace zalt
