// The built Zalt.clap as the on-screen tests host it: one plug-in with the
// gui extension, the host's timer-support and posix-fd-support as its only
// event loop, and the adapter through which the shared editor scenarios
// drive it.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clap_host.h"
#include "tests/support/editor_scenarios.h"

namespace zalt::testing {

// Owns one plug-in instance together with its module and host. If a step fails, the remaining
// extension pointers stay null, and Problem says what is missing.
class ClapGuiInstance {
public:
    // With `contextMenu`, the host offers its context-menu extension.
    explicit ClapGuiInstance(HostDisplay& display, bool contextMenu = false) : display_(display) {
        host.offerContextMenu = contextMenu;
        const clap::abi::PluginFactory* f = module.factory;
        if (!f) return;
        plugin = f->createPlugin(f, &host.record, f->getPluginDescriptor(f, 0)->id);
        if (!plugin || !plugin->init(plugin)) return;
        gui = static_cast<const clap::abi::PluginGui*>(plugin->getExtension(plugin, clap::abi::ext::kGui));
        timer = static_cast<const clap::abi::PluginTimerSupport*>(
            plugin->getExtension(plugin, clap::abi::ext::kTimerSupport));
        fd = static_cast<const clap::abi::PluginPosixFdSupport*>(
            plugin->getExtension(plugin, clap::abi::ext::kPosixFdSupport));
        params = static_cast<const clap::abi::PluginParams*>(plugin->getExtension(plugin, clap::abi::ext::kParams));
        menu = static_cast<const clap::abi::PluginContextMenu*>(
            plugin->getExtension(plugin, clap::abi::ext::kContextMenu));
    }
    ~ClapGuiInstance() {
        if (plugin) plugin->destroy(plugin);
        // Runs after destroy, so messages logged during teardown also count.
        EXPECT_EQ(host.Logged("expected the"), 0) << "the plug-in logged a broken rule";
    }
    ClapGuiInstance(const ClapGuiInstance&) = delete;
    ClapGuiInstance& operator=(const ClapGuiInstance&) = delete;

    std::string Problem() const {
        if (!module.factory) return "Zalt.clap not loaded";
        if (!plugin) return "no plug-in";
        // An empty string means every extension this adapter uses was found.
        return gui && timer && fd && params && menu ? "" : "an extension is missing";
    }
    bool Open(Window in) {
        clap::abi::Window w{};
        w.api = clap::abi::window_api::kX11;
        w.x11 = in;
        // The calls short-circuit in order, create, then setParent, then show, so a failure skips
        // the later ones.
        return gui->create(plugin, clap::abi::window_api::kX11, false) && gui->setParent(plugin, &w) &&
               gui->show(plugin);
    }
    // The host's main loop for `ms` milliseconds: the plug-in's fds through
    // on_fd when readable, its timers through on_timer when due.
    void Run(int ms) {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        std::vector<Clock::time_point> due;
        while (Clock::now() < end) {
            // Timers registered since the last pass get a due time of now, so they fire on this
            // pass. Existing entries keep their own due times.
            due.resize(host.timers.size(), Clock::now());
            std::vector<pollfd> polled;
            for (const auto& f : host.fds) polled.push_back({f.fd, POLLIN, 0});
            // The display's connection is polled together with the plug-in's fds, and its events
            // are drained here instead of being passed to the plug-in.
            polled.push_back({display_.Fd(), POLLIN, 0});
            // The 5 ms timeout bounds how late a due timer is checked when no fd is readable.
            poll(polled.data(), polled.size(), 5);
            for (const pollfd& p : polled) {
                if (!(p.revents & POLLIN)) continue;
                if (p.fd == display_.Fd())
                    display_.Drain();
                else
                    fd->onFd(plugin, p.fd, clap::abi::posix_fd::kRead);
            }
            for (std::size_t i = 0; i < host.timers.size() && i < due.size(); ++i) {
                if (Clock::now() < due[i]) continue;
                // The next due time is counted from when the timer fires: with a 16 ms period, it
                // fires again no sooner than 16 ms later.
                due[i] = Clock::now() + std::chrono::milliseconds(host.timers[i].period);
                timer->onTimer(plugin, host.timers[i].id);
            }
        }
    }
    // Values in plain units through a flush, the way a stopped host sends
    // them; answers what the plug-in pushed back.
    OutputList Automate(const std::vector<std::pair<clap::abi::Id, double>>& values) {
        EventList events;
        // Every value is placed at frame 0 of an empty flush, the way a host sends values while
        // not processing.
        for (const auto& [id, v] : values) events.Value(0, id, v);
        OutputList out;
        params->flush(plugin, &events.list, &out.list);
        return out;
    }

    ClapModule module{ZALT_CLAP_PATH};
    TestHost host;
    const clap::abi::Plugin* plugin = nullptr;
    const clap::abi::PluginGui* gui = nullptr;
    const clap::abi::PluginTimerSupport* timer = nullptr;
    const clap::abi::PluginPosixFdSupport* fd = nullptr;
    const clap::abi::PluginParams* params = nullptr;
    const clap::abi::PluginContextMenu* menu = nullptr;

private:
    HostDisplay& display_;
};

class ClapEditorAdapter : public EditorAdapter {
public:
    explicit ClapEditorAdapter(HostDisplay& display) : EditorAdapter(display), clap_(display) {}
    ~ClapEditorAdapter() override { Close(); }

