// A small CLAP host for the tests: loads a built Zalt.clap by its path the
// way hosts do (the exported entry record, init, the factory) and offers the
// host side of the interface — log, thread-check, params, state, gui,
// timer-support and posix-fd-support — recording what the plug-in asks.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clap/abi/entry.h"
#include "clap/abi/events.h"
#include "clap/abi/extensions.h"
#include "clap/abi/gui.h"
#include "tests/support/shared_library.h"

namespace zalt::testing {

// Loads the library at `path` and gets its `clap_entry` record. `factory` is looked up only when
// init returns true, so a null factory means the symbol was missing, init failed, or the entry
// gave no plug-in factory.
class ClapModule {
public:
    explicit ClapModule(const char* path) : library_(path) {
        entry = static_cast<const clap::abi::PluginEntry*>(library_.Symbol("clap_entry"));
        if (entry && entry->init(path))
            factory = static_cast<const clap::abi::PluginFactory*>(entry->getFactory(clap::abi::kPluginFactoryId));
    }
    ~ClapModule() {
        // deinit runs only when a factory was obtained, so it is tied to an init that succeeded.
        if (factory) entry->deinit();
    }
    // Copying is deleted, so the library is never unloaded twice and deinit never runs twice.
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    const clap::abi::PluginEntry* entry = nullptr;
    const clap::abi::PluginFactory* factory = nullptr;

private:
    SharedLibrary library_;
};

// The host record and its extensions. The thread that made it is the main
// thread, any other is an audio thread; `audioThread` makes the main thread
// play the audio thread's part for a while.
class TestHost {
public:
    // `hostData` points at this object, so every callback reaches this instance through Of.
    // Restart and process requests are ignored. Callback requests are only counted.
    TestHost() {
        record.clapVersion = clap::abi::kVersion;
        record.hostData = this;
        record.name = "zalt test host";
        record.vendor = "";
        record.url = "";
        record.version = "1";
        record.getExtension = &Extension;
        record.requestRestart = [](const clap::abi::Host*) {};
        record.requestProcess = [](const clap::abi::Host*) {};
        record.requestCallback = [](const clap::abi::Host* h) { Of(h).callbacks++; };
    }
    // Recovers the TestHost from the `hostData` set in the constructor.
    static TestHost& Of(const clap::abi::Host* h) { return *static_cast<TestHost*>(h->hostData); }

    // The messages the plug-in logged, and the count containing `text`.
    int Logged(const std::string& text) const {
        // The log lambda takes the same lock, so messages the plug-in logs from another thread can
        // be counted safely here.
        std::lock_guard<std::mutex> guard(logLock);
        // Counts each message once, however often `text` appears in it. An empty `text` matches
        // every message.
        return static_cast<int>(std::count_if(log.begin(), log.end(),
                                              [&](const std::string& m) { return m.find(text) != std::string::npos; }));
    }

    struct Timer {
        clap::abi::Id id;
        std::uint32_t period;
    };
    struct Fd {
        int fd;
        std::uint32_t flags;
    };

