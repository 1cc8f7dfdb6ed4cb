// The editor host every format adapts onto: window life and notices, the
// host loop's registrations, the host's scale, keys.
#include "core/editor_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zalt {
namespace {

struct Model : EditorModel {
    const PlugParam* ParamAt(int) const override { return nullptr; }
    void ParameterEditedInEditor(int, double) override {}
    void HostEditBegin(int) override {}
    void HostEditEnd(int) override {}
    void ShowHostParamMenu(int, int, int) override {}
    std::int32_t BindingKind() const override { return 1; }
    bool EditorSizeChanged(std::int32_t w, std::int32_t h) override {
        log.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
        return true;
    }
    void EditorOpened() override { log.push_back("opened"); }
    void EditorClosing() override { log.push_back("closing"); }
    std::vector<std::string> log;
};

// Its window registers a timer and an fd watch with the loop it is given and
// forgets to remove them, unless `tidy`; `failOpen` registers, then fails.
struct Editor : EditorLink, UiTimerClient, UiFdClient {
    void ShowParamValue(int, double, bool) override {}
    void CreateSurface() override {}
    int ControlCount() const override { return 0; }
    void ApplyHostValueAt(int, double) override {}
    int Width() const override { return static_cast<int>(std::lround(304 * scale)); }
    int Height() const override { return static_cast<int>(std::lround(416 * scale)); }
    void SetScale(double s) override { scale = s; }
    double Scale() const override { return scale; }
    void UseRunLoop(UiRunLoop* l) override { next = l; }
    void* CreateEditorWindow(void* parent) override {
        if (!next) return nullptr;
        loop = next;
        loop->AddTimer(this, 40);
        loop->AddFdWatch(this, 7);
        return failOpen ? nullptr : parent;
    }
    void DestroyEditorWindow() override {
        if (tidy && loop) {
            loop->RemoveTimer(this);
            loop->RemoveFdWatch(this);
        }
        ++destroyed;
    }
    bool OnKey(const EditorKey& key) override {
        keys.push_back(key.code);
        return key.code == takes;
    }
    void OnUiTimer() override { ++ticks; }
    void OnUiFdReadable(int) override { ++reads; }

