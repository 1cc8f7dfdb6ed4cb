#pragma once
#include <atomic>
#include <cstdint>

namespace zalt {

struct MidiMessage {
    std::int32_t sampleOffset = 0;
    std::uint8_t status = 0, data1 = 0, data2 = 0;
};

struct HostTransport {
    double samplePosition = 0.0;
    double tempo = 120.0;
    std::int32_t numerator = 4, denominator = 4;
    bool playing = false;
};

// The transport of the host's last block, kept where the audio thread
// writes it and the editor reads it on its own thread. Each field is atomic
// on its own: a reader may see parts of two blocks, never a torn number.
// Any thread; no allocation; lock-free.
class SharedTransport {
public:
    void Store(const HostTransport& t) {
        samplePosition_.store(t.samplePosition, std::memory_order_relaxed);
        tempo_.store(t.tempo, std::memory_order_relaxed);
        numerator_.store(t.numerator, std::memory_order_relaxed);
        denominator_.store(t.denominator, std::memory_order_relaxed);
        playing_.store(t.playing, std::memory_order_relaxed);
    }
    HostTransport Load() const {
        return {samplePosition_.load(std::memory_order_relaxed), tempo_.load(std::memory_order_relaxed),
                numerator_.load(std::memory_order_relaxed), denominator_.load(std::memory_order_relaxed),
                playing_.load(std::memory_order_relaxed)};
    }

private:
    std::atomic<double> samplePosition_{0.0}, tempo_{120.0};
    std::atomic<std::int32_t> numerator_{4}, denominator_{4};
    std::atomic<bool> playing_{false};
};

// What the effect and its editor may ask of whichever host wraps them. Each
// plug-in format's wrapper implements it and installs itself on the effect,
// so the effect never sees a host type. Without a link every request is
// simply not answered.
class HostLink {
public:
    // UI thread; no allocation; no lock. Gesture start, edit and end for the
    // host's undo and automation (parameter index, normalised value).
    virtual void BeginEdit(int index) = 0;
    virtual void PerformEdit(int index, double normalised) = 0;
    virtual void EndEdit(int index) = 0;
    // UI thread; no allocation; no lock. Asks the host to resize the open editor.
    virtual bool RequestEditorSize(std::int32_t width, std::int32_t height) = 0;
    // UI thread, right press on a bound control; no allocation; no lock.
    virtual void ShowParamMenu(int index, int x, int y) { (void)index, (void)x, (void)y; }
    // Any thread; no allocation; no lock. From the host's last processing call.
    virtual HostTransport TransportInfo() const { return {}; }
    virtual bool IsRenderingOffline() const { return false; }
    // Set-up thread, before the effect changes its latency; no lock.
    virtual void LatencyChanging(std::int32_t samples) { (void)samples; }
    // Audio thread; no allocation. Answers whether the message went out.
    virtual bool SendMidi(const MidiMessage& message) { return (void)message, false; }

protected:
    ~HostLink() = default;
};

}  // namespace zalt
