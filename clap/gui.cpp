// The gui extension: the effect's editor embedded in the host's window (x11
// on Linux, win32 on Windows) and resizable with its aspect kept, its timers
// and X connection run by the host's own loop through timer-support and
// posix-fd-support; and the context menus, the host's for a parameter and
// ours inside the host's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "clap/boundary.h"
#include "clap/clap_plugin.h"
#include "clap/extension_tables.h"

namespace zalt::clap {

namespace {
// The single window API name for this platform, chosen by EditorHost::WindowApi between x11 and
// win32. preferred_api answers with it, and set_parent requires an exact match.
constexpr const char* kOurApi = EditorHost::WindowApi(abi::window_api::kX11, abi::window_api::kWin32);
}  // namespace

// Floating windows are never offered; the api must be one of the two names and the effect must
// have an editor.
bool ClapPlugin::GuiApiSupported(const char* api, bool floating) const {
    return !floating && EditorHost::IsWindowApi(api, abi::window_api::kX11, abi::window_api::kWin32) &&
           editor_.HasEditor();
}

bool ClapPlugin::GuiCreate(const char* api, bool floating) {
    ExpectMainThread(host_);
    // Refused if the api check fails, and again if a gui already exists.
    if (!Check(GuiApiSupported(api, floating), ClapRule::kGuiApi)) return false;
    if (!Check(!guiCreated_, ClapRule::kGuiNotCreated)) return false;
    // Create only sets the flag; the editor's window opens at set_parent.
    guiCreated_ = true;
    return true;
}

void ClapPlugin::GuiDestroy() {
    ExpectMainThread(host_);
    if (!Check(guiCreated_, ClapRule::kGuiCreated)) return;
    // The editor closes before the flag clears, so the destructor's GuiDestroy finds a consistent
    // state.
    editor_.Close();
    guiCreated_ = false;
}

bool ClapPlugin::GuiSize(std::uint32_t* width, std::uint32_t* height) const {
    if (!Check(width != nullptr && height != nullptr, ClapRule::kArgument)) return false;
    if (!Check(guiCreated_, ClapRule::kGuiCreated)) return false;
    // Negative extents from the editor are reported as zero.
    const EditorExtent size = editor_.Size();
    *width = static_cast<std::uint32_t>(std::max(size.width, 0));
    *height = static_cast<std::uint32_t>(std::max(size.height, 0));
    return true;
}

bool ClapPlugin::GuiSetScale(double scale) {
    ExpectMainThread(host_);
    if (!Check(guiCreated_, ClapRule::kGuiCreated)) return false;
    return Check(editor_.SetScale(scale), ClapRule::kArgument);
}

bool ClapPlugin::GuiResizeHints(abi::GuiResizeHints* hints) const {
    EditorExtent smallest, largest;
    // When the editor gives no size limits this fails without recording a rule, and CanResize then
    // answers false.
    if (!Check(hints != nullptr, ClapRule::kArgument) || !editor_.SizeLimits(smallest, largest)) return false;
    *hints = {true, true, true, static_cast<std::uint32_t>(smallest.width),
              static_cast<std::uint32_t>(smallest.height)};
    return true;
}

bool ClapPlugin::GuiAdjustSize(std::uint32_t* width, std::uint32_t* height) const {
    if (!Check(width != nullptr && height != nullptr, ClapRule::kArgument)) return false;
    // Host sizes are clamped to INT32_MAX before the signed cast, so 0xFFFFFFFF becomes 2147483647
    // instead of going negative.
    EditorExtent size{static_cast<std::int32_t>(std::min<std::uint32_t>(*width, INT32_MAX)),
                      static_cast<std::int32_t>(std::min<std::uint32_t>(*height, INT32_MAX))};
    // When Constrain refuses, the host's values are left untouched.
    if (!editor_.Constrain(size)) return false;
    *width = static_cast<std::uint32_t>(size.width);
    *height = static_cast<std::uint32_t>(size.height);
    return true;
}

// The editor takes the nearest size it can; true when that is the one asked
// for (hosts adjust first).
bool ClapPlugin::GuiSetSize(std::uint32_t width, std::uint32_t height) {
    ExpectMainThread(host_);
    if (!Check(guiCreated_, ClapRule::kGuiCreated)) return false;
    // Works on copies so the asked size stays available for comparison.
    std::uint32_t w = width, h = height;
    if (!GuiAdjustSize(&w, &h)) return false;
    editor_.UserResized({static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)});
    // For example, asking 1000 by 700 when the editor fits 1000 by 650 resizes to 1000 by 650 and
    // answers false.
    return w == width && h == height;
}

