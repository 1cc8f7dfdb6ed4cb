#pragma once
#include <cstdint>

namespace zalt {

// Timers and file-descriptor watches on the host's user-interface thread, as
// a host that owns the only event loop lends them (on Linux the editor view
// builds this on the host's run loop). The core and the editor see only this,
// so neither depends on the binding.
//
// Every call and every callback happens on the user-interface thread.

class UiTimerClient {
public:
    // Called every interval until the timer is removed. UI thread; must not
    // block; may remove itself.
    virtual void OnUiTimer() = 0;

protected:
    ~UiTimerClient() = default;
};

class UiFdClient {
public:
    // Called when `fd` is readable. UI thread; must not block.
    virtual void OnUiFdReadable(int fd) = 0;

protected:
    ~UiFdClient() = default;
};

class UiRunLoop {
public:
    // Each answers false when the host refuses or has no loop; the client is
    // then simply never called. A client is registered at most once per kind.
    // May allocate.
    virtual bool AddTimer(UiTimerClient* client, int milliseconds) = 0;
    virtual bool AddFdWatch(UiFdClient* client, int fd) = 0;
    // After these return the client is never called again through this loop,
    // even if the host keeps a reference to its side of the registration.
    virtual void RemoveTimer(UiTimerClient* client) = 0;
    virtual void RemoveFdWatch(UiFdClient* client) = 0;

protected:
    ~UiRunLoop() = default;
};

// The host's side of a loop, as a format lends it to the editor host: one
// registration per call, known by the key the format gives it (the host's
// timer id, a file descriptor, a handler object of ours). The format hands
// the key back through HostUiEvents when the host calls. UI thread only;
// Register* may allocate; no lock.
class HostUiLoop {
public:
    // False when the host refuses or lends no loop.
    virtual bool RegisterTimer(int milliseconds, std::uintptr_t& key) = 0;
    virtual bool RegisterFd(int fd, std::uintptr_t& key) = 0;
    // After these return the key is never handed back again.
    virtual void UnregisterTimer(std::uintptr_t key) = 0;
    virtual void UnregisterFd(std::uintptr_t key) = 0;

protected:
    ~HostUiLoop() = default;
};

// Where a format hands the host's calls back. UI thread; no allocation; no
// lock. An unknown key is ignored.
class HostUiEvents {
public:
    virtual void TimerFired(std::uintptr_t key) = 0;
    virtual void FdReadable(std::uintptr_t key, int fd) = 0;

protected:
    ~HostUiEvents() = default;
};

}  // namespace zalt
