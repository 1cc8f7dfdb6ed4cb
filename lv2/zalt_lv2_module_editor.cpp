// The DSP binary's effect gets the headless editor: hosts load this binary
// without any user interface, so it must not need an X server or libX11.
// Linked before the editor library, this definition is the one the effect
// finds, and the window host's object files are never pulled in.
#include "editor/zalt_editor_layout.h"

namespace zalt {

std::unique_ptr<Graphics> MakePlatformEditor(PluginBase& plugin, int& meterControlIndex) {
    return BuildZaltEditor(plugin, meterControlIndex);
}

}  // namespace zalt