void ClapPlugin::ShowParamMenu(int index, int x, int y) {
    const abi::HostContextMenu* menu = host_.contextMenu;
    // Pops up only with a created gui and a host menu that has both calls and says it can pop up
    // now.
    if (!guiCreated_ || !menu || !menu->canPopup || !menu->popup || !menu->canPopup(host_.host)) return;
    // The target id is the effect's parameter index, which is also the CLAP parameter id.
    const abi::ContextMenuTarget target{abi::context_menu::kTargetParam, static_cast<abi::Id>(index)};
    menu->popup(host_.host, &target, 0, x, y);
}

namespace {
// The single action this plug-in adds; MenuPerform acts on no other id.
constexpr abi::Id kResetToDefault = 1;

// Global targets and ids past the parameter count are not treated as parameters.
bool IsParamTarget(const abi::ContextMenuTarget* target, const PluginBase& effect) {
    return target && target->kind == abi::context_menu::kTargetParam &&
           target->id < static_cast<abi::Id>(effect.ParamCount());
}
}  // namespace

bool ClapPlugin::MenuPopulate(const abi::ContextMenuTarget* target, const abi::ContextMenuBuilder* builder) const {
    ExpectMainThread(host_);
    if (!Check(builder != nullptr && builder->addItem != nullptr, ClapRule::kArgument)) return false;
    if (!IsParamTarget(target, Effect())) return true;  // nothing of ours for the global menu
    const abi::ContextMenuEntry reset{"Reset to default", true, kResetToDefault};
    // The builder's own result is returned.
    return builder->addItem(builder, abi::context_menu::kItemEntry, &reset);
}

bool ClapPlugin::MenuPerform(const abi::ContextMenuTarget* target, abi::Id action) {
    ExpectMainThread(host_);
    // Any other action, or a non-parameter target, answers false without recording a rule.
    if (action != kResetToDefault || !IsParamTarget(target, Effect())) return false;
    return Effect().ResetParamToDefault(static_cast<int>(target->id));
}

bool ClapPlugin::GuiSetParent(const abi::Window* window) {
    ExpectMainThread(host_);
    if (!Check(guiCreated_, ClapRule::kGuiCreated)) return false;
    if (!Check(window != nullptr && window->api != nullptr, ClapRule::kArgument)) return false;
    if (!Check(std::strcmp(window->api, kOurApi) == 0, ClapRule::kGuiApi)) return false;
#if defined(_WIN32)
    void* parent = window->win32;
#else
    // An X11 window id travels to the editor as an integer cast to a pointer.
    void* parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(window->x11));
#endif
    // A null handle, or an X11 window id of zero, is refused.
    if (!Check(parent != nullptr, ClapRule::kArgument)) return false;
    // set_parent's result is the editor's Open result.
    return editor_.Open(parent);
}

// Show and hide both only check that the gui exists; the table uses this for both entries.
bool ClapPlugin::GuiShow() const { return Check(guiCreated_, ClapRule::kGuiCreated); }

bool ClapPlugin::RegisterTimer(int milliseconds, std::uintptr_t& key) {
    // Without the host's timer support, no timer is registered.
    if (!host_.timers || !host_.timers->registerTimer) return false;
    abi::Id id = abi::kInvalidId;
    // An invalid id counts as failure even when the host answered true.
    if (!host_.timers->registerTimer(host_.host, static_cast<std::uint32_t>(milliseconds), &id) ||
        id == abi::kInvalidId)
        return false;
    // The key is the host's timer id, handed back to unregister and matched against it in
    // TimerFired.
    key = id;
    return true;
}

