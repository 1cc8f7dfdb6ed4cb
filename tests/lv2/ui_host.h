// The UI binary as an LV2 host embeds it, for the shared editor scenarios:
// loaded by path, instantiated for the stereo plug-in into a parent window
// of the host's own, with resize and touch features, the URID map and (when
// the host has a scale) ui:scaleFactor among its options, driven by idle
// calls only. The host keeps its control ports' values and a log of what
// the UI told it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lv2/atom/atom.h"
#include "lv2/lv2_layout.h"
#include "lv2/options/options.h"
#include "lv2/ui/ui.h"
#include "lv2/urid/urid.h"
#include "tests/support/editor_scenarios.h"
#include "tests/support/shared_library.h"

namespace zalt::testing {

class Lv2UiAdapter : public EditorAdapter {
public:
    explicit Lv2UiAdapter(HostDisplay& display) : EditorAdapter(display) {
        auto entry = library_.Get<const LV2UI_Descriptor*(uint32_t)>("lv2ui_descriptor");
        descriptor_ = entry ? entry(0) : nullptr;
        if (!descriptor_) return;
        idle_ = static_cast<const LV2UI_Idle_Interface*>(descriptor_->extension_data(LV2_UI__idleInterface));
        options_ = static_cast<const LV2_Options_Interface*>(descriptor_->extension_data(LV2_OPTIONS__interface));
        for (const ParamDescriptor& d : kZaltParams)
            ports_[lv2::ParamPort(kVariant, d.id)] = static_cast<float>(d.defaultValue);
    }
    ~Lv2UiAdapter() override { Close(); }

