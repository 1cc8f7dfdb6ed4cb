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
    std::int32_t HostSamplePosition() const override { return 0; }
    double HostTempo() const override { return 120.0; }
    void HostTimeSignature(std::int32_t& n, std::int32_t& d) const override { n = d = 4; }
    HostTransport HostTimeInfo() const override { return {}; }
    bool EditorSizeChanged(std::int32_t, std::int32_t) override { return false; }
    bool MidiMessageOut(const MidiMessage&) override { return false; }
    void PresetRecalled() override { log.push_back("recalled"); }
};

}  // namespace zalt::testing