    std::string Problem() const override { return clap_.Problem(); }
    bool Create(double hostScale) override {
        // `created_` records success, so Close destroys only a GUI that was actually created.
        created_ = clap_.gui->create(clap_.plugin, clap::abi::window_api::kX11, false);
        // A host scale of 0 or less skips setScale, leaving the plug-in at its own scale.
        return created_ && (hostScale <= 0.0 || clap_.gui->setScale(clap_.plugin, hostScale));
    }
    bool Attach(Window parent) override {
        parent_ = parent;
        // Cleared so that ResizeRequests reports only requests made after this attach.
        clap_.host.resizeRequests.clear();
        clap::abi::Window w{};
        w.api = clap::abi::window_api::kX11;
        w.x11 = parent;
        return clap_.gui->setParent(clap_.plugin, &w) && clap_.gui->show(clap_.plugin);
    }
    void Close() override {
        if (created_) clap_.gui->destroy(clap_.plugin);
        // Reset after destroy, so Close may run again, for example from the destructor, without
        // destroying twice.
        created_ = false;
    }
    void SetParameter(int index, double plain) override {
        Keep(clap_.Automate({{static_cast<clap::abi::Id>(index), plain}}));
    }
    double HostValue(int index) override {
        double v = -1.0;
        // Returns -1 if getValue fails, and the failure also fails the test.
        EXPECT_TRUE(clap_.params->getValue(clap_.plugin, static_cast<clap::abi::Id>(index), &v));
        return v;
    }
    bool SetScale(double scale) override { return clap_.gui->setScale(clap_.plugin, scale); }
    std::optional<EditorSize> Constrain(EditorSize proposed) override {
        auto w = static_cast<std::uint32_t>(proposed.width), h = static_cast<std::uint32_t>(proposed.height);
        // A refused size comes back as {-1, -1}, not as an empty optional.
        if (!clap_.gui->adjustSize(clap_.plugin, &w, &h)) return EditorSize{-1, -1};
        return EditorSize{static_cast<int>(w), static_cast<int>(h)};
    }
    // Drag-resizing as the host does it: adjust_size, its window, set_size.
    void ResizeHostWindow(EditorSize size) override {
        auto w = static_cast<std::uint32_t>(size.width), h = static_cast<std::uint32_t>(size.height);
        EXPECT_TRUE(clap_.gui->adjustSize(clap_.plugin, &w, &h));
        // The window is resized to the adjusted size, not the proposed one, before setSize is told
        // of it.
        XResizeWindow(Connection().display, parent_, w, h);
        EXPECT_TRUE(clap_.gui->setSize(clap_.plugin, w, h));
    }
    std::optional<EditorSize> Size() override {
        std::uint32_t w = 0, h = 0;
        if (!clap_.gui->getSize(clap_.plugin, &w, &h)) return EditorSize{-1, -1};
        return EditorSize{static_cast<int>(w), static_cast<int>(h)};
    }
    std::vector<EditorSize> ResizeRequests() override {
        std::vector<EditorSize> out;
        for (const auto& [w, h] : clap_.host.resizeRequests) out.push_back({static_cast<int>(w), static_cast<int>(h)});
        return out;
    }
    // Edits reach the host in the flush it makes when the plug-in asks for
    // one: without a request, the host never sees them.
    std::vector<std::string> TakeGestures() override {
        // One flush answers all the requests made since the last call. If nothing was requested,
        // no flush is made, so pending edits stay with the plug-in.
        if (clap_.host.flushRequests != flushesAnswered_) {
            flushesAnswered_ = clap_.host.flushRequests;
            Keep(clap_.Automate({}));
        }
        std::vector<std::string> out;
        out.swap(gestures_);
        return out;
    }
    void Run(int ms) override { clap_.Run(ms); }
    // The editor's window is taken to be the first child of the attached parent. It is 0 before
    // any attach.
    Window EditorWindow() override { return parent_ ? Connection().FirstChild(parent_) : 0; }
    std::string Leftovers() override {
        std::string left;
        // A non-empty result means the plug-in left timers or fds registered, for example "2
        // timers; 1 fds; ".
        if (!clap_.host.timers.empty()) left += std::to_string(clap_.host.timers.size()) + " timers; ";
        if (!clap_.host.fds.empty()) left += std::to_string(clap_.host.fds.size()) + " fds; ";
        return left;
    }

private:
    void Keep(const OutputList& out) {
        for (const auto& raw : out.events) {
            clap::abi::EventHeader h;
            std::memcpy(&h, raw.data(), sizeof h);
            if (h.type == clap::abi::event_type::kParamValue) {
                clap::abi::EventParamValue v;
                std::memcpy(&v, raw.data(), sizeof v);
                gestures_.push_back(GestureValue(static_cast<int>(v.paramId), v.value));
            } else if (h.type == clap::abi::event_type::kParamGestureBegin ||
                       h.type == clap::abi::event_type::kParamGestureEnd) {
                clap::abi::EventParamGesture g;
                std::memcpy(&g, raw.data(), sizeof g);
                const int id = static_cast<int>(g.paramId);
                gestures_.push_back(h.type == clap::abi::event_type::kParamGestureBegin ? GestureBegin(id)
                                                                                        : GestureEnd(id));
            } else {
                // Any other event type is recorded by its number, so the caller can see an
                // unexpected event.
                gestures_.push_back("event type " + std::to_string(h.type));
            }
        }
    }

    ClapGuiInstance clap_;
    bool created_ = false;
    Window parent_ = 0;
    // The `flushRequests` count that was last answered with a flush.
    int flushesAnswered_ = 0;
    std::vector<std::string> gestures_;
};

}  // namespace zalt::testing
