// The editor view on the small test effect with a recording editor: what it
// asks of the editor, how it lends the host's run loop, and whom it keeps alive.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/editor_link.h"
#include "core/ui_run_loop.h"
#include "host_fakes.h"
#include "test_effect.h"
#include "vst3/boundary.h"
#include "vst3/plugin_factory.h"
#include "vst3/vst3_editor_view.h"

namespace zalt::testing {
namespace {

// Records what the view asks; its "window" registers a timer and an fd
// watch with the loop it was given, like the X11 host does.
class RecordingEditor : public EditorLink, UiTimerClient, UiFdClient {
public:
    explicit RecordingEditor(std::vector<std::string>& log) : log_(log) {}
    void ShowParamValue(int, double, bool) override {}
    void CreateSurface() override {}
    int ControlCount() const override { return 0; }
    void ApplyHostValueAt(int, double) override {}
    // The size rounds to the nearest pixel from the 304 × 416 base: at scale 1.5, 304 × 1.5 + 0.5
    // = 456.5 truncates to 456, and 416 gives 624; at scale 2 it gives 608 × 832.
    int Width() const override { return static_cast<int>(304 * scale + 0.5); }
    int Height() const override { return static_cast<int>(416 * scale + 0.5); }
    void SetScale(double s) override {
        // std::to_string prints six decimals, so 1.5 becomes "1.500000" and is logged as "scale
        // 1.50".
        log_.push_back("scale " + std::to_string(s).substr(0, 4));
        scale = s;
    }
    // Only remembers the loop; it is used by the next CreateEditorWindow. The tests expect the
    // view to lend the loop just before creating the window and to take it back ("no loop") right
    // after.
    void UseRunLoop(UiRunLoop* loop) override {
        log_.push_back(loop ? "loop" : "no loop");
        next_ = loop;
    }
    // The parent pointer is logged as a decimal integer, so 0x1234 shows up as "create 4660". A
    // timer with interval 40 and a watch on fd 7 are registered only when a loop was lent.
    void* CreateEditorWindow(void* parent) override {
        log_.push_back("create " + std::to_string(reinterpret_cast<std::uintptr_t>(parent)));
        if (next_) {
            loop_ = next_;
            log_.push_back(std::string("timer ") + (loop_->AddTimer(this, 40) ? "on" : "refused"));
            log_.push_back(std::string("fd ") + (loop_->AddFdWatch(this, 7) ? "on" : "refused"));
        }
        // Registrations made above stay in place even when creation is refused and null is
        // returned.
        window_ = refuse ? nullptr : parent;
        return window_;
    }
    // With tidy false the timer and fd watch stay registered, and the test expects the view itself
    // to unregister them before it lets the loop go.
    void DestroyEditorWindow() override {
        log_.push_back("destroy");
        if (loop_ && tidy) {
            loop_->RemoveTimer(this);
            loop_->RemoveFdWatch(this);
        }
        loop_ = nullptr;
        window_ = nullptr;
    }
    // With `resizable`, every proposed size becomes 456 × 624.
    bool SizeLimits(EditorExtent& smallest, EditorExtent& largest) const override {
        // The smallest size is the scale-1 size and the largest is three times it (304 × 3 = 912,
        // 416 × 3 = 1248).
        smallest = {304, 416};
        largest = {912, 1248};
        return resizable;
    }
    // The proposed size is ignored: a resizable editor always answers 456 × 624, and the
    // host-resizing test checks that the view keeps the rectangle's left and top.
    bool ConstrainSize(EditorExtent& size) const override {
        if (resizable) size = {456, 624};
        return resizable;
    }
    // Logs the size; the tests expect only sizes the host gives unasked to arrive here.
    bool ResizeTo(EditorExtent size) override {
        log_.push_back("resize to " + std::to_string(size.width) + "x" + std::to_string(size.height));
        return true;
    }
    // Both callbacks log, so a test can tell whether a late call from the host still reaches the
    // editor.
    void OnUiTimer() override { log_.push_back("tick"); }
    void OnUiFdReadable(int fd) override { log_.push_back("fd " + std::to_string(fd)); }

