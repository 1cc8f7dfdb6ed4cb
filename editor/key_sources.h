#pragma once
#include <cstdint>

#include "core/editor_key.h"

namespace zalt {

// Some hosts hand a key to the plug-in's view (VST 3 onKeyDown) while the
// editor's own window receives the same key from the window system, in
// either order. Each press is acted on once: a press is remembered with the
// path that brought it until a release, and the other path's press of a
// held key gets the first answer without reaching the editor again. Repeats
// from the path that brought the key act again (a held arrow keeps
// stepping). Releases always go on: the editor ignores one it did not take.
// Plain data: UI thread, no allocation.
class KeySources {
public:
    enum class Path : std::uint8_t { kWindow, kHost };

    // True when `key` is the other path's copy of a held press; `answer` is
    // then what the first one was told. False: the editor decides, and
    // Decided records its answer.
    bool IsCopy(const EditorKey& key, Path path, bool& answer) const {
        const Held* h = Find(key);
        if (!key.down || h == nullptr || !h->held || h->path == path) return false;
        if (key.code == EditorKey::kOtherCharacter && h->character != key.character) return false;
        answer = h->taken;
        return true;
    }
    void Decided(const EditorKey& key, Path path, bool taken) {
        if (Held* h = const_cast<Held*>(Find(key))) *h = key.down ? Held{true, path, taken, key.character} : Held{};
    }
    // Focus went elsewhere: releases may never come.
    void Forget() {
        for (Held& h : held_) h = Held{};
    }

private:
    struct Held {
        bool held = false;
        Path path = Path::kWindow;
        bool taken = false;
        std::uint32_t character = 0;
    };
    const Held* Find(const EditorKey& key) const {
        return key.code >= 0 && key.code <= EditorKey::kOtherCharacter ? &held_[key.code] : nullptr;
    }
    Held held_[EditorKey::kOtherCharacter + 1];
};

}  // namespace zalt
