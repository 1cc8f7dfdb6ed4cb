// The gui, timer-support, posix-fd-support and context-menu extensions.
// Every call is main-thread; sizes on x11 and win32 are physical pixels.
#pragma once

#include "clap/abi/entry.h"

namespace zalt::clap::abi {

namespace window_api {
// These strings go in Window::api and in the api argument of isApiSupported and create.
// getPreferredApi hands one back through its out-pointer.
inline constexpr const char kWin32[] = "win32";
inline constexpr const char kX11[] = "x11";
inline constexpr const char kWayland[] = "wayland";
inline constexpr const char kCocoa[] = "cocoa";
}  // namespace window_api

// struct clap_window: `api` names which union member holds the handle. The
// X11 id is an unsigned long (4 bytes on Windows, where it is never read).
struct Window {
    const char* api;
    // Only the member named by api is meaningful. All four members start at offset 8. Because
    // cocoa, win32 and ptr are pointers, the union is 8 bytes even where unsigned long is only 4.
    union {
        void* cocoa;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};
// The api pointer takes 8 bytes and the 8-byte union follows it, giving 16 bytes.
static_assert(sizeof(Window) == 16 && alignof(Window) == 8);
static_assert(offsetof(Window, x11) == 8 && offsetof(Window, win32) == 8 && offsetof(Window, ptr) == 8);

// struct clap_gui_resize_hints.
struct GuiResizeHints {
    // The three bools take bytes 0, 1 and 2. Byte 3 is padding so that the first uint32_t lands on
    // 4, and the second lands on 8, for a total of 12.
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    std::uint32_t aspectRatioWidth;
    std::uint32_t aspectRatioHeight;
};
static_assert(sizeof(GuiResizeHints) == 12 && alignof(GuiResizeHints) == 4);
static_assert(offsetof(GuiResizeHints, canResizeVertically) == 1 &&
              offsetof(GuiResizeHints, preserveAspectRatio) == 2 && offsetof(GuiResizeHints, aspectRatioWidth) == 4 &&
              offsetof(GuiResizeHints, aspectRatioHeight) == 8);

// struct clap_plugin_gui.
struct PluginGui {
    bool(ZALT_CLAP_ABI* isApiSupported)(const Plugin* plugin, const char* api, bool isFloating);
    // The chosen api and floating mode are written through the two out-pointers, and the bool
    // reports whether a choice was given.
    bool(ZALT_CLAP_ABI* getPreferredApi)(const Plugin* plugin, const char** api, bool* isFloating);
    bool(ZALT_CLAP_ABI* create)(const Plugin* plugin, const char* api, bool isFloating);
    void(ZALT_CLAP_ABI* destroy)(const Plugin* plugin);
    bool(ZALT_CLAP_ABI* setScale)(const Plugin* plugin, double scale);
    // width and height are passed by pointer so the call can write sizes back. adjustSize takes
    // the same pair of pointers.
    bool(ZALT_CLAP_ABI* getSize)(const Plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool(ZALT_CLAP_ABI* canResize)(const Plugin* plugin);
    bool(ZALT_CLAP_ABI* getResizeHints)(const Plugin* plugin, GuiResizeHints* hints);
    bool(ZALT_CLAP_ABI* adjustSize)(const Plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool(ZALT_CLAP_ABI* setSize)(const Plugin* plugin, std::uint32_t width, std::uint32_t height);
    // setParent and setTransient both take a Window whose api field chooses the handle member
    // read.
    bool(ZALT_CLAP_ABI* setParent)(const Plugin* plugin, const Window* window);
    bool(ZALT_CLAP_ABI* setTransient)(const Plugin* plugin, const Window* window);
    void(ZALT_CLAP_ABI* suggestTitle)(const Plugin* plugin, const char* title);
    bool(ZALT_CLAP_ABI* show)(const Plugin* plugin);
    bool(ZALT_CLAP_ABI* hide)(const Plugin* plugin);
};
static_assert(sizeof(PluginGui) == 120 && alignof(PluginGui) == 8);
static_assert(offsetof(PluginGui, getPreferredApi) == 8 && offsetof(PluginGui, create) == 16 &&
              offsetof(PluginGui, destroy) == 24 && offsetof(PluginGui, setScale) == 32 &&
              offsetof(PluginGui, getSize) == 40 && offsetof(PluginGui, canResize) == 48 &&
              offsetof(PluginGui, getResizeHints) == 56 && offsetof(PluginGui, adjustSize) == 64 &&
              offsetof(PluginGui, setSize) == 72 && offsetof(PluginGui, setParent) == 80 &&
              offsetof(PluginGui, setTransient) == 88 && offsetof(PluginGui, suggestTitle) == 96 &&
              offsetof(PluginGui, show) == 104 && offsetof(PluginGui, hide) == 112);

// struct clap_host_gui: thread-safe.
struct HostGui {
    void(ZALT_CLAP_ABI* resizeHintsChanged)(const Host* host);
    // The bool is the host's answer to the requested width and height.
    bool(ZALT_CLAP_ABI* requestResize)(const Host* host, std::uint32_t width, std::uint32_t height);
    bool(ZALT_CLAP_ABI* requestShow)(const Host* host);
    bool(ZALT_CLAP_ABI* requestHide)(const Host* host);
    void(ZALT_CLAP_ABI* closed)(const Host* host, bool wasDestroyed);
};
static_assert(sizeof(HostGui) == 40 && offsetof(HostGui, requestResize) == 8 && offsetof(HostGui, requestShow) == 16 &&
              offsetof(HostGui, requestHide) == 24 && offsetof(HostGui, closed) == 32);

// struct clap_plugin_timer_support.
struct PluginTimerSupport {
    void(ZALT_CLAP_ABI* onTimer)(const Plugin* plugin, Id timerId);
};
static_assert(sizeof(PluginTimerSupport) == 8);

// struct clap_host_timer_support: the host may stretch the period.
struct HostTimerSupport {
    // The host writes the new timer's Id through timerId. The same Id is later passed to
    // PluginTimerSupport::onTimer and to unregisterTimer.
    bool(ZALT_CLAP_ABI* registerTimer)(const Host* host, std::uint32_t periodMs, Id* timerId);
    bool(ZALT_CLAP_ABI* unregisterTimer)(const Host* host, Id timerId);
};
static_assert(sizeof(HostTimerSupport) == 16 && offsetof(HostTimerSupport, unregisterTimer) == 8);

namespace posix_fd {
// These bits are ORed into the flags of registerFd and modifyFd, and arrive in onFd's flags.
inline constexpr std::uint32_t kRead = 1;
inline constexpr std::uint32_t kWrite = 2;
inline constexpr std::uint32_t kError = 4;
}  // namespace posix_fd

// struct clap_plugin_posix_fd_support: level-triggered.
struct PluginPosixFdSupport {
    void(ZALT_CLAP_ABI* onFd)(const Plugin* plugin, int fd, std::uint32_t flags);
};
static_assert(sizeof(PluginPosixFdSupport) == 8);

// struct clap_host_posix_fd_support.
struct HostPosixFdSupport {
    bool(ZALT_CLAP_ABI* registerFd)(const Host* host, int fd, std::uint32_t flags);
    bool(ZALT_CLAP_ABI* modifyFd)(const Host* host, int fd, std::uint32_t flags);
    bool(ZALT_CLAP_ABI* unregisterFd)(const Host* host, int fd);
};
static_assert(sizeof(HostPosixFdSupport) == 24 && offsetof(HostPosixFdSupport, modifyFd) == 8 &&
              offsetof(HostPosixFdSupport, unregisterFd) == 16);

// ---------------------------------------------------------------- context menu
// Both sides; every call on the main thread.

namespace ext {
// The two ids are different strings, so a getExtension that accepts both must compare against
// each.
inline constexpr const char kContextMenu[] = "clap.context-menu/1";
inline constexpr const char kContextMenuDraft[] = "clap.context-menu.draft/0";
}  // namespace ext

namespace context_menu {
// The target kinds fill ContextMenuTarget::kind. kItemEntry is an item kind for
// ContextMenuBuilder's addItem and supports.
inline constexpr std::uint32_t kTargetGlobal = 0;
inline constexpr std::uint32_t kTargetParam = 1;
inline constexpr std::uint32_t kItemEntry = 0;
}  // namespace context_menu

// struct clap_context_menu_target; a null target is the global context.
struct ContextMenuTarget {
    std::uint32_t kind;
    // With kTargetParam, id holds a parameter Id.
    Id id;
};
static_assert(sizeof(ContextMenuTarget) == 8 && alignof(ContextMenuTarget) == 4 &&
              offsetof(ContextMenuTarget, id) == 4);

// struct clap_context_menu_entry.
struct ContextMenuEntry {
    // The label pointer takes 8 bytes and the bool sits at 8. Bytes 9–11 are padding, so actionId
    // is 4-aligned at 12, for 16 bytes in all.
    const char* label;
    bool isEnabled;
    Id actionId;
};
static_assert(sizeof(ContextMenuEntry) == 16 && offsetof(ContextMenuEntry, isEnabled) == 8 &&
              offsetof(ContextMenuEntry, actionId) == 12);

// struct clap_context_menu_builder: valid only during the call that hands it over.
struct ContextMenuBuilder {
    void* ctx;
    // addItem takes the kind plus an untyped pointer to that kind's data. supports lets the caller
    // check a kind before adding it.
    bool(ZALT_CLAP_ABI* addItem)(const ContextMenuBuilder* builder, std::uint32_t itemKind, const void* itemData);
    bool(ZALT_CLAP_ABI* supports)(const ContextMenuBuilder* builder, std::uint32_t itemKind);
};
static_assert(sizeof(ContextMenuBuilder) == 24 && offsetof(ContextMenuBuilder, supports) == 16);

// struct clap_plugin_context_menu.
struct PluginContextMenu {
    bool(ZALT_CLAP_ABI* populate)(const Plugin* plugin, const ContextMenuTarget* target,
                                  const ContextMenuBuilder* builder);
    bool(ZALT_CLAP_ABI* perform)(const Plugin* plugin, const ContextMenuTarget* target, Id actionId);
};
static_assert(sizeof(PluginContextMenu) == 16);

// struct clap_host_context_menu: with an embedded window, popup's x and y
// are in the plug-in window's pixels.
struct HostContextMenu {
    bool(ZALT_CLAP_ABI* populate)(const Host* host, const ContextMenuTarget* target, const ContextMenuBuilder* builder);
    bool(ZALT_CLAP_ABI* perform)(const Host* host, const ContextMenuTarget* target, Id actionId);
    bool(ZALT_CLAP_ABI* canPopup)(const Host* host);
    // x and y are signed, so positions may be negative; screenIndex is signed as well.
    bool(ZALT_CLAP_ABI* popup)(const Host* host, const ContextMenuTarget* target, std::int32_t screenIndex,
                               std::int32_t x, std::int32_t y);
};
static_assert(sizeof(HostContextMenu) == 32 && offsetof(HostContextMenu, canPopup) == 16 &&
              offsetof(HostContextMenu, popup) == 24);

}  // namespace zalt::clap::abi
