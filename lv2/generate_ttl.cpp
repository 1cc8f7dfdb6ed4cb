// Writes the bundle's manifest.ttl and plug-in description from the one
// parameter table, so the ports a host reads can never drift from the
// parameters the effect defines.
// usage: zalt_lv2_ttl BUNDLE_DIR
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/param_table.h"
#include "core/param_view.h"
#include "lv2/lv2_layout.h"

namespace {

using namespace zalt;
using namespace zalt::lv2;

// The shortest decimal that reads back as the same double, always with a
// fraction or exponent so Turtle types it as a number with a fraction.
std::string Decimal(double v) {
    char buf[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    std::string s = buf;
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::string Quoted(const char* text) {
    std::string s = "\"";
    for (const char* p = text; *p; ++p) {
        if (*p == '"' || *p == '\\') s += '\\';
        s += *p;
    }
    return s + "\"";
}

const char* const kPrefixes =
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// A control port as the parameter view publishes the parameter: its range,
// default, unit and named values are the ones every other format shows.
std::string ParamPortText(const Variant& v, const ParamDescriptor& d) {
    PlugParam p;
    DefineFromDescriptor(p, d);
    const bool named = HasNamedValues(p);
    std::string s = "    [\n        a lv2:InputPort, lv2:ControlPort ;\n";
    s += "        lv2:index " + std::to_string(ParamPort(v, d.id)) + " ;\n";
    s += "        lv2:symbol " + Quoted(d.symbol) + " ;\n";
    s += "        lv2:name " + Quoted(p.name) + " ;\n";
    auto number = [named](double x) { return named ? std::to_string(static_cast<int>(x)) : Decimal(x); };
    s += "        lv2:default " + number(p.defaultValue) + " ;\n";
    s += "        lv2:minimum " + number(p.min) + " ;\n";
    s += "        lv2:maximum " + number(p.max) + " ;\n";
    if (std::string(p.unitLabel) == "dB") s += "        units:unit units:db ;\n";
    if (std::string(p.unitLabel) == "%") s += "        units:unit units:pc ;\n";
    if (p.kind == ParamKind::Boolean)
        s += "        lv2:portProperty lv2:toggled, lv2:integer ;\n";
    else if (named)
        s += "        lv2:portProperty lv2:integer, lv2:enumeration ;\n";
    // Every value with a name, a switch's too, carries it as its label, so a
    // host's generic view shows what the editor's readout shows.
    if (named)
        for (const DisplayTextEntry& e : p.displayTexts)
            s += std::string("        lv2:scalePoint [ rdfs:label ") + Quoted(e.text) + " ; rdf:value " +
                 std::to_string(e.value) + " ] ;\n";
    s.erase(s.size() - 2);  // the last " ;"
    return s + "\n    ]";
}

// A control port of the host's own (no parameter): `rest` holds its further
// statements, the last without its " ;".
std::string HostPort(bool input, std::uint32_t index, const char* symbol, const char* name, const char* rest) {
    return std::string("    [\n        a ") + (input ? "lv2:InputPort" : "lv2:OutputPort") +
           ", lv2:ControlPort ;\n        lv2:index " + std::to_string(index) + " ;\n        lv2:symbol " +
           Quoted(symbol) + " ;\n        lv2:name " + Quoted(name) + " ;\n" + rest + "\n    ]";
}

std::string AudioPort(std::uint32_t index, bool input, std::uint32_t channel, std::uint32_t channels) {
    static const char* const kSides[] = {"left", "right"};
    const std::string dir = input ? "in" : "out";
    const std::string symbol = channels == 1 ? dir : dir + "_" + kSides[channel];
    std::string name = input ? "Input" : "Output";
    if (channels > 1) name += channel == 0 ? " Left" : " Right";
    return std::string("    [\n        a lv2:AudioPort, ") + (input ? "lv2:InputPort" : "lv2:OutputPort") +
           " ;\n        lv2:index " + std::to_string(index) + " ;\n        lv2:symbol " + Quoted(symbol.c_str()) +
           " ;\n        lv2:name " + Quoted(name.c_str()) + "\n    ]";
}

std::string Plugin(const Variant& v) {
    std::string s = "<" + std::string(v.uri) + ">\n    a lv2:Plugin, lv2:DistortionPlugin ;\n";
    s += "    doap:name " + Quoted(v.name) + " ;\n";
    s += "    doap:license <urn:mardlow:license:proprietary> ;\n";
    s += "    lv2:project <" + std::string(kProjectUri) + "> ;\n";
    // Ports were added after the first release (minor 0): an even minor
    // version marks a stable release with more ports.
    s += "    lv2:minorVersion 2 ;\n    lv2:microVersion 0 ;\n";
    s += "    lv2:optionalFeature lv2:hardRTCapable, opts:options, urid:map ;\n";
    s += "    opts:supportedOption bufsz:maxBlockLength, bufsz:nominalBlockLength ;\n";
    s += "    ui:ui <" + std::string(kUiUri) + "> ;\n";
    s += "    lv2:port\n";
    for (int id = 0; id < kLeadingParamCount; ++id) s += ParamPortText(v, kZaltParams[id]) + " ,\n";
    s += HostPort(true, kEnabledPort, kEnabledSymbol, "Enabled",
                  "        lv2:designation lv2:enabled ;\n        lv2:portProperty lv2:toggled, lv2:integer ;\n"
                  "        lv2:default 1 ;\n        lv2:minimum 0 ;\n        lv2:maximum 1") +
         " ,\n";
    s += HostPort(false, kNeedlePort, kNeedleSymbol, "VU Needle", "        lv2:minimum 0.0 ;\n        lv2:maximum 1.0");
    for (std::uint32_t c = 0; c < v.channels; ++c) s += " ,\n" + AudioPort(kFirstAudioPort + c, true, c, v.channels);
    for (std::uint32_t c = 0; c < v.channels; ++c)
        s += " ,\n" + AudioPort(FirstOutputPort(v) + c, false, c, v.channels);
    for (int id = kLeadingParamCount; id < kZaltParamCount; ++id) s += " ,\n" + ParamPortText(v, kZaltParams[id]);
    s += " ,\n" + HostPort(false, LatencyPort(v), kLatencySymbol, "Latency",
                           "        lv2:designation lv2:latency ;\n"
                           "        lv2:portProperty lv2:reportsLatency, lv2:integer ;\n"
                           "        units:unit units:frame ;\n        lv2:minimum 0 ;\n        lv2:maximum 8192");
    return s + " .\n\n";
}

std::string Ui() {
    std::string s = "<" + std::string(kUiUri) + ">\n    a ui:X11UI ;\n";
    // Only the parent window is required. Idle calls are served whenever
    // the host makes them. The size is in the window's own hints, so
    // ui:resize, which lv2lint rejects as deprecated in favour of those,
    // goes unnamed; the UI still uses it when a host offers it.
    s += "    lv2:requiredFeature ui:parent ;\n";
    s += "    lv2:optionalFeature ui:idleInterface, ui:touch, ui:noUserResize, opts:options, urid:map ;\n";
    s += "    lv2:extensionData ui:idleInterface, opts:interface ;\n";
    s += "    opts:supportedOption ui:scaleFactor ;\n";
    s += "    ui:portNotification";
    for (int i = 0; i < kVariantCount; ++i)
        s += std::string(i ? " ,\n        " : "\n        ") + "[ ui:plugin <" + kVariants[i].uri + "> ; lv2:symbol " +
             Quoted(kNeedleSymbol) + " ; ui:notifyType ui:floatProtocol ]";
    return s + " .\n";
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zalt_lv2_ttl BUNDLE_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::string manifest = kPrefixes;
    for (const Variant& v : kVariants)
        manifest += "<" + std::string(v.uri) + ">\n    a lv2:Plugin ;\n    lv2:binary <" + kDspBinary +
                    "> ;\n    rdfs:seeAlso <" + kDescriptionFile + "> .\n\n";
    manifest += "<" + std::string(kUiUri) + ">\n    a ui:X11UI ;\n    ui:binary <" + kUiBinary +
                "> ;\n    rdfs:seeAlso <" + kDescriptionFile + "> .\n";
    std::string description = kPrefixes;
    description += "<" + std::string(kProjectUri) +
                   ">\n    a doap:Project ;\n    doap:name \"Zalt\" ;\n"
                   "    doap:maintainer [ a foaf:Person ; foaf:name \"Mardlow\" ] .\n\n";
    for (const Variant& v : kVariants) description += Plugin(v);
    description += Ui();
    if (!WriteFile(dir + "/manifest.ttl", manifest) || !WriteFile(dir + "/" + kDescriptionFile, description)) {
        std::fprintf(stderr, "zalt_lv2_ttl: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
