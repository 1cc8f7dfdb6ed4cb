/*
 * Sits between the editor and the host's UI loop. It opens and closes the editor window and tells
 * the model when the editor opens, closes or changes size. Sizing, scale, key and focus calls are
 * forwarded to the editor. Timers and fd watches are recorded per client, at most one of each
 * kind, under the loop's key, and routed back to that client when the loop fires. Close and the
 * destructor unregister whatever is left.
 */
#include "core/editor_host.h"

#include <cmath>
#include <cstring>

namespace zalt {

bool EditorHost::IsWindowApi(const char* api, const char* x11, const char* win32) {
    return api && std::strcmp(api, WindowApi(x11, win32)) == 0;
}

EditorHost::EditorHost(EditorModel& model, EditorLink* editor, HostUiLoop* loop)
    : model_(model), editor_(editor), loop_(loop) {}

EditorHost::~EditorHost() {
    Close();
    DropRegistrations();
}

bool EditorHost::Open(void* parent) {
    if (!editor_) return false;
    if (parent) {
        // The run loop is offered only during window creation, so timers or watches made then go
        // through this host.
        editor_->UseRunLoop(this);
        void* window = editor_->CreateEditorWindow(parent);
        editor_->UseRunLoop(nullptr);
        if (!window) {
            // A window that failed half-way may have registered already.
            if (!open_) DropRegistrations();
            return false;
        }
        window_ = window;
    }
    // Open may be called again, with or without a parent; the model hears EditorOpened once per
    // open.
    if (!open_) {
        open_ = true;
        model_.EditorOpened();
    }
    return true;
}

void EditorHost::Close() {
    if (!open_) return;
    // open_ is cleared before the model and editor are told, so a re-entrant Close returns at
    // once.
    open_ = false;
    window_ = nullptr;
    model_.EditorClosing();
    if (editor_) editor_->DestroyEditorWindow();
    DropRegistrations();
}

void EditorHost::FollowParentSize(bool follow) {
    if (editor_) editor_->FollowParentSize(follow);
}

EditorExtent EditorHost::Size() const {
    return editor_ ? EditorExtent{editor_->Width(), editor_->Height()} : EditorExtent{};
}

bool EditorHost::SizeLimits(EditorExtent& smallest, EditorExtent& largest) const {
    return editor_ && editor_->SizeLimits(smallest, largest);
}

bool EditorHost::Constrain(EditorExtent& size) const { return editor_ && editor_->ConstrainSize(size); }

bool EditorHost::UserResized(EditorExtent size) { return editor_ && editor_->ResizeTo(size); }

bool EditorHost::SetScale(double scale) {
    // The negated comparison also rejects NaN: 0, -1 and NaN all fail.
    if (!editor_ || !(scale > 0.0) || !std::isfinite(scale)) return false;
    const EditorExtent before = Size();
    editor_->SetScale(scale);
    const EditorExtent after = Size();
    // The model hears of a resize only while open and only when scaling actually changed the
    // extent.
    if (open_ && after != before) model_.EditorSizeChanged(after.width, after.height);
    return true;
}

double EditorHost::Scale() const { return editor_ ? editor_->Scale() : 1.0; }

bool EditorHost::Key(const EditorKey& key) { return open_ && editor_ && editor_->OnKey(key); }

void EditorHost::Focus(bool focused) {
    if (open_ && editor_) editor_->OnFocus(focused);
}

void EditorHost::TimerFired(std::uintptr_t key) {
    if (UiTimerClient* client = timers_.ClientOf(key)) client->OnUiTimer();
}

void EditorHost::FdReadable(std::uintptr_t key, int fd) {
    if (UiFdClient* client = fdWatches_.ClientOf(key)) client->OnUiFdReadable(fd);
}

int EditorHost::RegistrationCount() const { return timers_.Count() + fdWatches_.Count(); }

bool EditorHost::AddTimer(UiTimerClient* client, int milliseconds) {
    std::uintptr_t key = 0;
    // A client holding a timer cannot add another; the call fails rather than replacing it.
    if (!loop_ || !client || milliseconds <= 0 || timers_.Has(client)) return false;
    if (!loop_->RegisterTimer(milliseconds, key)) return false;
    timers_.Add(client, key);
    return true;
}

bool EditorHost::AddFdWatch(UiFdClient* client, int fd) {
    std::uintptr_t key = 0;
    if (!loop_ || !client || fd < 0 || fdWatches_.Has(client)) return false;
    if (!loop_->RegisterFd(fd, key)) return false;
    fdWatches_.Add(client, key);
    return true;
}

void EditorHost::RemoveTimer(UiTimerClient* client) {
    std::uintptr_t key = 0;
    // The loop is asked to unregister only when the client was recorded, so removing an unknown
    // client does nothing.
    if (timers_.Remove(client, key)) loop_->UnregisterTimer(key);
}

void EditorHost::RemoveFdWatch(UiFdClient* client) {
    std::uintptr_t key = 0;
    if (fdWatches_.Remove(client, key)) loop_->UnregisterFd(key);
}

// Registrations the editor left behind (none when it tidies up) are undone,
// so the host never calls into a closed editor.
void EditorHost::DropRegistrations() {
    while (UiTimerClient* client = timers_.Newest()) RemoveTimer(client);
    while (UiFdClient* client = fdWatches_.Newest()) RemoveFdWatch(client);
}

}  // namespace zalt
