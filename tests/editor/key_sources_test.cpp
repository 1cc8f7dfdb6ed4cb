// One key reaching the editor by two paths (the host's onKeyDown and the
// editor's own window) is acted on once, in either order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/key_sources.h"

namespace zalt {
namespace {

using Path = KeySources::Path;

// Plays the editor behind the filter: counts the presses it acts on and
// takes the keys `takes` says.
struct Filtered {
    // What the caller on `path` is told; records when the editor acted.
    bool Deliver(Path path, int code, bool down, std::uint32_t character = 0) {
        EditorKey key;
        key.code = code;
        key.down = down;
        key.character = character;
        bool answer = false;
        if (sources.IsCopy(key, path, answer)) return answer;
        answer = code != EditorKey::kLeft;  // the editor leaves Left to the host
        if (down) acted.push_back(std::string(path == Path::kHost ? "host " : "window ") + std::to_string(code));
        sources.Decided(key, path, answer);
        return answer;
    }
    KeySources sources;
    std::vector<std::string> acted;
};

TEST(KeySources, EachPressActsOnceWhicheverPathComesFirst) {
    const int up = EditorKey::kUp, left = EditorKey::kLeft;
    Filtered f;
    // Window first, the host's copy second: the copy is answered as the first.
    EXPECT_TRUE(f.Deliver(Path::kWindow, up, true));
    EXPECT_TRUE(f.Deliver(Path::kHost, up, true));
    // Held: the window's repeats act again, each copied once by the host.
    EXPECT_TRUE(f.Deliver(Path::kWindow, up, true));
    EXPECT_TRUE(f.Deliver(Path::kHost, up, true));
    f.Deliver(Path::kWindow, up, false);
    f.Deliver(Path::kHost, up, false);
    // Host first.
    EXPECT_TRUE(f.Deliver(Path::kHost, up, true));
    EXPECT_TRUE(f.Deliver(Path::kWindow, up, true));
    f.Deliver(Path::kHost, up, false);
    // Released: the next press acts, on any path.
    EXPECT_TRUE(f.Deliver(Path::kWindow, up, true));
    f.Deliver(Path::kWindow, up, false);
    // A key the editor leaves is left on both paths and acted on once.
    EXPECT_FALSE(f.Deliver(Path::kHost, left, true));
    EXPECT_FALSE(f.Deliver(Path::kWindow, left, true));
    EXPECT_EQ(f.acted, (std::vector<std::string>{"window 1", "window 1", "host 1", "window 1", "host 3"}));
}

TEST(KeySources, OtherCharactersAreToldApartAndForgettingEndsHeldKeys) {
    Filtered f;
    const int other = EditorKey::kOtherCharacter;
    f.Deliver(Path::kWindow, other, true, '.');
    f.Deliver(Path::kHost, other, true, '-');  // another key with the same code
    f.Deliver(Path::kHost, other, true, '.');  // not a copy of '.' any more: '-' is the held one
    f.sources.Forget();
    f.Deliver(Path::kHost, EditorKey::kUp, true);
    f.Deliver(Path::kWindow, EditorKey::kUp, true);  // a copy
    f.sources.Forget();
    f.Deliver(Path::kWindow, EditorKey::kUp, true);  // the release never came: acts
    EXPECT_EQ(f.acted, (std::vector<std::string>{"window 50", "host 50", "host 50", "host 1", "window 1"}));
}

}  // namespace
}  // namespace zalt
