#pragma once
#include "core/plugin_base.h"

namespace zalt {

// Binds the plug-in base to the host. Constructed after the base and before
// the effect: connects every channel, creates the bypass delay, names buses.
class Vst3Plugin : public PluginBase {
public:
    Vst3Plugin();
    ~Vst3Plugin() override = default;

    // UI thread; no lock held; no allocation.
    void HostEditBegin(int index) override;
    void HostEdit(int index, double normalised) override;
    void HostEditEnd(int index) override;
    // Any thread; no allocation.
    std::int32_t HostSamplePosition() const override;
    double HostTempo() const override;
    void HostTimeSignature(std::int32_t& numerator, std::int32_t& denominator) const override;
    HostTransport HostTimeInfo() const override;
    // UI thread.
    bool EditorSizeChanged(std::int32_t width, std::int32_t height) override;
    // Audio thread; this effect sends no MIDI.
    bool MidiMessageOut(const MidiMessage&) override { return false; }

protected:
    HostTransport transport_;
};

}  // namespace zalt
