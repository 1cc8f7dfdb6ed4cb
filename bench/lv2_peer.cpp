/*
 * Hosts one LV2 stereo effect through lilv for the benchmarks. Open looks the plug-in up by URI
 * among everything lilv finds installed, sorts its ports into audio inputs, audio outputs, control
 * ports and atom ports, rejects any other kind or any audio count other than two each way, then
 * instantiates it and connects every non-audio port to storage owned by Impl. Set rewrites a
 * control value in place, so the plug-in reads it on the next run without reconnecting. Run
 * connects the caller's audio buffers and resets the atom sequences on every call. Open must
 * succeed before Run or Set is used.
 */
#include "lv2_peer.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>

#include <vector>

struct Lv2Peer::Impl {
    LilvWorld* world = nullptr;
    LilvInstance* instance = nullptr;
    const LilvPlugin* plugin = nullptr;
    // One float per port index, so a port's number indexes it directly; control inputs are read
    // from here and control outputs written here.
    std::vector<float> controls;
    // Port symbols by index, searched linearly by Set.
    std::vector<std::string> symbols;
    // Event ports get an empty sequence in and room for one out, reset
    // before every run.
    struct AtomPort {
        uint32_t index;
        bool input;
        // 512 words of uint64_t give 4096 bytes with the 64-bit alignment LV2 atoms need.
        std::vector<uint64_t> buffer;
    };
    std::vector<AtomPort> atoms;
    // Port indices of the first two audio inputs and outputs, -1 until Open finds them.
    int audioIn[2] = {-1, -1};
    int audioOut[2] = {-1, -1};

    ~Impl() {
        if (instance) {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
        if (world) lilv_world_free(world);
    }
};

Lv2Peer::Lv2Peer() : impl_(std::make_unique<Impl>()) {}
Lv2Peer::~Lv2Peer() = default;

bool Lv2Peer::Open(const std::string& uri, double sampleRate, int, std::string& message) {
    Impl& m = *impl_;
    m.world = lilv_world_new();
    lilv_world_load_all(m.world);
    LilvNode* uriNode = lilv_new_uri(m.world, uri.c_str());
    m.plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(m.world), uriNode);
    lilv_node_free(uriNode);
    if (!m.plugin) {
        message = "LV2 plug-in " + uri + " is not installed";
        return false;
    }
    LilvNode* audio = lilv_new_uri(m.world, LILV_URI_AUDIO_PORT);
    LilvNode* control = lilv_new_uri(m.world, LILV_URI_CONTROL_PORT);
    LilvNode* input = lilv_new_uri(m.world, LILV_URI_INPUT_PORT);
    LilvNode* atom = lilv_new_uri(m.world, LV2_ATOM__AtomPort);
    const uint32_t ports = lilv_plugin_get_num_ports(m.plugin);
    m.controls.assign(ports, 0.0f);
    m.symbols.assign(ports, "");
    std::vector<float> mins(ports), maxs(ports), defs(ports);
    // lilv leaves NaN where a port declares no minimum, maximum or default, which the
    // self-comparisons below detect.
    lilv_plugin_get_port_ranges_float(m.plugin, mins.data(), maxs.data(), defs.data());
    int ins = 0, outs = 0;
    bool ok = true;
    for (uint32_t p = 0; p < ports; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(m.plugin, p);
        m.symbols[p] = lilv_node_as_string(lilv_port_get_symbol(m.plugin, port));
        if (lilv_port_is_a(m.plugin, port, audio)) {
            const bool in = lilv_port_is_a(m.plugin, port, input);
            int& count = in ? ins : outs;
            // Only the first two ports of each direction are recorded, but the count keeps rising
            // so that a third port makes the check below reject the plug-in.
            if (count < 2) (in ? m.audioIn : m.audioOut)[count] = static_cast<int>(p);
            ++count;
        } else if (lilv_port_is_a(m.plugin, port, control)) {
            // x == x is false only for NaN: the default is used if given, else the minimum, else
            // 0.
            m.controls[p] = defs[p] == defs[p] ? defs[p] : (mins[p] == mins[p] ? mins[p] : 0.0f);
        } else if (lilv_port_is_a(m.plugin, port, atom)) {
            m.atoms.push_back(
                {p, static_cast<bool>(lilv_port_is_a(m.plugin, port, input)), std::vector<uint64_t>(512, 0)});
        } else {
            // Rejection waits until the loop ends so the message can still report both audio
            // counts.
            ok = false;  // a port type this host does not serve
        }
    }
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(input);
    lilv_node_free(atom);
    if (!ok || ins != 2 || outs != 2) {
        message = uri + " is not a plain stereo effect with control ports only (" + std::to_string(ins) +
                  " audio inputs, " + std::to_string(outs) + " outputs" + (ok ? "" : ", unsupported port types") + ")";
        return false;
    }
    // No host features are offered to the plug-in.
    m.instance = lilv_plugin_instantiate(m.plugin, sampleRate, nullptr);
    if (!m.instance) {
        message = "could not instantiate " + uri;
        return false;
    }
    // Atom ports are also pointed at their controls slot here; the next line then reconnects them
    // to their own buffers, so these two loops must stay in this order.
    for (uint32_t p = 0; p < ports; ++p)
        if (p != static_cast<uint32_t>(m.audioIn[0]) && p != static_cast<uint32_t>(m.audioIn[1]) &&
            p != static_cast<uint32_t>(m.audioOut[0]) && p != static_cast<uint32_t>(m.audioOut[1]))
            lilv_instance_connect_port(m.instance, p, &m.controls[p]);
    for (auto& a : m.atoms) lilv_instance_connect_port(m.instance, a.index, a.buffer.data());
    lilv_instance_activate(m.instance);
    return true;
}

bool Lv2Peer::Set(const std::string& symbol, float value) {
    for (std::size_t p = 0; p < impl_->symbols.size(); ++p) {
        if (impl_->symbols[p] == symbol) {
            impl_->controls[p] = value;
            return true;
        }
    }
    return false;
}

void Lv2Peer::Run(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    Impl& m = *impl_;
    // Audio is reconnected on every run because the caller may pass different buffers each time;
    // LV2 takes non-const pointers even for inputs.
    lilv_instance_connect_port(m.instance, static_cast<uint32_t>(m.audioIn[0]), const_cast<float*>(inL));
    lilv_instance_connect_port(m.instance, static_cast<uint32_t>(m.audioIn[1]), const_cast<float*>(inR));
    lilv_instance_connect_port(m.instance, static_cast<uint32_t>(m.audioOut[0]), outL);
    lilv_instance_connect_port(m.instance, static_cast<uint32_t>(m.audioOut[1]), outR);
    for (auto& a : m.atoms) {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(a.buffer.data());
        seq->atom.type = 0;
        // An input sequence's size covers only its body header, meaning no events; an output's
        // covers the whole buffer less the atom header, the room the plug-in may fill: 4096 − 8 =
        // 4088 bytes.
        seq->atom.size = a.input ? static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body))
                                 : static_cast<uint32_t>(a.buffer.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
        seq->body.unit = 0;
        seq->body.pad = 0;
    }
    lilv_instance_run(m.instance, static_cast<uint32_t>(frames));
}