    // Public knobs that tests flip directly between calls.
    double scale = 1.0;
    bool resizable = false;
    bool refuse = false;  // window creation fails
    bool tidy = true;     // unregisters what it registered

private:
    std::vector<std::string>& log_;
    // next_ is the loop last lent by the view, and loop_ is the one the window actually registered
    // with, kept for DestroyEditorWindow after the view has withdrawn next_.
    UiRunLoop* next_ = nullptr;
    UiRunLoop* loop_ = nullptr;
    void* window_ = nullptr;
};

// A host loop that holds each handler until unregistered, like real hosts.
class Loop : public Counted<IRunLoop> {
public:
    // The out-pointer is cleared first and only IRunLoop is answered, with one added reference per
    // success. Frame forwards loop queries here, so every loop the view obtains raises this count;
    // the run-loop test expects it back at 1 after removed.
    tresult queryInterface(const TUID queried, void** obj) override {
        *obj = nullptr;
        if (!IidEquals(queried, IRunLoop::iid)) return kNoInterface;
        addRef();
        *obj = static_cast<IRunLoop*>(this);
        return kResultOk;
    }
    // Keeps only the latest handler and adds a reference that this fake never drops, so tests
    // release each handler themselves and expect the count to reach 0.
    tresult registerEventHandler(IEventHandler* h, FileDescriptor fd) override {
        h->addRef();
        fdHandler = h;
        lastFd = fd;
        return kResultOk;
    }
    // Matches by pointer; any other handler gets kResultFalse.
    tresult unregisterEventHandler(IEventHandler* h) override {
        if (h != fdHandler) return kResultFalse;
        fdHandler = nullptr;
        return kResultOk;  // keeps its reference a while, as some hosts do
    }
    // The interval is ignored; the handler is held exactly like an fd handler.
    tresult registerTimer(ITimerHandler* h, TimerInterval) override {
        h->addRef();
        timer = h;
        return kResultOk;
    }
    tresult unregisterTimer(ITimerHandler* h) override {
        if (h != timer) return kResultFalse;
        timer = nullptr;
        return kResultOk;
    }
    ITimerHandler* timer = nullptr;
    IEventHandler* fdHandler = nullptr;
    // Stays -1 until an fd handler is registered.
    FileDescriptor lastFd = -1;
};

// A host frame that offers its loop only when constructed with one; Frame(nullptr) stands for a
// host without a run loop.
class Frame : public Counted<IPlugFrame> {
public:
    explicit Frame(Loop* loop) : loop_(loop) {}
    tresult queryInterface(const TUID queried, void** obj) override {
        // Forwarding means the caller receives a reference counted on the Loop, not on the frame.
        if (loop_ && IidEquals(queried, IRunLoop::iid)) return loop_->queryInterface(queried, obj);
        *obj = nullptr;
        return kNoInterface;
    }
    // Calls onSize back synchronously, as a host completing the request. The host-resizing test
    // relies on this to check that the view's own requests do not reach the editor.
    tresult resizeView(IPlugView* view, ViewRect* r) override {
        resized = *r;
        return view->onSize(r);
    }
    ViewRect resized{};

private:
    Loop* loop_;
};

struct ViewTest : ::testing::Test {
    ViewTest() {
        // The raw pointer stays valid only while the effect, which takes ownership below, is
        // alive.
        auto editor = std::make_unique<RecordingEditor>(log);
        recorder = editor.get();
        fx->AttachEditor(std::move(editor));
        // The editor is attached before initialize, and the handler offers menus so that
        // ShowHostParamMenu has somewhere to go.
        fx->initialize(nullptr);
        handler.offersMenus = true;
        fx->setComponentHandler(&handler);
    }
    ~ViewTest() override {
        // fx is null when a test has already released the effect itself.
        if (fx) {
            fx->terminate();
            fx->release();
        }
    }
    // The effect is given this flag's address; tests read it to see when the effect has been
    // destroyed.
    bool destroyed = false;
    // The effect starts with one reference, held by the fixture; views take their own, so the
    // fixture's release alone may not destroy it.
    TestEffect* fx = new TestEffect(&destroyed);
    std::vector<std::string> log;
    RecordingEditor* recorder = nullptr;
    FakeHandler handler;
    // loop and frame are declared after fx, so they are still alive while the destructor body
    // releases the effect.
    Loop loop;
    Frame frame{&loop};
};

TEST_F(ViewTest, NamesPlatformTypesAndSize) {
    // The view name is matched exactly: a different case, a trailing space, an empty string and
    // null are all refused.
    for (const char* name : {"Editor", "EDITOR", "editor ", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(fx->createView(name), nullptr) << (name ? name : "null");
    IPlugView* view = fx->createView("editor");
    ASSERT_NE(view, nullptr);
    ViewRect r{1, 2, 3, 4};
    // getSize works before attach and overwrites all four fields, giving 0, 0, 304, 416 at scale
    // 1.
    EXPECT_EQ(view->getSize(&r), kResultOk);  // before attached
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 304);
    EXPECT_EQ(r.bottom, 416);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
    const std::pair<const char*, tresult> types[] = {{"X11EmbedWindowID", kResultOk},
                                                     {"HWND", kResultFalse},
                                                     {"x11embedwindowid", kResultFalse},
                                                     {"NSView", kResultFalse},
                                                     {nullptr, kResultFalse}};
    // Only the exact X11 embed type is supported; the comparison is case-sensitive, and null is
    // refused rather than crashing.
    for (const auto& [type, want] : types) EXPECT_EQ(view->isPlatformTypeSupported(type), want);
    // Not resizable because the recorder's resizable flag defaults to false; key and wheel events
    // are declined here.
    EXPECT_EQ(view->canResize(), kResultFalse);
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);
    EXPECT_EQ(view->onWheel(1.0f), kResultFalse);
    view->release();
}

// What hosts hand to onKeyDown: a virtual key (and no character) for the
// moving and editing keys, else the character; modifiers as bits.
TEST(Vst3EditorViewKeys, VirtualKeysCharactersAndModifiers) {
    using namespace vst3::abi::virtual_keys;
    namespace mods = vst3::abi::key_modifiers;
    // One row per host key event: the host's character, virtual key code and modifier bits,
    // followed by the expected EditorKey fields.
    struct Case {
        char16 key;
        int16 keyCode, modifiers;
        int code;
        std::uint32_t character;
        bool shift, control, alt;
    };
    // A virtual key code decides the key even when a character is present, and unknown codes give
    // kNone. Letters share one code per letter while the character keeps its case, kNext maps like
    // kPageDown, kCommand sets control, and kAlternate sets alt.
    const Case cases[] = {
        {0, kTab, 0, EditorKey::kTab, 0, false, false, false},
        {0, kTab, mods::kShift, EditorKey::kTab, 0, true, false, false},
        {0, kReturn, 0, EditorKey::kEnter, 0, false, false, false},
        {0, kEnter, 0, EditorKey::kEnter, 0, false, false, false},
        {0, kEscape, 0, EditorKey::kEscape, 0, false, false, false},
        {0, kBack, 0, EditorKey::kBackspace, 0, false, false, false},
        {0, kDelete, 0, EditorKey::kDelete, 0, false, false, false},
        {0, kHome, 0, EditorKey::kHome, 0, false, false, false},
        {0, kEnd, 0, EditorKey::kEnd, 0, false, false, false},
        {0, kPageUp, 0, EditorKey::kPageUp, 0, false, false, false},
        {0, kPageDown, 0, EditorKey::kPageDown, 0, false, false, false},
        {0, kNext, 0, EditorKey::kPageDown, 0, false, false, false},
        {0, kUp, mods::kShift, EditorKey::kUp, 0, true, false, false},
        {0, kDown, 0, EditorKey::kDown, 0, false, false, false},
        {0, kLeft, mods::kAlternate, EditorKey::kLeft, 0, false, false, true},
        {0, kRight, mods::kCommand, EditorKey::kRight, 0, false, true, false},
        {u' ', kSpace, 0, EditorKey::kSpace, ' ', false, false, false},
        {u'7', 0, 0, EditorKey::kDigit0 + 7, '7', false, false, false},
        {u'a', 0, 0, EditorKey::kLetterA, 'a', false, false, false},
        {u'B', 0, mods::kShift, EditorKey::kLetterA + 1, 'B', true, false, false},
        {u'.', 0, 0, EditorKey::kOtherCharacter, '.', false, false, false},
        {u'-', 0, 0, EditorKey::kOtherCharacter, '-', false, false, false},
        {u'%', 0, mods::kShift, EditorKey::kOtherCharacter, '%', true, false, false},
        {u'\u00e9', 0, 0, EditorKey::kNone, 0, false, false, false},  // not ASCII: not typed
        {0, kInsert, 0, EditorKey::kNone, 0, false, false, false},
        {0, 45, 0, EditorKey::kNone, 0, false, false, false},     // an F key: the host's
        {u'+', 30, 0, EditorKey::kNone, 0, false, false, false},  // a keypad operator key
    };
    for (const Case& c : cases) {
        // Each case is run both pressed and released: only the down flag may change.
        for (const bool down : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "key " << static_cast<int>(c.key) << " code " << c.keyCode
                                              << " modifiers " << c.modifiers << (down ? " down" : " up"));
            // KeyOf is static, so the mapping is checked without any view or editor.
            const EditorKey k = vst3::Vst3EditorView::KeyOf(c.key, c.keyCode, c.modifiers, down);
            EXPECT_EQ(k.code, c.code);
            EXPECT_EQ(k.character, c.character);
            EXPECT_EQ(k.down, down);
            EXPECT_EQ(k.shift, c.shift);
            EXPECT_EQ(k.control, c.control);
            EXPECT_EQ(k.alt, c.alt);
        }
    }
}

TEST_F(ViewTest, LendsTheHostsRunLoopToTheEditorWindow) {
    IPlugView* view = fx->createView("editor");
    view->setFrame(&frame);
    // The log order shows the loop is lent before the window is made and withdrawn right after.
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(log, (std::vector<std::string>{"loop", "create 4660", "timer on", "fd on", "no loop"}));
    // The effect core notes the opening here and adds "closing " on removed.
    EXPECT_EQ(fx->core.notices, "opened ");
    ASSERT_NE(loop.timer, nullptr);
    ASSERT_NE(loop.fdHandler, nullptr);
    EXPECT_EQ(loop.lastFd, 7);
    // Raw pointers are kept because the fake loop still holds these handlers after unregistering,
    // and the test must release them at the end.
    ITimerHandler* timer = loop.timer;
    IEventHandler* fd = loop.fdHandler;
    log.clear();
    timer->onTimer();
    fd->onFDIsSet(7);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "fd 7"}));
    // A second attach while already attached is refused.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultFalse);

    log.clear();
    // The tidy editor unregisters its own timer and fd watch in DestroyEditorWindow, so the loop's
    // slots are empty afterwards.
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(log, std::vector<std::string>{"destroy"});
    EXPECT_EQ(fx->core.notices, "opened closing ");
    EXPECT_EQ(loop.timer, nullptr);
    // The Loop member's own initial reference is all that remains once the view has released what
    // it queried through the frame.
    EXPECT_EQ(loop.refs, 1);  // the view let go of the loop
    // The host still holds the handlers: a late call reaches nobody.
    log.clear();
    // The handlers outlive the window, so after removal they must no longer forward to the editor.
    timer->onTimer();
    fd->onFDIsSet(7);
    EXPECT_TRUE(log.empty());
    // A release returning 0 shows that the host's reference was the last one and the view kept
    // none.
    EXPECT_EQ(timer->release(), 0u);
    EXPECT_EQ(fd->release(), 0u);
    // Removing twice is refused.
    EXPECT_EQ(view->removed(), kResultFalse);

    // An editor that forgets its registrations: the view undoes them before
    // it lets the loop go.
    recorder->tidy = false;
    // The view must unregister the handlers the untidy editor left behind; the loop's slots are
    // empty afterwards.
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultOk);
    timer = loop.timer;
    fd = loop.fdHandler;
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(loop.timer, nullptr);
    EXPECT_EQ(loop.fdHandler, nullptr);
    EXPECT_EQ(timer->release(), 0u);
    EXPECT_EQ(fd->release(), 0u);
    view->release();
}

