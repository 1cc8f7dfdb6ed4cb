/*
 * Builds the editor for the window system the build selects. X11 and Win32 builds make their
 * graphics object and add the Zalt controls to it; other builds take whatever BuildZaltEditor
 * returns. meterControlIndex is passed straight through either way.
 */
#include <memory>

#include "editor/zalt_editor_layout.h"

#if defined(ZALT_EDITOR_X11)
#include "editor/x11_graphics.h"
#elif defined(ZALT_EDITOR_WIN32)
#include "editor/win32_graphics.h"
#endif

namespace zalt {

std::unique_ptr<EditorLink> MakePlatformEditor(EditorModel& model, int& meterControlIndex) {
#if defined(ZALT_EDITOR_X11)
    auto editor = std::make_unique<X11Graphics>(model);
    AddZaltControls(*editor, meterControlIndex);
    return editor;
#elif defined(ZALT_EDITOR_WIN32)
    // Window class and bitmaps belong to the module the entry recorded.
    auto editor = std::make_unique<Win32Graphics>(model, EditorResourceModule());
    AddZaltControls(*editor, meterControlIndex);
    return editor;
#else
    return BuildZaltEditor(model, meterControlIndex);
#endif
}

}  // namespace zalt
