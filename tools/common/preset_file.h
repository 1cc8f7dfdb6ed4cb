// The .vstpreset file: a header naming the plug-in class, chunk payloads and
// a list of chunks. Hosts save and load these; the tools read and write them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zalt {

using PresetBytes = std::vector<std::uint8_t>;

// The 32 uppercase hex digits hosts write for a class id given as four words.
std::string ClassIdText(const std::uint32_t (&words)[4]);
// The effect's class id in that form.
std::string EffectClassIdText();

struct PresetFile {
    std::string classId;    // as found in the file
    PresetBytes component;  // the component state (what getState wrote)
};

// Reads a whole preset file. Answers false with a one-line reason when the
// file is short, not a preset, lists chunks outside itself, or carries no
// component state. The class id is returned, not checked.
bool ParsePresetFile(const PresetBytes& file, PresetFile& preset, std::string& error);

// A preset file holding the component state only: header, the state, the
// chunk list. Hosts then give the state to the component and the controller;
// no controller chunk, so the controller is not handed an empty state.
PresetBytes BuildPresetFile(const std::string& classId, const PresetBytes& component);

}  // namespace zalt