TEST_F(ViewTest, AttachFaultsAndOtherPlatformTypes) {
    IPlugView* view = fx->createView("editor");
    Frame noLoop(nullptr);
    // With no run loop on offer, the editor never registers a timer or fd watch.
    view->setFrame(&noLoop);
    // A window that cannot be made: a result code, and the view is not attached.
    recorder->refuse = true;
    // The window refusal surfaces as kResultFalse and leaves the view detached, so the following
    // removed is refused too.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(5), "X11EmbedWindowID"), kResultFalse);
    EXPECT_EQ(view->removed(), kResultFalse);
    recorder->refuse = false;
    // A null parent is rejected as an argument error before any window is attempted.
    EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), kInvalidArgument);
    log.clear();
    // Another platform's type: no window, still attached.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(5), "HWND"), kResultOk);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(log, std::vector<std::string>{"destroy"});
    view->release();
}

TEST_F(ViewTest, MenusGoThroughTheFirstOpenViewAndViewsKeepThePluginAlive) {
    IPlugView* a = fx->createView("editor");
    IPlugView* b = fx->createView("editor");
    // Menus go through the handler with the first live view; once a is released, b takes over.
    fx->ShowHostParamMenu(1, 40, 50);
    EXPECT_EQ(handler.menuView, a);
    EXPECT_EQ(handler.menu.popups, (std::vector<std::pair<int, int>>{{40, 50}}));
    a->release();
    fx->ShowHostParamMenu(1, 41, 51);
    EXPECT_EQ(handler.menuView, b);
    b->release();
    // Reset so the next call can show that no view is handed over once all views are gone.
    handler.menuView = nullptr;
    fx->ShowHostParamMenu(1, 42, 52);
    EXPECT_EQ(handler.menuView, nullptr);

    // Resize requests go to the first view's frame, whose onSize ends them.
    IPlugView* c = fx->createView("editor");
    // Without a frame there is nobody to ask, so the change is refused.
    EXPECT_FALSE(fx->EditorSizeChanged(300, 200));  // no frame yet
    c->setFrame(&frame);
    // The request reaches the frame's resizeView as a rectangle from 0,0 to 300,200.
    EXPECT_TRUE(fx->EditorSizeChanged(300, 200));
    EXPECT_EQ(frame.resized.right, 300);
    EXPECT_EQ(frame.resized.bottom, 200);

    // The host lets the plug-in go first: the view keeps it until it goes.
    fx->terminate();
    fx->setComponentHandler(nullptr);
    EXPECT_EQ(fx->release(), 1u);
    fx = nullptr;
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(c->release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST_F(ViewTest, ContentScaleSetsThePhysicalSizeAndResizesAnOpenView) {
    IPlugView* view = fx->createView("editor");
    void* found = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &found), kResultOk);
    auto* scaling = static_cast<IPlugViewContentScaleSupport*>(found);
    view->setFrame(&frame);

    // Before attach: only the size getSize answers.
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
    ViewRect r{};
    view->getSize(&r);
    EXPECT_EQ(r.right, 608);
    EXPECT_EQ(r.bottom, 832);
    EXPECT_EQ(frame.resized.right, 0) << "nothing to resize yet";

    // While attached: the frame is asked for the new physical size.
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultOk);
    ITimerHandler* timer = loop.timer;
    IEventHandler* fd = loop.fdHandler;
    // While attached, the 1.5 factor makes the view ask the frame for 456 × 624 through
    // resizeView.
    EXPECT_EQ(scaling->setContentScaleFactor(1.5f), kResultOk);
    EXPECT_EQ(frame.resized.right, 456);
    EXPECT_EQ(frame.resized.bottom, 624);
    frame.resized = ViewRect{};
    // The same factor again yields the same size, so no request is made.
    EXPECT_EQ(scaling->setContentScaleFactor(1.5f), kResultOk);
    EXPECT_EQ(frame.resized.right, 0) << "an unchanged size asks for nothing";

    log.clear();
    // Zero, negative, NaN and infinite factors are refused before SetScale, so the log stays empty
    // and the editor keeps 1.5.
    for (float bad : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(scaling->setContentScaleFactor(bad), kInvalidArgument) << bad;
    EXPECT_TRUE(log.empty()) << "bad factors never reach the editor";
    EXPECT_EQ(recorder->scale, 1.5);

    // removed unregisters the handlers, but the fake loop still holds them until the releases
    // below.
    view->removed();
    // The host lets go of the handlers it still held.
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(fd, nullptr);
    EXPECT_EQ(timer->release(), 0u);
    EXPECT_EQ(fd->release(), 0u);
    scaling->release();
    view->release();
}

