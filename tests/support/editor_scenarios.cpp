// The on-screen editor scenarios every format runs, under a private Xvfb and
// against zalt-snapshot's pictures. Positions and sizes come from the
// editor's own layout, built headless here, so a moved control or a new size
// moves the tests with it. ctest runs each format × scenario case in a
// process of its own, which the desktop-scale case relies on: its editor is
// the process's first, so nothing has read the desktop's scale before it.
#include "tests/support/editor_scenarios.h"

#include <X11/keysym.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/param_table.h"
#include "core/plugin_base.h"
#include "editor/graphics.h"
#include "editor/knob_control.h"
#include "editor/zalt_editor_layout.h"
#include "tests/support/snapshot_pixels.h"
#include "tests/support/zalt_parameter_table.h"

namespace zalt::testing {

std::string GestureBegin(int index) { return "begin " + std::to_string(index); }
std::string GestureEnd(int index) { return "end " + std::to_string(index); }
std::string GestureValue(int index, double plain) {
    char text[64];
    std::snprintf(text, sizeof text, "value %d %.4f", index, plain);
    return text;
}

namespace {
class LayoutPlugin : public PluginBase {
public:
    LayoutPlugin() : PluginBase(kZaltParamCount, "1-1 2-2", 1, Identity{}, 6, 1, false) {
        DefineZaltParameterTable(*this);
    }
};
}  // namespace

struct EditorLayout::Parts {
    LayoutPlugin plugin;
    std::unique_ptr<Graphics> editor;
};

EditorLayout::EditorLayout() : parts_(std::make_unique<Parts>()) {
    int meter = -1;
    parts_->editor = BuildZaltEditor(parts_->plugin, meter);
}
EditorLayout::~EditorLayout() = default;

const EditorLayout& EditorLayout::Get() {
    static const EditorLayout layout;
    return layout;
}

EditorSize EditorLayout::At(double scale) const {
    return {static_cast<int>(std::lround(parts_->editor->LayoutWidth() * scale)),
            static_cast<int>(std::lround(parts_->editor->LayoutHeight() * scale))};
}

const Control& EditorLayout::ControlAt(int index) const { return *parts_->editor->ControlAt(index); }

std::pair<int, int> EditorLayout::CentreOf(int index) const {
    const PixelRect& r = ControlAt(index).Rect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

double EditorLayout::PlainOf(int param, double normalised) const {
    return parts_->plugin.ParamAt(param)->PlainOf(normalised);
}

namespace {

// Where the host puts its top-level window on the screen; no window manager
// runs, so that is where it stays. Room for the editor at scale 2.
constexpr int kHostX = 100, kHostY = 100, kParentWidth = 700, kParentHeight = 900;

// xdotool talks to the server through the XTest extension, as a user would.
void Xdo(const std::string& args) {
    const std::string command = "xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string OnScreen(int x, int y) { return std::to_string(kHostX + x) + " " + std::to_string(kHostY + y); }

std::string Setting(int param, double plain) {
    char value[32];
    std::snprintf(value, sizeof value, "%g", plain);
    return std::string(kZaltParams[param].name) + "=" + value;
}

class EditorScenario;

struct Scenario {
    const char* name;
    void (*run)(EditorScenario&);
};

class EditorScenario : public ::testing::Test {
public:
    EditorScenario(EditorAdapterFactory make, const Scenario& scenario) : make_(make), scenario_(scenario) {}
    void SetUp() override {
        if (!server.Running()) GTEST_SKIP() << server.Problem();
        ASSERT_NE(display.display, nullptr);
        editor = make_(display);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->Problem(), "");
        // The pointer waits off every window, so no editor opens under it.
        Xdo("mousemove --sync 1020 1020");
        parent = display.TopLevel(kHostX, kHostY, kParentWidth, kParentHeight);
    }
    void TearDown() override {
        editor.reset();
        if (!display.display) return;
        if (parent) XDestroyWindow(display.display, parent);
        XSync(display.display, False);
    }
    void TestBody() override { scenario_.run(*this); }

    std::vector<std::uint32_t> EditorPixels(EditorSize size) {
        const Window w = editor->EditorWindow();
        return w ? display.Capture(w, size.width, size.height) : std::vector<std::uint32_t>{};
    }
    // Runs the host's loop until the editor shows `expected` or three seconds
    // have passed, so a busy machine's slow server does not decide the
    // result; answers the last difference.
    int DifferenceOnceSettled(const std::vector<std::uint32_t>& expected, EditorSize size) {
        int differing = DifferingPixels(EditorPixels(size), expected);
        for (int waited = 0; differing != 0 && waited < 3000; waited += 100) {
            editor->Run(100);
            differing = DifferingPixels(EditorPixels(size), expected);
        }
        return differing;
    }
    // The size the plug-in states, where its format has it state one.
    void ExpectStatedSize(EditorSize expected) {
        if (const std::optional<EditorSize> stated = editor->Size()) {
            EXPECT_EQ(*stated, expected);
        }
    }
    EditorSize WindowSizeOnServer() {
        if (!editor->EditorWindow()) return {};
        const auto [w, h] = WindowSize(display.display, editor->EditorWindow());
        return {static_cast<int>(w), static_cast<int>(h)};
    }
    void CloseLeavingNothing() {
        editor->Close();
        EXPECT_EQ(display.ChildCount(parent), 0);
        EXPECT_EQ(editor->Leftovers(), "");
    }

    XvfbServer& server = XvfbServer::Instance();  // first: the members below need its DISPLAY
    HostDisplay display;
    std::unique_ptr<EditorAdapter> editor;
    Window parent = 0;

private:
    EditorAdapterFactory make_;
    const Scenario& scenario_;
};

// The editor opens at layout size with the default picture, then follows
// values the host sets (knobs and the mode lamps) without sending them back.
void ShowsTheSnapshotAndFollowsTheHost(EditorScenario& t) {
    const EditorSize size = EditorLayout::Get().At(1.0);
    ASSERT_TRUE(t.editor->Create(0.0));
    ASSERT_TRUE(t.editor->Attach(t.parent));
    EXPECT_EQ(t.display.ChildCount(t.parent), 1);
    t.ExpectStatedSize(size);
    EXPECT_EQ(t.WindowSizeOnServer(), size);
    EXPECT_EQ(t.DifferenceOnceSettled(Snapshot({}), size), 0);

    const std::pair<int, double> values[] = {{kDrive, 6.5}, {kAsymmetry, 7.0}, {kFreqResponse, -4.0}, {kVuMode, 2.0}};
    std::vector<std::string> settings;
    for (const auto& [param, plain] : values) {
        t.editor->SetParameter(param, plain);
        settings.push_back(Setting(param, plain));
    }
    EXPECT_EQ(t.DifferenceOnceSettled(Snapshot(settings), size), 0);
    EXPECT_EQ(t.editor->TakeGestures(), std::vector<std::string>{}) << "host values are not sent back";
    t.CloseLeavingNothing();
}

// The editor opens at `scale` (given by the host, or the desktop's when the
// host gives none): the plug-in states the physical size before the window
// exists, the window has it, the picture is the snapshot's at that scale, and
// the host is never asked to resize.
void OpensAtScale(EditorScenario& t, double hostScale, double expectedScale) {
    const EditorSize size = EditorLayout::Get().At(expectedScale);
    ASSERT_TRUE(t.editor->Create(hostScale));
    t.ExpectStatedSize(size);
    ASSERT_TRUE(t.editor->Attach(t.parent));
    t.ExpectStatedSize(size);
    EXPECT_EQ(t.WindowSizeOnServer(), size);
    EXPECT_EQ(t.DifferenceOnceSettled(Snapshot({}, expectedScale), size), 0);
    EXPECT_EQ(t.editor->ResizeRequests(), std::vector<EditorSize>{});
    t.CloseLeavingNothing();
}

// A desktop at 200 % (Xft.dpi 192 in the server's resource database) and a
// host that says nothing about scale.
void DesktopAt192DpiGivesADoubleSizeEditor(EditorScenario& t) {
    DesktopResources resources(t.display.display, "Xft.dpi:\t192\n");
    OpensAtScale(t, 0.0, 2.0);
}

void HostScaleGivenBeforeOpening(EditorScenario& t) { OpensAtScale(t, 1.5, 1.5); }

// The host changes the scale while the editor is open: the plug-in states
// the new physical size, asks the host for it once, the window takes it and
// shows the snapshot's picture at that scale. The same scale again asks
// nothing.
void ScaleChangeWhileOpenResizesAndRepaints(EditorScenario& t) {
    ASSERT_TRUE(t.editor->Create(0.0));
    ASSERT_TRUE(t.editor->Attach(t.parent));
    EXPECT_EQ(t.DifferenceOnceSettled(Snapshot({}), EditorLayout::Get().At(1.0)), 0);
    EXPECT_EQ(t.editor->ResizeRequests(), std::vector<EditorSize>{});
    std::vector<EditorSize> asked;
    for (const double scale : {2.0, 1.5, 1.0}) {
        SCOPED_TRACE(scale);
        const EditorSize size = EditorLayout::Get().At(scale);
        ASSERT_TRUE(t.editor->SetScale(scale));
        asked.push_back(size);
        t.ExpectStatedSize(size);
        EXPECT_EQ(t.editor->ResizeRequests(), asked);
        EXPECT_EQ(t.WindowSizeOnServer(), size);
        EXPECT_EQ(t.DifferenceOnceSettled(Snapshot({}, scale), size), 0);
    }
    ASSERT_TRUE(t.editor->SetScale(1.0));
    EXPECT_EQ(t.editor->ResizeRequests(), asked) << "the scale in use again asks nothing";
    t.CloseLeavingNothing();
}

// A drag up on DRIVE, the second step and the release above the host's
// window entirely: the implicit grab keeps them coming to the knob, and the
// host gets gesture begin, each value and gesture end, in that order.
void DragOnAKnobSendsGestureBeginValuesAndEnd(EditorScenario& t) {
    ASSERT_TRUE(t.editor->Create(0.0));
    ASSERT_TRUE(t.editor->Attach(t.parent));
    t.editor->Run(300);
    const EditorLayout& layout = EditorLayout::Get();
    const Control& drive = layout.ControlAt(kControlDrive);
    ASSERT_EQ(drive.ParamIndex(), kDrive);
    const auto* knob = dynamic_cast<const KnobControl*>(&drive);
    ASSERT_NE(knob, nullptr);
    ASSERT_EQ(knob->GetDirection(), KnobControl::Vertical);
    const PixelRect r = drive.Rect();
    const auto [cx, cy] = layout.CentreOf(kControlDrive);
    // One pixel of vertical drag moves the value by 1 / (height × drag scale).
    const double perPixel = 1.0 / (r.Height() * knob->DragScale());

    Xdo("mousemove --sync " + OnScreen(cx, cy) + " mousedown 1 mousemove --sync " + OnScreen(cx, cy - 20) +
        " mousemove --sync " + OnScreen(cx, cy - 210) + " mouseup 1");
    t.editor->Run(500);
    const double first = layout.PlainOf(kDrive, 20 * perPixel), second = layout.PlainOf(kDrive, 210 * perPixel);
    EXPECT_EQ(t.editor->TakeGestures(), (std::vector<std::string>{GestureBegin(kDrive), GestureValue(kDrive, first),
                                                                  GestureValue(kDrive, second), GestureEnd(kDrive)}));
    EXPECT_NEAR(t.editor->HostValue(kDrive), second, 1e-4);
    t.CloseLeavingNothing();
}

// The pointer resting on DRIVE brings up the readout, exactly as
// `zalt-snapshot --hover Drive` draws it; leaving the editor takes it away
// again on the editor's own timer. Hovering sends the host nothing.
void HoverShowsTheReadoutAndLeavingClearsIt(EditorScenario& t) {
    const EditorSize size = EditorLayout::Get().At(1.0);
    ASSERT_TRUE(t.editor->Create(0.0));
    ASSERT_TRUE(t.editor->Attach(t.parent));
    t.editor->SetParameter(kDrive, 6.5);
    const std::vector<std::string> settings = {Setting(kDrive, 6.5)};
    const std::vector<std::uint32_t> plain = Snapshot(settings), hovered = Snapshot(settings, 1.0, -1.0, "Drive");
    ASSERT_GT(DifferingPixels(plain, hovered), 0);
    EXPECT_EQ(t.DifferenceOnceSettled(plain, size), 0);

    const auto [cx, cy] = EditorLayout::Get().CentreOf(kControlDrive);
    Xdo("mousemove --sync " + OnScreen(cx, cy));
    EXPECT_EQ(t.DifferenceOnceSettled(hovered, size), 0);
    Xdo("mousemove --sync " + OnScreen(kParentWidth - 20, kParentHeight - 20));
    EXPECT_EQ(t.DifferenceOnceSettled(plain, size), 0);
    EXPECT_EQ(t.editor->TakeGestures(), std::vector<std::string>{});
    t.CloseLeavingNothing();
}

// Shift held through a drag on DRIVE moves it a tenth as far as the same
// drag without: still one gesture of begin, value, end.
void ShiftDragMovesAKnobTenTimesFiner(EditorScenario& t) {
    ASSERT_TRUE(t.editor->Create(0.0));
    ASSERT_TRUE(t.editor->Attach(t.parent));
    t.editor->Run(300);
    const EditorLayout& layout = EditorLayout::Get();
    const auto* knob = dynamic_cast<const KnobControl*>(&layout.ControlAt(kControlDrive));
    ASSERT_NE(knob, nullptr);
    const double perPixel = 1.0 / (knob->Rect().Height() * knob->DragScale());
    const auto [cx, cy] = layout.CentreOf(kControlDrive);

    Xdo("mousemove --sync " + OnScreen(cx, cy) + " keydown shift mousedown 1 mousemove --sync " +
        OnScreen(cx, cy - 100) + " mouseup 1 keyup shift");
    t.editor->Run(500);
    const double fine = layout.PlainOf(kDrive, 100 * perPixel / 10);
    EXPECT_EQ(t.editor->TakeGestures(),
              (std::vector<std::string>{GestureBegin(kDrive), GestureValue(kDrive, fine), GestureEnd(kDrive)}));
    EXPECT_NEAR(t.editor->HostValue(kDrive), fine, 1e-4);
    t.CloseLeavingNothing();
}

// A double click on a knob the host has turned puts it back at its default:
// the first click is an empty gesture, the second one whole gesture with the
// default's value, and the release after it ends nothing more.
void DoubleClickResetsAKnobInOneGesture(EditorScenario& t) {
    ASSERT_TRUE(t.editor->Create(0.0));
    ASSERT_TRUE(t.editor->Attach(t.parent));
    t.editor->SetParameter(kOutputCompensation, 6.0);
    t.editor->Run(300);
    const auto [cx, cy] = EditorLayout::Get().CentreOf(kControlOutput);
    Xdo("mousemove --sync " + OnScreen(cx, cy) + " click --repeat 2 --delay 60 1");
    t.editor->Run(500);
    const double byDefault = kZaltParams[kOutputCompensation].defaultValue;
    EXPECT_EQ(t.editor->TakeGestures(),
              (std::vector<std::string>{GestureBegin(kOutputCompensation), GestureEnd(kOutputCompensation),
                                        GestureBegin(kOutputCompensation), GestureValue(kOutputCompensation, byDefault),
                                        GestureEnd(kOutputCompensation)}));
    EXPECT_NEAR(t.editor->HostValue(kOutputCompensation), byDefault, 1e-4);
    t.CloseLeavingNothing();
}

// The user drags the host's window to 1.5× and 2× the layout: the editor
// takes each size, states it, and shows the snapshot's picture at that
// scale; closed and opened again in the same instance, it keeps the last.
void ResizingTheHostWindowResizesAndRepaints(EditorScenario& t) {
    ASSERT_TRUE(t.editor->Create(0.0));
    ASSERT_TRUE(t.editor->Attach(t.parent));
    t.editor->Run(200);
    for (const double scale : {1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const EditorSize size = EditorLayout::Get().At(scale);
        t.editor->ResizeHostWindow(size);
        for (int waited = 0; t.WindowSizeOnServer() != size && waited < 3000; waited += 100) t.editor->Run(100);
        EXPECT_EQ(t.WindowSizeOnServer(), size);
        t.ExpectStatedSize(size);
        EXPECT_EQ(t.DifferenceOnceSettled(Snapshot({}, scale), size), 0);
    }
    t.editor->Close();
    if (!t.editor->ReopensTheSameInstance()) return;
    const EditorSize kept = EditorLayout::Get().At(2.0);
    ASSERT_TRUE(t.editor->Create(0.0));
    t.ExpectStatedSize(kept);
    ASSERT_TRUE(t.editor->Attach(t.parent));
    EXPECT_EQ(t.WindowSizeOnServer(), kept);
    EXPECT_EQ(t.DifferenceOnceSettled(Snapshot({}, 2.0), kept), 0);
    t.CloseLeavingNothing();
}

// Sizes a host proposes while the user drags, and the editor's answer: the
// largest size of the layout's aspect, from 1× to 3×, that fits.
void ProposedSizesSnapToTheAspectAndRange(EditorScenario& t) {
    ASSERT_TRUE(t.editor->Create(0.0));
    ASSERT_TRUE(t.editor->Attach(t.parent));
    if (!t.editor->Constrain({304, 416})) GTEST_SKIP() << "the format has no size question";
    const std::pair<EditorSize, EditorSize> table[] = {
        {{304, 416}, {304, 416}}, {{456, 624}, {456, 624}},    {{608, 832}, {608, 832}}, {{912, 1248}, {912, 1248}},
        {{500, 700}, {499, 682}}, {{457, 625}, {456, 624}},    {{455, 700}, {453, 620}}, {{303, 415}, {304, 416}},
        {{0, 0}, {304, 416}},     {{2000, 3000}, {912, 1248}}, {{608, 416}, {304, 416}}, {{304, 832}, {304, 416}},
        {{912, 624}, {456, 624}}, {{1000, 1248}, {912, 1248}},
    };
    for (const auto& [proposed, snapped] : table) EXPECT_EQ(t.editor->Constrain(proposed), snapped) << proposed;
    EXPECT_EQ(t.WindowSizeOnServer(), EditorLayout::Get().At(1.0)) << "asking resizes nothing";
    t.CloseLeavingNothing();
}

// Keys the editor does not use reach the host's window, in order, whether
// or not the editor has the keyboard focus (after a click on a control), and
// change nothing.
void UnusedKeysReachTheHostsWindow(EditorScenario& t) {
    ASSERT_TRUE(t.editor->Create(0.0));
    ASSERT_TRUE(t.editor->Attach(t.parent));
    t.editor->Run(300);
    const auto [cx, cy] = EditorLayout::Get().CentreOf(kControlDrive);
    for (const bool clicked : {false, true}) {
        SCOPED_TRACE(clicked ? "after a click on Drive" : "pointer resting on Drive");
        // No --sync: the second pass finds the pointer there already.
        Xdo("mousemove " + OnScreen(cx, cy) + (clicked ? " click 1" : ""));
        t.editor->Run(300);
        t.editor->TakeGestures();
        t.editor->Run(100);
        t.display.keys.clear();
        Xdo("key --clearmodifiers --delay 40 F5 z");
        t.editor->Run(400);
        std::vector<std::pair<int, KeySym>> seen;
        for (XKeyEvent& k : t.display.keys) {
            EXPECT_EQ(k.window, t.parent);
            seen.emplace_back(k.type, XLookupKeysym(&k, 0));
        }
        EXPECT_EQ(seen, (std::vector<std::pair<int, KeySym>>{
                            {KeyPress, XK_F5}, {KeyRelease, XK_F5}, {KeyPress, XK_z}, {KeyRelease, XK_z}}));
        EXPECT_EQ(t.editor->TakeGestures(), std::vector<std::string>{});
    }
    t.CloseLeavingNothing();
}

// ---- Keys. The pointer clicks a control (which focuses it and takes the
// keyboard focus for the editor's window), then xdotool types as a user
// would: the keys reach the editor's window through the server.

// Opens the editor with Drive at 5 and Output at 0, clicks the control at
// list position `control` (a click without a drag: an empty gesture, taken
// away here) and leaves the pointer off it.
// (No --sync on these moves: it waits for a motion that does not come when
// the pointer rests there already; the server keeps the click after it.)
void OpenAndFocus(EditorScenario& t, int control) {
    ASSERT_TRUE(t.editor->Create(0.0));
    ASSERT_TRUE(t.editor->Attach(t.parent));
    t.editor->SetParameter(kDrive, 5.0);
    t.editor->Run(300);
    const auto [cx, cy] = EditorLayout::Get().CentreOf(control);
    Xdo("mousemove " + OnScreen(cx, cy) + " click 1");
    t.editor->Run(300);
    t.editor->TakeGestures();
}

void Keys(EditorScenario& t, const std::string& keys) {
    Xdo("key --clearmodifiers --delay 40 " + keys);
    t.editor->Run(400);
}

void Type(EditorScenario& t, const std::string& text) {
    Xdo("type --clearmodifiers --delay 40 -- '" + text + "'");
    t.editor->Run(200);
}

std::vector<std::string> OneGesture(int param, double plain) {
    return {GestureBegin(param), GestureValue(param, plain), GestureEnd(param)};
}

// Enter on a focused knob opens the readout's text field with the value
// selected; what is typed replaces it and Enter applies it as one gesture.
// A text that does not read as a value, or Escape, changes nothing.
void TypedValuesApplyAsOneGesture(EditorScenario& t) {
    struct Row {
        int control, param;
        const char* text;
        const char* close;  // the key that closes the field
        double expected;    // NaN: the value stays
    };
    const double stays = std::nan("");
    const Row rows[] = {
        {kControlDrive, kDrive, "7.25", "Return", 7.25},
        {kControlOutput, kOutputCompensation, "-3 dB", "Return", -3.0},
        {kControlDrive, kDrive, "abc", "Return", stays},
        {kControlDrive, kDrive, "9", "Escape", stays},
    };
    ASSERT_TRUE(t.editor->Create(0.0));
    ASSERT_TRUE(t.editor->Attach(t.parent));
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " " + row.close);
        t.editor->SetParameter(kDrive, 5.0);
        t.editor->SetParameter(kOutputCompensation, 0.0);
        t.editor->Run(300);
        const auto [cx, cy] = EditorLayout::Get().CentreOf(row.control);
        Xdo("mousemove " + OnScreen(cx, cy) + " click 1");
        t.editor->Run(300);
        t.editor->TakeGestures();
        const double before = t.editor->HostValue(row.param);
        Keys(t, "Return");
        Type(t, row.text);
        Keys(t, row.close);
        if (std::isnan(row.expected)) {
            EXPECT_EQ(t.editor->TakeGestures(), std::vector<std::string>{});
            EXPECT_NEAR(t.editor->HostValue(row.param), before, 1e-9);
            // A field left open by an unreadable text closes without applying.
            Keys(t, "Escape");
        } else {
            EXPECT_EQ(t.editor->TakeGestures(), OneGesture(row.param, row.expected));
            EXPECT_NEAR(t.editor->HostValue(row.param), row.expected, 1e-4);
        }
    }
    t.CloseLeavingNothing();
}

// On focused Drive (0…10): Up and Right step 1 % of the range, Shift 0.1 %,
// Page Up/Down 10 %, Home back to the default; each key one gesture.
void ArrowsPagesAndHomeStepTheFocusedKnob(EditorScenario& t) {
    OpenAndFocus(t, kControlDrive);
    const struct {
        const char* keys;
        double expected;
    } steps[] = {
        {"Up", 5.1},         {"shift+Up", 5.11}, {"Down", 5.01}, {"Right", 5.11},
        {"shift+Left", 5.1}, {"Prior", 6.1},     {"Next", 5.1},  {"Home", kZaltParams[kDrive].defaultValue},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        Keys(t, step.keys);
        EXPECT_EQ(t.editor->TakeGestures(), OneGesture(kDrive, step.expected));
        EXPECT_NEAR(t.editor->HostValue(kDrive), step.expected, 1e-4);
    }
    t.CloseLeavingNothing();
}

// Tab and Shift+Tab move the focus in reading order. The click focused
// Drive without its mark: the first Tab shows the mark there, the next
// reaches Auto Gain (Space toggles it), then Output; Shift+Tab back past
// Auto Gain and Drive reaches Crosstalk, which Up then steps (1 % of 60 dB).
void TabAndShiftTabMoveTheFocusInReadingOrder(EditorScenario& t) {
    OpenAndFocus(t, kControlDrive);
    Keys(t, "Tab");
    EXPECT_EQ(t.editor->TakeGestures(), std::vector<std::string>{});
    Keys(t, "Tab space");
    EXPECT_EQ(t.editor->TakeGestures(), OneGesture(kAutoGain, 1.0));
    Keys(t, "Tab Up");
    EXPECT_EQ(t.editor->TakeGestures(), OneGesture(kOutputCompensation, 0.4));
    const double crosstalk = kZaltParams[kCrosstalkLevel].defaultValue + 0.6;
    Keys(t, "shift+Tab shift+Tab shift+Tab Up");
    EXPECT_EQ(t.editor->TakeGestures(), OneGesture(kCrosstalkLevel, crosstalk));
    EXPECT_NEAR(t.editor->HostValue(kCrosstalkLevel), crosstalk, 1e-4);
    t.CloseLeavingNothing();
}

const Scenario kScenarios[] = {
    {"ShowsTheSnapshotAndFollowsTheHost", ShowsTheSnapshotAndFollowsTheHost},
    {"DesktopAt192DpiGivesADoubleSizeEditor", DesktopAt192DpiGivesADoubleSizeEditor},
    {"HostScaleGivenBeforeOpening", HostScaleGivenBeforeOpening},
    {"ScaleChangeWhileOpenResizesAndRepaints", ScaleChangeWhileOpenResizesAndRepaints},
    {"DragOnAKnobSendsGestureBeginValuesAndEnd", DragOnAKnobSendsGestureBeginValuesAndEnd},
    {"HoverShowsTheReadoutAndLeavingClearsIt", HoverShowsTheReadoutAndLeavingClearsIt},
    {"ShiftDragMovesAKnobTenTimesFiner", ShiftDragMovesAKnobTenTimesFiner},
    {"DoubleClickResetsAKnobInOneGesture", DoubleClickResetsAKnobInOneGesture},
    {"ResizingTheHostWindowResizesAndRepaints", ResizingTheHostWindowResizesAndRepaints},
    {"ProposedSizesSnapToTheAspectAndRange", ProposedSizesSnapToTheAspectAndRange},
    {"UnusedKeysReachTheHostsWindow", UnusedKeysReachTheHostsWindow},
    {"TypedValuesApplyAsOneGesture", TypedValuesApplyAsOneGesture},
    {"ArrowsPagesAndHomeStepTheFocusedKnob", ArrowsPagesAndHomeStepTheFocusedKnob},
    {"TabAndShiftTabMoveTheFocusInReadingOrder", TabAndShiftTabMoveTheFocusInReadingOrder},
};

}  // namespace

// Each scenario becomes a test "OnScreenScenario.<format>_<scenario>": a
// plain name, so ctest lists it as it is, one process per case.
bool RegisterEditorFormat(const char* name, EditorAdapterFactory make) {
    for (const Scenario& scenario : kScenarios) {
        const std::string test = std::string(name) + "_" + scenario.name;
        ::testing::RegisterTest("OnScreenScenario", test.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [make, &scenario]() -> EditorScenario* { return new EditorScenario(make, scenario); });
    }
    return true;
}

}  // namespace zalt::testing
