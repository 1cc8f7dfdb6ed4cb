// One table of on-screen editor scenarios for every plug-in format. Each
// format's test program brings an adapter that plays the host of that format
// (opening the editor in a parent window, host-side parameter values, scales,
// the size the plug-in answers, the host's log of edit gestures) and
// registers it; editor_scenarios.cpp runs every scenario against every
// registered adapter, each case a test of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Before the X headers: Xlib's None macro would otherwise rename ParamKind::None.
#include "core/param_table.h"
#include "tests/support/x11_screen.h"

namespace zalt {
class Control;
}

namespace zalt::testing {

struct EditorSize {
    int width = 0, height = 0;
    friend bool operator==(const EditorSize& a, const EditorSize& b) {
        return a.width == b.width && a.height == b.height;
    }
    friend bool operator!=(const EditorSize& a, const EditorSize& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const EditorSize& s) {
        return out << s.width << " x " << s.height;
    }
};

// The effect's editor laid out headless on a plug-in base with the effect's
// parameters: the sizes and control places every format's editor shows.
class EditorLayout {
public:
    static const EditorLayout& Get();
    ~EditorLayout();
    // Physical size at a scale.
    EditorSize At(double scale) const;
    const Control& ControlAt(int index) const;
    // The middle of a control's rectangle, in layout pixels.
    std::pair<int, int> CentreOf(int index) const;
    double PlainOf(int param, double normalised) const;

private:
    EditorLayout();
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Host-side gesture log lines, the same in every format: "begin 1",
// "value 1 0.5000" (parameter index, plain value to four places), "end 1".
std::string GestureBegin(int index);
std::string GestureValue(int index, double plain);
std::string GestureEnd(int index);

class EditorAdapter {
public:
    explicit EditorAdapter(HostDisplay& display) : display_(display) {}
    virtual ~EditorAdapter() = default;
    EditorAdapter(const EditorAdapter&) = delete;
    EditorAdapter& operator=(const EditorAdapter&) = delete;

    // Why the plug-in could not be loaded; empty when it was.
    virtual std::string Problem() const = 0;
    // The editor made, not yet in a window, with the host's scale when
    // hostScale > 0 (and none given otherwise). A format that makes its
    // editor and window in one step keeps the scale for Attach.
    virtual bool Create(double hostScale) = 0;
    // The editor embedded in `parent` and shown.
    virtual bool Attach(Window parent) = 0;
    // Closes the editor and lets go of it.
    virtual void Close() = 0;
    // The host sets a parameter (by index, in plain units) the way the
    // format automates; the editor follows on its own time.
    virtual void SetParameter(int index, double plain) = 0;
    // The host's view of a parameter, in plain units.
    virtual double HostValue(int index) = 0;
    // The host changes the scale of the open editor.
    virtual bool SetScale(double scale) = 0;
    // The size the plug-in makes of a proposed one through the format's
    // question for it; none where the format has no such question, {-1, -1}
    // when asking failed.
    virtual std::optional<EditorSize> Constrain(EditorSize proposed) = 0;
    // The user drags the host's window to `size`: the host resizes its
    // window the way hosts of the format do, asking the plug-in first where
    // the format lets it.
    virtual void ResizeHostWindow(EditorSize size) = 0;
    // Whether closing the editor and opening it again reaches the same
    // plug-in instance.
    virtual bool ReopensTheSameInstance() const { return true; }
    // The size the plug-in gives its editor through the format's interface,
    // if it has given one; {-1, -1} when asking it failed.
    virtual std::optional<EditorSize> Size() = 0;
    // Sizes the plug-in asked the host to give its window since Attach.
    virtual std::vector<EditorSize> ResizeRequests() = 0;
    // The host's log of gestures and values from the editor, as it reaches
    // the host; taking it empties it.
    virtual std::vector<std::string> TakeGestures() = 0;
    // The host's event loop for `ms` milliseconds (idle calls, timers, fds).
    virtual void Run(int ms) = 0;
    // The plug-in's editor window, as the server has it.
    virtual Window EditorWindow() = 0;
    // What the closed editor still holds of the host's (timers, fds,
    // references), described; empty when nothing.
    virtual std::string Leftovers() = 0;

    // The host's own X connection, for its event loop and the editor's window.
    HostDisplay& Connection() { return display_; }

private:
    HostDisplay& display_;
};

using EditorAdapterFactory = std::unique_ptr<EditorAdapter> (*)(HostDisplay&);

// Adds a format to the table; call it during static initialisation (the
// table is read when the test program starts).
bool RegisterEditorFormat(const char* name, EditorAdapterFactory make);

}  // namespace zalt::testing
