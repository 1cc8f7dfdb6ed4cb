// The built module as the on-screen tests host it: Zalt.so loaded by path,
// one plug-in instance with a component handler that records edits, and the
// adapter through which the shared editor scenarios drive its view.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "module_loader.h"
#include "tests/support/editor_scenarios.h"
#include "x11_host.h"

namespace zalt::testing {

// Loads the module from the compile-time ZALT_MODULE_PATH; factory is null when loading fails, and
// Error then explains why.
class Module : public LoadedModule {
public:
    Module() : LoadedModule(ZALT_MODULE_PATH) {}
};

// If the factory is null or createInstance fails, every pointer stays null and the destructor does
// nothing.
struct Instance {
    explicit Instance(IPluginFactory* f) {
        void* p = nullptr;
        if (!f || f->createInstance(reinterpret_cast<FIDString>(kClassIdBytes), IComponent::iid, &p) != kResultOk)
            return;
        component = static_cast<IComponent*>(p);
        // Processor and controller come from the same object through Query, each as its own
        // reference that the destructor releases.
        processor = Query<IAudioProcessor>(component);
        controller = Query<IEditController>(component);
        component->initialize(&app);
        // Lets the fake handler answer context-menu requests, which the right-click case logs as
        // "menu".
        handler.offersMenus = true;
        controller->setComponentHandler(&handler);
    }
    ~Instance() {
        // The teardown mirrors setup: deactivate, detach the handler, terminate, then drop the
        // three references with the component last.
        if (!component) return;
        component->setActive(0);
        controller->setComponentHandler(nullptr);
        component->terminate();
        controller->release();
        processor->release();
        component->release();
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Each call creates a new view, and the caller owns its reference.
    IPlugView* View() { return controller->createView("editor"); }
    // Parameter changes through a flush call, the way hosts automate.
    void Automate(const std::vector<std::pair<ParamID, double>>& plain) {
        ParamChanges changes;
        // process takes normalised changes, so each plain value is converted through the
        // controller first.
        for (const auto& [id, value] : plain) changes.Set(id, controller->plainParamToNormalized(id, value));
        // No buffers and zero samples make a block that carries only the parameter changes.
        ProcessData d = MakeProcessData<float>(nullptr, nullptr, 0, &changes);
        processor->process(&d);
    }
    FakeHostApp app;
    FakeHandler handler;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
};

// A view in a frame with the host's run loop; sizes from getSize, resize
// requests from the frame, gestures from the component handler's log.
class Vst3EditorAdapter : public EditorAdapter {
public:
    explicit Vst3EditorAdapter(HostDisplay& display) : EditorAdapter(display) {}
    // Closing here removes and releases any open view before instance_ and module_, which are
    // destroyed after this body runs.
    ~Vst3EditorAdapter() override { Close(); }