    double scale = 1.0;
    UiRunLoop* next = nullptr;
    UiRunLoop* loop = nullptr;
    bool tidy = false, failOpen = false;
    int destroyed = 0, ticks = 0, reads = 0, takes = EditorKey::kNone;
    std::vector<int> keys;
};

// Hands out keys 1, 2, … and keeps what is registered now.
struct HostLoop : HostUiLoop {
    bool RegisterTimer(int, std::uintptr_t& key) override { return Register(key); }
    bool RegisterFd(int, std::uintptr_t& key) override { return Register(key); }
    void UnregisterTimer(std::uintptr_t key) override { Drop(key); }
    void UnregisterFd(std::uintptr_t key) override { Drop(key); }
    bool Register(std::uintptr_t& key) {
        if (refuse) return false;
        live.push_back(key = ++last);
        return true;
    }
    void Drop(std::uintptr_t key) {
        for (auto it = live.begin(); it != live.end(); ++it)
            if (*it == key) return (void)live.erase(it);
        ADD_FAILURE() << "unregistered twice or never registered: " << key;
    }
    std::vector<std::uintptr_t> live;
    std::uintptr_t last = 0;
    bool refuse = false;
};

void* const kParent = reinterpret_cast<void*>(std::uintptr_t{0x1234});

// An editor host over the recording parts, with the loop or without one.
struct Hosted {
    explicit Hosted(bool withLoop = true) : host(model, &editor, withLoop ? &loop : nullptr) {}
    Model model;
    Editor editor;
    HostLoop loop;
    EditorHost host;
};

// What an editor leaves registered goes at close, whether it tidies up or
// not, and the host's late calls with those keys reach nobody. A window that
// fails after registering leaves nothing registered and sends no notice.
TEST(EditorHost, RegistrationsGoWithTheWindow) {
    for (const bool tidy : {false, true}) {
        SCOPED_TRACE(tidy ? "editor removes its own" : "editor leaves them");
        Hosted h;
        h.editor.tidy = tidy;
        ASSERT_TRUE(h.host.Open(kParent));
        EXPECT_EQ(h.host.Window(), kParent);
        ASSERT_EQ(h.loop.live.size(), 2u);
        EXPECT_EQ(h.host.RegistrationCount(), 2);
        h.host.TimerFired(h.loop.live[0]);
        h.host.FdReadable(h.loop.live[1], 7);
        h.host.TimerFired(999);  // a key of no registration
        EXPECT_EQ(h.editor.ticks, 1);
        EXPECT_EQ(h.editor.reads, 1);
        h.host.Close();
        EXPECT_TRUE(h.loop.live.empty());
        EXPECT_EQ(h.host.RegistrationCount(), 0);
        EXPECT_EQ(h.host.Window(), nullptr);
        h.host.TimerFired(1);
        h.host.FdReadable(2, 7);
        EXPECT_EQ(h.editor.ticks + h.editor.reads, 2) << "a late host call reached a closed editor";
    }

    Hosted h;
    h.editor.failOpen = true;
    EXPECT_FALSE(h.host.Open(kParent));
    EXPECT_FALSE(h.host.IsOpen());
    EXPECT_TRUE(h.loop.live.empty());
    EXPECT_TRUE(h.model.log.empty());
}

// Without a host loop (or when it refuses) the editor's registrations fail
// and the window still opens.
TEST(EditorHost, OpensWithoutALoop) {
    for (const bool withLoop : {false, true}) {
        Hosted h(withLoop);
        h.loop.refuse = true;
        EXPECT_TRUE(h.host.Open(kParent));
        EXPECT_EQ(h.host.RegistrationCount(), 0);
    }
}

// Opened once per open and closing once per close, also when the window is
// made anew under another parent or the host embeds in a window type we do
// not draw into; closing what is not open tells nothing; the host going
// away closes an open window. No editor: nothing opens.
TEST(EditorHost, NoticesFrameEachOpening) {
    Model model;
    Editor editor;
    {
        EditorHost host(model, &editor, nullptr);
        host.Close();
        EXPECT_TRUE(host.Open(kParent));
        EXPECT_TRUE(host.Open(reinterpret_cast<void*>(std::uintptr_t{0x5678})));
        host.Close();
        host.Close();
        EXPECT_TRUE(host.Open(nullptr));
        EXPECT_TRUE(host.IsOpen());
        EXPECT_EQ(host.Window(), nullptr);
    }
    EXPECT_EQ(model.log, (std::vector<std::string>{"opened", "closing", "opened", "closing"}));
    EXPECT_EQ(editor.destroyed, 2);

    Model alone;
    EditorHost none(alone, nullptr, nullptr);
    EXPECT_FALSE(none.Open(kParent));
    EXPECT_FALSE(none.SetScale(2.0));
    EXPECT_FALSE(none.Key(EditorKey{}));
    EXPECT_EQ(none.Size(), EditorExtent{});
    EXPECT_TRUE(alone.log.empty());
}

// A host's scale must be a finite positive number; an open window that
// changes size asks the host for the new one, a closed one or an unchanged
// size asks nothing.
TEST(EditorHost, ScaleAsksForTheNewSizeOnlyWhenOpenAndChanged) {
    Model model;
    Editor editor;
    EditorHost host(model, &editor, nullptr);
    for (const double bad :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(host.SetScale(bad)) << bad;
    EXPECT_TRUE(host.SetScale(2.0));
    EXPECT_EQ(host.Size(), (EditorExtent{608, 832}));
    EXPECT_TRUE(model.log.empty()) << "no window, nothing to ask";
    ASSERT_TRUE(host.Open(kParent));
    EXPECT_TRUE(host.SetScale(2.0));
    EXPECT_TRUE(host.SetScale(1.5));
    EXPECT_EQ(host.Scale(), 1.5);
    EXPECT_EQ(model.log, (std::vector<std::string>{"opened", "size 456x624"}));
}

// Keys reach the editor only while it is open, releases too, and the
// editor's answer is the format's.
TEST(EditorHost, KeysGoToTheOpenEditor) {
    Model model;
    Editor editor;
    editor.takes = EditorKey::kSpace;
    EditorHost host(model, &editor, nullptr);
    EditorKey space;
    space.code = EditorKey::CodeOfCharacter(' ');
    EXPECT_FALSE(host.Key(space));
    EXPECT_TRUE(editor.keys.empty());
    ASSERT_TRUE(host.Open(kParent));
    EditorKey a;
    a.code = EditorKey::CodeOfCharacter('A');
    EXPECT_FALSE(host.Key(a));
    EXPECT_TRUE(host.Key(space));
    EXPECT_EQ(editor.keys, (std::vector<int>{EditorKey::kLetterA, EditorKey::kSpace}));
}

TEST(EditorKey, CodesOfTypedCharacters) {
    const struct {
        std::uint32_t character;
        int code;
    } cases[] = {{' ', EditorKey::kSpace},          {'0', EditorKey::kDigit0},
                 {'9', EditorKey::kDigit0 + 9},     {'a', EditorKey::kLetterA},
                 {'Z', EditorKey::kLetterA + 25},   {'z', EditorKey::kLetterA + 25},
                 {'@', EditorKey::kOtherCharacter}, {'~', EditorKey::kOtherCharacter},
                 {0x7F, EditorKey::kNone},          {0, EditorKey::kNone},
                 {0xE9, EditorKey::kNone}};
    for (const auto& c : cases) EXPECT_EQ(EditorKey::CodeOfCharacter(c.character), c.code) << c.character;
}

}  // namespace
}  // namespace zalt