    clap::abi::Host record{};
    std::vector<std::string> log;
    mutable std::mutex logLock;
    // Captured when the host is constructed, so whichever thread builds the host is the one
    // treated as main.
    std::thread::id mainThread = std::this_thread::get_id();
    // While true, the thread checks report every thread, the main one included, as the audio
    // thread.
    std::atomic<bool> audioThread{false};
    // When false, the timer-support and posix-fd-support extensions are withheld, so the plug-in
    // sees a host without them.
    bool offerGuiSupport = true;
    // The context-menu extension: offered when set; can_popup's answer; each
    // popup as "popup KIND ID at X Y".
    bool offerContextMenu = false;
    bool canPopup = true;
    std::vector<std::string> popups;
    // `callbacks` counts request_callback, `flushRequests` counts the params request_flush, and
    // `dirty` counts the state mark_dirty calls.
    int callbacks = 0, flushRequests = 0, dirty = 0;
    // The flags of each params rescan, in the order they arrived.
    std::vector<std::uint32_t> rescans;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizeRequests;
    std::vector<Timer> timers;
    std::vector<Fd> fds;
    // Timer ids are handed out from this value upward: the first registration gets 7, the next 8,
    // and ids are never reused.
    clap::abi::Id nextTimer = 7;

private:
    // The tables are function statics shared by every TestHost. Each callback finds its own
    // instance through the host pointer it receives.
    static const void* ZALT_CLAP_ABI Extension(const clap::abi::Host* h, const char* id) {
        static const clap::abi::HostLog log = {[](const clap::abi::Host* host, std::int32_t, const char* msg) {
            std::lock_guard<std::mutex> guard(Of(host).logLock);
            Of(host).log.push_back(msg ? msg : "(null)");
        }};
        static const clap::abi::HostThreadCheck threads = {
            [](const clap::abi::Host* host) {
                // The main thread counts as main only while `audioThread` is false, so at most one
                // of the two checks is true on any thread.
                return std::this_thread::get_id() == Of(host).mainThread && !Of(host).audioThread;
            },
            [](const clap::abi::Host* host) {
                return Of(host).audioThread || std::this_thread::get_id() != Of(host).mainThread;
            }};
        static const clap::abi::HostParams params = {
            [](const clap::abi::Host* host, std::uint32_t flags) { Of(host).rescans.push_back(flags); },
            [](const clap::abi::Host*, clap::abi::Id, std::uint32_t) {},
            [](const clap::abi::Host* host) { Of(host).flushRequests++; }};
        static const clap::abi::HostState state = {[](const clap::abi::Host* host) { Of(host).dirty++; }};
        static const clap::abi::HostGui gui = {[](const clap::abi::Host*) {},
                                               [](const clap::abi::Host* host, std::uint32_t w, std::uint32_t hgt) {
                                                   Of(host).resizeRequests.emplace_back(w, hgt);
                                                   return false;
                                               },
                                               [](const clap::abi::Host*) { return false; },
                                               [](const clap::abi::Host*) { return false; },
                                               [](const clap::abi::Host*, bool) {}};
        static const clap::abi::HostTimerSupport timerSupport = {
            [](const clap::abi::Host* host, std::uint32_t period, clap::abi::Id* timerId) {
                TestHost& self = Of(host);
                *timerId = self.nextTimer++;
                self.timers.push_back({*timerId, period});
                return true;
            },
            [](const clap::abi::Host* host, clap::abi::Id timerId) {
                auto& list = Of(host).timers;
                const auto it = std::find_if(list.begin(), list.end(), [&](const Timer& t) { return t.id == timerId; });
                // Unknown ids, including one already unregistered, return false and leave the list
                // unchanged.
                if (it == list.end()) return false;
                list.erase(it);
                return true;
            }};
        static const clap::abi::HostPosixFdSupport fdSupport = {
            [](const clap::abi::Host* host, int fd, std::uint32_t flags) {
                // Registration always succeeds and duplicates are kept. Modify accepts any change
                // without recording it.
                Of(host).fds.push_back({fd, flags});
                return true;
            },
            [](const clap::abi::Host*, int, std::uint32_t) { return true; },
            [](const clap::abi::Host* host, int fd) {
                auto& list = Of(host).fds;
                // Removes only the first entry for `fd`, so a descriptor registered twice needs
                // two removals.
                const auto it = std::find_if(list.begin(), list.end(), [&](const Fd& f) { return f.fd == fd; });
                if (it == list.end()) return false;
                list.erase(it);
                return true;
            }};
        static const clap::abi::HostContextMenu contextMenu = {
            [](const clap::abi::Host*, const clap::abi::ContextMenuTarget*, const clap::abi::ContextMenuBuilder*) {
                return true;
            },
            [](const clap::abi::Host*, const clap::abi::ContextMenuTarget*, clap::abi::Id) { return false; },
            [](const clap::abi::Host* host) { return Of(host).canPopup; },
            [](const clap::abi::Host* host, const clap::abi::ContextMenuTarget* target, std::int32_t, std::int32_t x,
               std::int32_t y) {
                // A null target gives "popup global at X Y". A target of kind 1 and id 5 at (10,
                // 20) gives "popup 1 5 at 10 20".
                Of(host).popups.push_back(
                    "popup " +
                    (target ? std::to_string(target->kind) + " " + std::to_string(target->id) : std::string("global")) +
                    " at " + std::to_string(x) + " " + std::to_string(y));
                return true;
            }};
        // A null id becomes an empty name, which matches no extension and yields nullptr.
        const std::string name = id ? id : "";
        // The context menu is offered only when the test asks for it, and timer and fd support
        // only while `offerGuiSupport` holds.
        if (name == clap::abi::ext::kContextMenu) return Of(h).offerContextMenu ? &contextMenu : nullptr;
        if (name == clap::abi::ext::kLog) return &log;
        if (name == clap::abi::ext::kThreadCheck) return &threads;
        if (name == clap::abi::ext::kParams) return &params;
        if (name == clap::abi::ext::kState) return &state;
        if (name == clap::abi::ext::kGui) return &gui;
        if (name == clap::abi::ext::kTimerSupport) return Of(h).offerGuiSupport ? &timerSupport : nullptr;
        if (name == clap::abi::ext::kPosixFdSupport) return Of(h).offerGuiSupport ? &fdSupport : nullptr;
        return nullptr;
    }
};

// An input event list kept as raw bytes, each event at a 4-byte boundary
// only, as some hosts store them.
class EventList {
public:
    // Both callbacks reach this object through `ctx`. get returns null for any index at or past
    // the count.
    EventList() {
        list.ctx = this;
        list.size = [](const clap::abi::InputEvents* l) {
            return static_cast<std::uint32_t>(static_cast<EventList*>(l->ctx)->offsets_.size());
        };
        list.get = [](const clap::abi::InputEvents* l, std::uint32_t i) -> const clap::abi::EventHeader* {
            auto* self = static_cast<EventList*>(l->ctx);
            if (i >= self->offsets_.size()) return nullptr;
            return reinterpret_cast<const clap::abi::EventHeader*>(self->bytes_.data() + self->offsets_[i]);
        };
    }
    template <typename Event>
    void Add(const Event& e) {
        // 4 bytes past an 8-byte boundary of the (16-aligned) store: the
        // plug-in must not rely on more than the header's alignment.
        const std::size_t at = (bytes_.size() + 7) / 8 * 8 + 4;
        // Growing the vector may move its storage, so pointers from `get` are valid only until the
        // next Add.
        bytes_.resize(at + sizeof e);
        std::memcpy(bytes_.data() + at, &e, sizeof e);
        offsets_.push_back(at);
    }
    void Value(std::uint32_t time, clap::abi::Id id, double value) {
        clap::abi::EventParamValue e{};
        // The header's size is the full event size, and the event is in the core event space with
        // no flags.
        e.header = {sizeof e, time, clap::abi::kCoreEventSpaceId, clap::abi::event_type::kParamValue, 0};
        e.paramId = id;
        // -1 in every note, port, channel and key field leaves the value unaimed at any one of
        // them.
        e.noteId = -1;
        e.portIndex = e.channel = e.key = -1;
        e.value = value;
        Add(e);
    }
    void Clear() {
        bytes_.clear();
        offsets_.clear();
    }
    // This is what is given to the plug-in as `inEvents`; its callbacks read the private storage
    // below.
    clap::abi::InputEvents list{};

private:
    std::vector<unsigned char> bytes_;
    std::vector<std::size_t> offsets_;
};

// An output list that keeps a copy of every event pushed, up to `capacity`.
class OutputList {
public:
    OutputList() {
        list.ctx = this;
        // Copies `e->size` bytes, so the whole event is kept, not just its header. Once `capacity`
        // events are held, every further push is refused with false.
        list.tryPush = [](const clap::abi::OutputEvents* l, const clap::abi::EventHeader* e) {
            auto* self = static_cast<OutputList*>(l->ctx);
            if (self->events.size() >= self->capacity) return false;
            std::vector<unsigned char> raw(e->size);
            std::memcpy(raw.data(), e, e->size);
            self->events.push_back(raw);
            return true;
        };
    }
    // "begin 1", "value 1 2.5", "end 1" for the gesture and value events.
    std::vector<std::string> Described() const {
        std::vector<std::string> out;
        for (const auto& raw : events) {
            clap::abi::EventHeader h;
            std::memcpy(&h, raw.data(), sizeof h);
            if (h.type == clap::abi::event_type::kParamValue) {
                clap::abi::EventParamValue v;
                std::memcpy(&v, raw.data(), sizeof v);
                out.push_back("value " + std::to_string(v.paramId) + " " + std::to_string(v.value));
            } else {
                clap::abi::EventParamGesture g;
                std::memcpy(&g, raw.data(), sizeof g);
                out.push_back((h.type == clap::abi::event_type::kParamGestureBegin ? "begin " : "end ") +
                              std::to_string(g.paramId));
            }
        }
        return out;
    }
    clap::abi::OutputEvents list{};
    std::vector<std::vector<unsigned char>> events;
    std::size_t capacity = 1u << 20;
};

// Channel buffers of one port in either sample size.
template <typename Sample>
struct PortBuffers {
    // `pointers` holds the addresses of this object's own channel vectors, so `buffer` is valid
    // only where this object is.
    PortBuffers(int channels, int frames) : data(channels, std::vector<Sample>(frames)) {
        for (auto& c : data) pointers.push_back(c.data());
        buffer.channelCount = static_cast<std::uint32_t>(channels);
        // 4-byte samples fill `data32`, and any other size fills `data64`. The other field stays
        // null.
        if constexpr (sizeof(Sample) == 4)
            buffer.data32 = pointers.data();
        else
            buffer.data64 = pointers.data();
    }
    std::vector<std::vector<Sample>> data;
    std::vector<Sample*> pointers;
    clap::abi::AudioBuffer buffer{};
};

// A process call of `frames` over one input and one output port.
template <typename In, typename Out>
clap::abi::Process ProcessOver(PortBuffers<In>& in, PortBuffers<Out>& out, std::uint32_t frames) {
    // Only the frame count and the two ports are set. Events, transport and the rest stay zeroed
    // until the caller fills them.
    clap::abi::Process call{};
    call.framesCount = frames;
    call.audioInputs = &in.buffer;
    call.audioInputsCount = 1;
    call.audioOutputs = &out.buffer;
    call.audioOutputsCount = 1;
    return call;
}

// Byte streams for state: `chunk` bytes per call at most; `failAfter` bytes
// make the next call answer -1.
class MemoryStreams {
public:
    MemoryStreams() {
        out.ctx = this;
        out.write = [](const clap::abi::OStream* s, const void* buffer, std::uint64_t size) -> std::int64_t {
            auto* self = static_cast<MemoryStreams*>(s->ctx);
            // Once `failAfter` bytes are stored, every later write returns -1.
            if (self->bytes.size() >= self->failAfter) return -1;
            // Stores at most `chunk` bytes and never goes past `failAfter`. With chunk 3 and
            // failAfter 5, writing 10 bytes stores 3, the next call stores 2, and the one after
            // returns -1.
            const auto n = std::min<std::uint64_t>({size, self->chunk, self->failAfter - self->bytes.size()});
            const auto* p = static_cast<const unsigned char*>(buffer);
            self->bytes.insert(self->bytes.end(), p, p + n);
            return static_cast<std::int64_t>(n);
        };
        in.ctx = this;
        in.read = [](const clap::abi::IStream* s, void* buffer, std::uint64_t size) -> std::int64_t {
            auto* self = static_cast<MemoryStreams*>(s->ctx);
            // Reads use the same limit, counted from the read position, so a read fails once it
            // has passed `failAfter` bytes.
            if (self->readAt >= self->failAfter) return -1;
            // At the end of the data `n` is 0, so the read returns 0 instead of an error.
            const auto left = self->bytes.size() - self->readAt;
            const auto n = std::min<std::uint64_t>({size, self->chunk, left, self->failAfter - self->readAt});
            if (n > 0) std::memcpy(buffer, self->bytes.data() + self->readAt, n);
            self->readAt += n;
            return static_cast<std::int64_t>(n);
        };
    }
    std::vector<unsigned char> bytes;
    std::size_t readAt = 0;
    // Both limits default to the type's maximum, which in effect means no limit.
    std::uint64_t chunk = ~std::uint64_t{0};
    std::size_t failAfter = ~std::size_t{0};
    clap::abi::OStream out{};
    clap::abi::IStream in{};
};

}  // namespace zalt::testing
