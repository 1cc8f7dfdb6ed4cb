#include "vst3/vst3_plugin.h"

namespace zalt {

Vst3Plugin::Vst3Plugin() {
    for (InputChannel& c : Inputs()) c.connected = true;
    for (OutputChannel& c : Outputs()) c.connected = true;
    CreateBypassDelay();
    SetInputBusName(0, "Main Input");
    SetOutputBusName(0, "Output");
}

void Vst3Plugin::HostEditBegin(int) {}
void Vst3Plugin::HostEdit(int, double) {}
void Vst3Plugin::HostEditEnd(int) {}

std::int32_t Vst3Plugin::HostSamplePosition() const { return static_cast<std::int32_t>(transport_.samplePosition); }
double Vst3Plugin::HostTempo() const { return transport_.tempo; }
void Vst3Plugin::HostTimeSignature(std::int32_t& numerator, std::int32_t& denominator) const {
    numerator = transport_.numerator;
    denominator = transport_.denominator;
}
HostTransport Vst3Plugin::HostTimeInfo() const { return transport_; }
bool Vst3Plugin::EditorSizeChanged(std::int32_t, std::int32_t) { return false; }

}  // namespace zalt
