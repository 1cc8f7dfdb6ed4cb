#pragma once
#include <string>
#include <thread>
#include <vector>

#include "core/plugin_base.h"

namespace zalt::testing {

// A plug-in base with the host-facing operations recorded as text, so tests
// can check which calls happen and in what order.
class RecordingPlugin : public PluginBase {
public:
    using PluginBase::PluginBase;
    std::vector<std::string> log;
    bool lockHeldInChange = true;

    void ParameterChanged(int index) override {
        lockHeldInChange = lockHeldInChange && LockHeldElsewhere();
        log.push_back("changed " + std::to_string(index));
    }
    // True when another thread cannot take the processing lock now, that is
    // when the calling thread holds it.
    bool LockHeldElsewhere() {
        bool taken = false;
        std::thread probe([&] {
            taken = Lock().try_lock();
            if (taken) Lock().unlock();
        });
        probe.join();
        return !taken;
    }
    void HostEditBegin(int i) override { log.push_back("begin " + std::to_string(i)); }
    void HostEdit(int i, double v) override { log.push_back("edit " + std::to_string(i) + " " + std::to_string(v)); }
    void HostEditEnd(int i) override { log.push_back("end " + std::to_string(i)); }
    void PresetRecalled() override { log.push_back("recalled"); }
};

}  // namespace zalt::testing
