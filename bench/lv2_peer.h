#pragma once
#include <memory>
#include <string>

// A minimal LV2 host for one stereo effect: control inputs at their
// defaults, control outputs into dummies, event ports given empty
// sequences, audio in 32-bit float.
class Lv2Peer {
public:
    Lv2Peer();
    ~Lv2Peer();
    Lv2Peer(const Lv2Peer&) = delete;
    Lv2Peer& operator=(const Lv2Peer&) = delete;

    // False (with a message) when the plug-in is not installed or does not
    // have two audio inputs and two audio outputs.
    bool Open(const std::string& uri, double sampleRate, int maxBlock, std::string& message);
    // Sets a control input by its symbol; false if there is none.
    bool Set(const std::string& symbol, float value);
    void Run(const float* inL, const float* inR, float* outL, float* outR, int frames);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
