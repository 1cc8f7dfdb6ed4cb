#pragma once
#include <cstdint>

namespace zalt {

class PlugParam;

// What the editor reads and what it asks of its host: the parameters its
// controls show and the host's gestures around a user's edit. The editor
// holds this, not the plug-in object, so a host that keeps only a parameter
// table (an LV2 UI) can carry it without an effect behind it.
//
// Every call comes on the user-interface thread.
class EditorModel {
public:
    // The parameter behind `index`, or null. UI thread; no allocation; no lock.
    virtual const PlugParam* ParamAt(int index) const = 0;
    // The user moved a control to `normalised`: the value is set and the
    // host told. UI thread, inside a gesture; no allocation; may take the
    // processing lock.
    virtual void ParameterEditedInEditor(int index, double normalised) = 0;
    // A gesture's start and end, for the host's undo and automation. Every
    // end follows its begin. UI thread; no allocation; no lock.
    virtual void HostEditBegin(int index) = 0;
    virtual void HostEditEnd(int index) = 0;
    // A right press on a bound control, at view pixels (x, y). UI thread; no
    // allocation; no lock.
    virtual void ShowHostParamMenu(int index, int x, int y) = 0;
    // 1: a right press opens the host's parameter menu and edits nothing.
    // Any thread; no allocation; no lock.
    virtual std::int32_t BindingKind() const = 0;
    // The editor wants its window at this physical size. UI thread; no
    // allocation; no lock. True when the host took it.
    virtual bool EditorSizeChanged(std::int32_t width, std::int32_t height) = 0;

    // Told by the editor host, not the editor. UI thread, right after the
    // window opened / right before it closes; no lock.
    virtual void EditorOpened() {}
    virtual void EditorClosing() {}

protected:
    ~EditorModel() = default;
};

}  // namespace zalt