// Registers for read only; the fd itself serves as the key.
bool ClapPlugin::RegisterFd(int fd, std::uintptr_t& key) {
    if (!host_.fds || !host_.fds->registerFd || !host_.fds->registerFd(host_.host, fd, abi::posix_fd::kRead))
        return false;
    key = static_cast<std::uintptr_t>(fd);
    return true;
}

void ClapPlugin::UnregisterTimer(std::uintptr_t key) {
    if (host_.timers && host_.timers->unregisterTimer)
        host_.timers->unregisterTimer(host_.host, static_cast<abi::Id>(key));
}

void ClapPlugin::UnregisterFd(std::uintptr_t key) {
    if (host_.fds && host_.fds->unregisterFd) host_.fds->unregisterFd(host_.host, static_cast<int>(key));
}

void ClapPlugin::OnTimer(abi::Id timerId) {
    ExpectMainThread(host_);
    editor_.TimerFired(timerId);
}

void ClapPlugin::OnFd(int fd, std::uint32_t flags) {
    ExpectMainThread(host_);
    // An error wakes the editor as readability does; negative fds and other flags are ignored.
    if (fd >= 0 && (flags & (abi::posix_fd::kRead | abi::posix_fd::kError)))
        editor_.FdReadable(static_cast<std::uintptr_t>(fd), fd);
}

namespace {

// Always the platform's API, never floating.
bool ZALT_CLAP_ABI PreferredApi(const abi::Plugin* plugin, const char** api, bool* floating) {
    ClapPlugin* self = ClapPlugin::From(plugin);
    if (!self || !self->Check(api != nullptr && floating != nullptr, ClapRule::kArgument)) return false;
    *api = kOurApi;
    *floating = false;
    return true;
}

// Resizable exactly when resize hints can be given.
bool ZALT_CLAP_ABI CanResize(const abi::Plugin* plugin) {
    abi::GuiResizeHints hints;
    ClapPlugin* self = ClapPlugin::From(plugin);
    return self && self->GuiResizeHints(&hints);
}

bool ZALT_CLAP_ABI SetTransient(const abi::Plugin* plugin, const abi::Window*) {
    // Only checks the record and always refuses.
    return (void)ClapPlugin::From(plugin), false;
}

// The title is ignored; only the record is checked.
void ZALT_CLAP_ABI SuggestTitle(const abi::Plugin* plugin, const char*) { (void)ClapPlugin::From(plugin); }

}  // namespace

namespace tables {
// The entries follow the order of abi::PluginGui's fields, with GuiShow serving both show and
// hide.
const abi::PluginGui kGui = {&Entry<&ClapPlugin::GuiApiSupported>::Call,
                             &PreferredApi,
                             &Entry<&ClapPlugin::GuiCreate>::Call,
                             &Entry<&ClapPlugin::GuiDestroy>::Call,
                             &Entry<&ClapPlugin::GuiSetScale>::Call,
                             &Entry<&ClapPlugin::GuiSize>::Call,
                             &CanResize,
                             &Entry<&ClapPlugin::GuiResizeHints>::Call,
                             &Entry<&ClapPlugin::GuiAdjustSize>::Call,
                             &Entry<&ClapPlugin::GuiSetSize>::Call,
                             &Entry<&ClapPlugin::GuiSetParent>::Call,
                             &SetTransient,
                             &SuggestTitle,
                             &Entry<&ClapPlugin::GuiShow>::Call,
                             &Entry<&ClapPlugin::GuiShow>::Call};
// Timer calls reach the editor through OnTimer.
const abi::PluginTimerSupport kTimerSupport = {&Entry<&ClapPlugin::OnTimer>::Call};
// Fd calls reach the editor through OnFd.
const abi::PluginPosixFdSupport kPosixFdSupport = {&Entry<&ClapPlugin::OnFd>::Call};
// Serves both context-menu ids, as Extension maps them to this one table.
const abi::PluginContextMenu kContextMenu = {&Entry<&ClapPlugin::MenuPopulate>::Call,
                                             &Entry<&ClapPlugin::MenuPerform>::Call};
}  // namespace tables

}  // namespace zalt::clap