// The host's resizing: canResize and checkSizeConstraint answer what the
// editor says (the rectangle keeping its place), and a size the host gives
// unasked is the user's and goes to the editor; the size the view asked the
// frame for itself does not.
TEST_F(ViewTest, HostResizingReachesTheEditorButItsOwnRequestsDoNot) {
    IPlugView* view = fx->createView("editor");
    view->setFrame(&frame);
    ViewRect r{10, 20, 500, 700};
    // A fixed-size editor refuses the check, whatever the rectangle.
    EXPECT_EQ(view->checkSizeConstraint(&r), kResultFalse) << "a fixed-size editor";
    recorder->resizable = true;
    EXPECT_EQ(view->canResize(), kResultTrue);
    // The 490 × 680 rectangle (500 − 10, 700 − 20) is constrained to 456 × 624 and placed at its
    // old corner: right 10 + 456 = 466, bottom 20 + 624 = 644.
    ASSERT_EQ(view->checkSizeConstraint(&r), kResultTrue);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{10, 20, 466, 644}));
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultOk);
    ITimerHandler* timer = loop.timer;
    IEventHandler* fd = loop.fdHandler;
    log.clear();
    ViewRect dragged{0, 0, 456, 624};
    // An onSize the view did not ask for is the user's and is passed to ResizeTo.
    EXPECT_EQ(view->onSize(&dragged), kResultOk);
    EXPECT_EQ(log, std::vector<std::string>{"resize to 456x624"});
    log.clear();
    // EditorSizeChanged makes the frame call onSize synchronously; the view recognizes its own
    // request and does not echo it to the editor.
    EXPECT_TRUE(fx->EditorSizeChanged(608, 832));
    EXPECT_EQ(frame.resized.right, 608);
    EXPECT_EQ(log, std::vector<std::string>{}) << "the frame's onSize answers our own request";
    // A null rectangle is an argument error.
    EXPECT_EQ(view->onSize(nullptr), kInvalidArgument);
    view->removed();
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(fd, nullptr);
    EXPECT_EQ(timer->release(), 0u);
    EXPECT_EQ(fd->release(), 0u);
    view->release();
}