    // An empty string means the module is loaded and the instance exists.
    std::string Problem() const override {
        if (!module_.factory) return "module not loaded: " + module_.Error();
        return instance_.component ? "" : "no instance";
    }
    bool Create(double hostScale) override {
        view_ = instance_.View();
        if (!view_ || view_->setFrame(&frame_) != kResultOk) return false;
        // A scale of zero or less means none was asked for, so the default is kept.
        if (hostScale <= 0.0) return true;
        auto* scaling = Query<IPlugViewContentScaleSupport>(view_);
        // When a scale is asked for, a view without scale support makes Create fail.
        const bool set = scaling && scaling->setContentScaleFactor(static_cast<float>(hostScale)) == kResultOk;
        if (scaling) scaling->release();
        return set;
    }
    bool Attach(Window parent) override {
        parent_ = parent;
        // Cleared so ResizeRequests reports only requests made since this attach.
        frame_.resizes.clear();
        return view_ && view_->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") == kResultOk;
    }
    void Close() override {
        if (!view_) return;
        view_->setFrame(nullptr);
        EXPECT_EQ(view_->removed(), kResultOk);
        // The adapter must hold the last reference, or the view would outlive Close.
        EXPECT_EQ(view_->release(), 0u);
        view_ = nullptr;
    }
    void SetParameter(int index, double plain) override { instance_.Automate({{static_cast<ParamID>(index), plain}}); }
    double HostValue(int index) override {
        const auto id = static_cast<ParamID>(index);
        return instance_.controller->normalizedParamToPlain(id, instance_.controller->getParamNormalized(id));
    }
    bool SetScale(double scale) override {
        auto* scaling = view_ ? Query<IPlugViewContentScaleSupport>(view_) : nullptr;
        if (!scaling) return false;
        const bool set = scaling->setContentScaleFactor(static_cast<float>(scale)) == kResultOk;
        scaling->release();
        return set;
    }
    std::optional<EditorSize> Constrain(EditorSize proposed) override {
        // Offset to (10,20) to check that the view keeps the origin. For example, 300×200 gives
        // {10,20,310,220}; if the view widens it to 320 that width is answered, while a moved
        // origin or a refusal answers {-1,-1}.
        ViewRect r{10, 20, 10 + proposed.width, 20 + proposed.height};
        if (!view_ || view_->checkSizeConstraint(&r) != kResultTrue || r.left != 10 || r.top != 20)
            return EditorSize{-1, -1};
        return EditorSize{r.right - r.left, r.bottom - r.top};
    }
    // Drag-resizing as hosts do it: checkSizeConstraint, their window, onSize.
    void ResizeHostWindow(EditorSize size) override {
        ViewRect r{0, 0, size.width, size.height};
        EXPECT_EQ(view_->checkSizeConstraint(&r), kResultTrue);
        // The host window takes the constrained size before onSize tells the view, in the order a
        // host uses.
        XResizeWindow(Connection().display, parent_, static_cast<unsigned>(r.right), static_cast<unsigned>(r.bottom));
        EXPECT_EQ(view_->onSize(&r), kResultOk);
    }
    std::optional<EditorSize> Size() override {
        ViewRect r{};
        // {-1,-1} marks no view or a failed query, as in Constrain.
        if (!view_ || view_->getSize(&r) != kResultOk) return EditorSize{-1, -1};
        return EditorSize{r.right - r.left, r.bottom - r.top};
    }
    std::vector<EditorSize> ResizeRequests() override {
        std::vector<EditorSize> out;
        for (const auto& [w, h] : frame_.resizes) out.push_back({w, h});
        return out;
    }
    // The handler logs normalised values; the host's view of them is plain.
    std::vector<std::string> TakeGestures() override {
        std::vector<std::string> out;
        for (const std::string& line : instance_.handler.log) {
            unsigned id = 0;
            double normalised = 0.0;
            // Lines are matched as begin, end or perform; a perform's normalised value is turned
            // back into plain, and any other line, such as "menu 1", passes through unchanged.
            if (std::sscanf(line.c_str(), "begin %u", &id) == 1)
                out.push_back(GestureBegin(static_cast<int>(id)));
            else if (std::sscanf(line.c_str(), "end %u", &id) == 1)
                out.push_back(GestureEnd(static_cast<int>(id)));
            else if (std::sscanf(line.c_str(), "perform %u %lf", &id, &normalised) == 2)
                out.push_back(
                    GestureValue(static_cast<int>(id), instance_.controller->normalizedParamToPlain(id, normalised)));
            else
                out.push_back(line);
        }
        // Cleared so each call returns only the gestures logged since the last one.
        instance_.handler.log.clear();
        return out;
    }
    void Run(int ms) override {
        // Drains the X connection whenever its fd becomes readable while the loop runs.
        loop_.Run(ms, 0, Connection().Fd(), [this] { Connection().Drain(); });
    }
    // 0 until Attach has given a parent.
    Window EditorWindow() override { return parent_ ? Connection().FirstChild(parent_) : 0; }
    std::string Leftovers() override {
        std::string left;
        if (!loop_.timers.empty()) left += std::to_string(loop_.timers.size()) + " timers; ";
        if (!loop_.fds.empty()) left += std::to_string(loop_.fds.size()) + " fd handlers; ";
        // A count of 1 is the adapter's own reference; anything else means the editor kept or
        // dropped one too many.
        if (loop_.refs != 1) left += "run loop references " + std::to_string(loop_.refs) + "; ";
        if (frame_.refs != 1) left += "frame references " + std::to_string(frame_.refs) + "; ";
        return left;
    }

private:
    // Declaration order matters: module_ must load before instance_ uses its factory, and is
    // destroyed after it; frame_ follows loop_ because it takes loop_'s address.
    Module module_;
    Instance instance_{module_.factory};
    HostRunLoop loop_;
    HostFrame frame_{&loop_};
    IPlugView* view_ = nullptr;
    Window parent_ = 0;
};

}  // namespace zalt::testing