    std::string Problem() const override {
        if (!descriptor_) return "no UI descriptor in " ZALT_LV2_UI_PATH ": " + library_.Error();
        if (!idle_) return "no idle interface";
        return options_ && options_->get && options_->set ? "" : "no options interface";
    }
    // The scale goes to instantiate, which makes editor and window at once.
    bool Create(double hostScale) override {
        hostScale_ = static_cast<float>(hostScale);
        return true;
    }
    bool Attach(Window parent) override {
        parentFeature_ = {LV2_UI__parent, reinterpret_cast<void*>(parent)};
        idleFeature_ = {LV2_UI__idleInterface, nullptr};
        resize_ = {this, &Lv2UiAdapter::Resize};
        touch_ = {this, &Lv2UiAdapter::Touch};
        resizeFeature_ = {LV2_UI__resize, &resize_};
        touchFeature_ = {LV2_UI__touch, &touch_};
        map_ = {this, &Lv2UiAdapter::Map};
        mapFeature_ = {LV2_URID__map, &map_};
        std::vector<const LV2_Feature*> features = {&parentFeature_, &idleFeature_, &resizeFeature_, &touchFeature_,
                                                    &mapFeature_};
        if (hostScale_ > 0.0f) {
            optionList_[0] = {LV2_OPTIONS_INSTANCE,       0,          Map(this, LV2_UI__scaleFactor), sizeof(float),
                              Map(this, LV2_ATOM__Float), &hostScale_};
            optionList_[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
            optionsFeature_ = {LV2_OPTIONS__options, optionList_};
            features.push_back(&optionsFeature_);
        }
        features.push_back(nullptr);
        widget_ = nullptr;
        ui_ = descriptor_->instantiate(descriptor_, lv2::kStereoUri, ZALT_LV2_BUNDLE_DIR "/", &Lv2UiAdapter::Write,
                                       this, &widget_, features.data());
        instantiated_ = true;
        return ui_ != nullptr;
    }
    void Close() override {
        if (ui_) descriptor_->cleanup(ui_);
        ui_ = nullptr;
    }
    void SetParameter(int index, double plain) override {
        const auto port = lv2::ParamPort(kVariant, index);
        ports_[port] = static_cast<float>(plain);
        descriptor_->port_event(ui_, port, sizeof(float), 0, &ports_[port]);
    }
    double HostValue(int index) override { return ports_[lv2::ParamPort(kVariant, index)]; }
    bool SetScale(double scale) override {
        const float value = static_cast<float>(scale);
        const LV2_Options_Option list[2] = {{LV2_OPTIONS_INSTANCE, 0, Map(this, LV2_UI__scaleFactor), sizeof(float),
                                             Map(this, LV2_ATOM__Float), &value},
                                            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        return options_->set(ui_, list) == LV2_OPTIONS_SUCCESS;
    }
    // LV2 has no call that asks a UI for a size.
    std::optional<EditorSize> Constrain(EditorSize) override { return std::nullopt; }
    // The host resizes the parent window only; the UI follows on its own.
    void ResizeHostWindow(EditorSize size) override {
        XResizeWindow(Connection().display, parentFeature_.data ? reinterpret_cast<Window>(parentFeature_.data) : 0,
                      static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
        XFlush(Connection().display);
    }
    // The UI is an instance of its own, made anew at each opening.
    bool ReopensTheSameInstance() const override { return false; }
    // The UI states its size by asking the host for it (ui:resize).
    std::optional<EditorSize> Size() override {
        if (sizes_.empty()) return std::nullopt;
        return sizes_.back();
    }
    std::vector<EditorSize> ResizeRequests() override { return requests_; }
    std::vector<std::string> TakeGestures() override {
        std::vector<std::string> out;
        out.swap(gestures_);
        return out;
    }
    // The host's idle calls every 30 ms, its own X events drained in between.
    void Run(int ms) override {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            EXPECT_EQ(idle_->idle(ui_), 0);
            Connection().Drain();
            usleep(30000);
        }
    }
    Window EditorWindow() override { return ui_ ? reinterpret_cast<Window>(widget_) : 0; }
    // An LV2 UI registers nothing with the host; what it made is its window.
    std::string Leftovers() override { return ""; }

private:
    static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& uris = static_cast<Lv2UiAdapter*>(handle)->uris_;
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris.push_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
    static void Write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        auto& self = *static_cast<Lv2UiAdapter*>(c);
        const int index = lv2::ParamOfPort(kVariant, port);
        if (size != sizeof(float) || format != 0 || index < 0) {
            self.gestures_.push_back("write of size " + std::to_string(size) + " format " + std::to_string(format) +
                                     " to port " + std::to_string(port));
            return;
        }
        self.ports_[port] = *static_cast<const float*>(buffer);
        self.gestures_.push_back(GestureValue(index, self.ports_[port]));
    }
    static int Resize(LV2UI_Feature_Handle h, int width, int height) {
        auto& self = *static_cast<Lv2UiAdapter*>(h);
        self.sizes_.push_back({width, height});
        if (self.instantiated_) self.requests_.push_back({width, height});
        return 0;
    }
    static void Touch(LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
        const int index = lv2::ParamOfPort(kVariant, port);
        static_cast<Lv2UiAdapter*>(h)->gestures_.push_back(grabbed ? GestureBegin(index) : GestureEnd(index));
    }

    SharedLibrary library_{ZALT_LV2_UI_PATH};
    const LV2UI_Descriptor* descriptor_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    const LV2_Options_Interface* options_ = nullptr;
    LV2UI_Handle ui_ = nullptr;
    LV2UI_Widget widget_ = nullptr;
    float hostScale_ = 0.0f;
    bool instantiated_ = false;
    // The stereo plug-in's ports: the one the UI is made for here.
    static constexpr const lv2::Variant& kVariant = lv2::kVariants[0];
    float ports_[lv2::PortCount(lv2::kVariants[0])] = {};
    std::vector<std::string> uris_;
    std::vector<std::string> gestures_;
    std::vector<EditorSize> sizes_, requests_;
    LV2UI_Resize resize_{};
    LV2UI_Touch touch_{};
    LV2_URID_Map map_{};
    LV2_Options_Option optionList_[2]{};
    LV2_Feature parentFeature_{}, idleFeature_{}, resizeFeature_{}, touchFeature_{}, mapFeature_{}, optionsFeature_{};
};

}  // namespace zalt::testing