// Every object the module hands out answers exactly its own ids, each through
// the face a host expects, with one more reference per answer; anything else
// gets kNoInterface and a null pointer, and a missing id or out-pointer is refused.
TEST_F(ViewTest, EveryObjectAnswersItsOwnIdsAndNothingElse) {
    IPlugView* view = fx->createView("editor");
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultOk);
    ITimerHandler* timer = loop.timer;
    IEventHandler* fd = loop.fdHandler;
    ASSERT_TRUE(timer && fd);
    // The factory's creator returns null; only interface queries on the factory are exercised
    // here.
    IPluginFactory* factory = vst3::AcquirePluginFactory([]() -> vst3::Vst3Plugin* { return nullptr; });
    ASSERT_NE(factory, nullptr);
    auto* factory3 = static_cast<IPluginFactory3*>(factory);
    // The expected pointer is taken through Vst3EditorView so it matches the adjusted base address
    // that queryInterface must return.
    auto* scaling = static_cast<IPlugViewContentScaleSupport*>(static_cast<vst3::Vst3EditorView*>(view));
    IComponent* component = fx;

    // A null expected pointer means the query must fail with kNoInterface.
    struct Answer {
        Tuid iid;
        void* expected;  // null: kNoInterface
    };
    struct Object {
        const char* name;
        FUnknown* object;
        std::vector<Answer> answers;
    } objects[] = {
        {"component",
         component,
         {{FUnknown::iid, component},
          {IPluginBase::iid, static_cast<IPluginBase*>(component)},
          {IComponent::iid, component},
          {IAudioProcessor::iid, static_cast<IAudioProcessor*>(fx)},
          {IEditController::iid, static_cast<IEditController*>(fx)},
          {IEditController2::iid, static_cast<IEditController2*>(fx)},
          {IUnitInfo::iid, static_cast<IUnitInfo*>(fx)},
          {IConnectionPoint::iid, nullptr},
          {IPlugView::iid, nullptr}}},
        {"factory",
         factory,
         {{FUnknown::iid, factory3},
          {IPluginFactory::iid, factory3},
          {IPluginFactory2::iid, factory3},
          {IPluginFactory3::iid, factory3},
          {IComponent::iid, nullptr}}},
        {"view",
         view,
         {{FUnknown::iid, view},
          {IPlugView::iid, view},
          {IPlugViewContentScaleSupport::iid, scaling},
          {IPlugFrame::iid, nullptr},
          {IComponent::iid, nullptr}}},
        {"timer handler", timer, {{FUnknown::iid, timer}, {ITimerHandler::iid, timer}, {IEventHandler::iid, nullptr}}},
        {"fd handler", fd, {{FUnknown::iid, fd}, {IEventHandler::iid, fd}, {ITimerHandler::iid, nullptr}}},
    };
    for (const Object& o : objects) {
        SCOPED_TRACE(o.name);
        for (const Answer& a : o.answers) {
            // There is no count getter, so the count is read as addRef's result minus one and the
            // extra reference is then dropped.
            const uint32 before = o.object->addRef() - 1;
            o.object->release();
            // Seeded with a non-null value so a failed query is seen to write null.
            void* p = reinterpret_cast<void*>(1);
            EXPECT_EQ(o.object->queryInterface(a.iid, &p), a.expected ? kResultOk : kNoInterface);
            EXPECT_EQ(p, a.expected);
            const uint32 after = o.object->addRef() - 1;
            o.object->release();
            // A successful query must add exactly one reference, and a failed one none.
            EXPECT_EQ(after, before + (a.expected ? 1u : 0u));
            // Drops the reference the successful query added.
            if (p) static_cast<FUnknown*>(p)->release();
        }
        void* p = reinterpret_cast<void*>(1);
        // Clears earlier records; a null id must be refused under the rule "queried" and a null
        // out-pointer under "obj".
        ForgetBrokenRules();
        EXPECT_EQ(o.object->queryInterface(nullptr, &p), kInvalidArgument);
        EXPECT_EQ(p, nullptr);
        ASSERT_NE(LastBrokenRule().rule, nullptr);
        EXPECT_STREQ(LastBrokenRule().rule, "queried");
        EXPECT_EQ(o.object->queryInterface(FUnknown::iid, nullptr), kInvalidArgument);
        EXPECT_STREQ(LastBrokenRule().rule, "obj");
    }

    // The factory is released to zero here, so it lives only for this test's queries.
    EXPECT_EQ(factory->release(), 0u);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(timer->release(), 0u);
    EXPECT_EQ(fd->release(), 0u);
    view->release();
}

TEST(EditorViewWithoutEditor, RefusesWhatNeedsOne) {
    bool destroyed = false;
    auto* fx = new TestEffect(&destroyed);
    // No editor was attached, yet a view is still created; everything that needs an editor is
    // refused.
    IPlugView* view = fx->createView("editor");
    ASSERT_NE(view, nullptr);
    ViewRect r{};
    EXPECT_EQ(view->getSize(&r), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultFalse);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(5), "X11EmbedWindowID"), kResultFalse);
    // The null check comes first, so a missing rectangle is an argument error even without an
    // editor.
    EXPECT_EQ(view->onSize(nullptr), kInvalidArgument);
    void* scaling = nullptr;
    // The scale interface is still offered, but setting a factor fails with kResultFalse.
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &scaling), kResultOk);
    EXPECT_EQ(static_cast<IPlugViewContentScaleSupport*>(scaling)->setContentScaleFactor(2.0f), kResultFalse);
    static_cast<IPlugViewContentScaleSupport*>(scaling)->release();
    view->release();
    // Only the effect's initial reference remains once the view is released, so this release
    // destroys it.
    fx->release();
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace zalt::testing
