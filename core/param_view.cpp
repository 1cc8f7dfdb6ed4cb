/*
 * Turns an effect's parameters into what every format publishes: step counts, the unit to show,
 * settled values, and typed text read back as plain values. It also gives a fixed id order in
 * which each effect parameter keeps its index and the host bypass comes last. Reading text first
 * trims blanks. A parameter with named values is then matched only against its names; any other
 * parameter expects a leading number, optionally followed by its unit. ParamView holds only a
 * pointer to the effect, so it must not outlive it. Find and Value send the bypass id to a static
 * parameter and to the effect's flag.
 */
#include "core/param_view.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/plugin_base.h"

namespace zalt {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text[0…length) equals `word` in any case (`whole`) or begins it.
bool MatchesWord(const char* text, std::size_t length, const char* word, bool whole) {
    std::size_t i = 0;
    for (; i < length; ++i)
        if (word[i] == '\0' || Lower(text[i]) != Lower(word[i])) return false;
    // Here i equals length, so `whole` also needs the word to end there: "lo" against "Low" passes
    // as a beginning but fails as a whole word. A text longer than the word has already failed
    // inside the loop.
    return !whole || word[i] == '\0';
}

// The named value `text` picks: an exact name first, else the only name it
// begins. False when none or several fit.
bool NamedValue(const PlugParam& p, const char* text, std::size_t length, double& plain) {
    // An empty text is a beginning of every name, so it is refused before the second pass could
    // count it as ambiguous or pick a sole entry.
    if (length == 0) return false;
    for (const DisplayTextEntry& e : p.displayTexts)
        if (MatchesWord(text, length, e.text, true)) {
            plain = e.value;
            return true;
        }
    // The beginnings pass runs only when no name matched whole. With "o" against "off" and "on",
    // the second fit returns false; with "of", only "off" fits.
    const DisplayTextEntry* fit = nullptr;
    for (const DisplayTextEntry& e : p.displayTexts) {
        if (!MatchesWord(text, length, e.text, false)) continue;
        if (fit) return false;
        fit = &e;
    }
    if (fit) plain = fit->value;
    return fit != nullptr;
}

}  // namespace

const PlugParam& HostBypassParam() {
    struct HostBypass : PlugParam {
        HostBypass() { DefineBoolean("Bypass", 0.0); }
    };
    // The function-local static is built on the first call; the language makes that initialisation
    // thread-safe, and later calls only read it.
    static const HostBypass bypass;
    return bypass;
}

std::int32_t StepCount(const PlugParam& p) {
    if (p.kind == ParamKind::Continuous) return 0;
    // Named values give one step fewer than there are names, whatever min and max say: three names
    // give 2.
    if (HasNamedValues(p)) return static_cast<std::int32_t>(p.displayTexts.size()) - 1;
    // Otherwise the step count is the range divided by the step, rounded: 0…10 in steps of 0.5
    // gives 20.
    return static_cast<std::int32_t>(std::lround((p.max - p.min) / p.step));
}

const char* UnitShown(const PlugParam& p) {
    const double current = p.Value();
    // The range test keeps the conversion to int32 defined before DisplayTextOf is asked. A
    // current value of 0 with an entry "off" shows no unit; 0.7 truncates to 0 and also shows
    // none.
    const bool named = std::isfinite(current) && std::fabs(current) < 2147483647.0 &&
                       p.DisplayTextOf(static_cast<std::int32_t>(current))[0] != '\0';
    return named ? "" : p.unitLabel;
}

bool HasNamedValues(const PlugParam& p) { return p.kind != ParamKind::Continuous && !p.displayTexts.empty(); }

double SettledPlain(const PlugParam& p, double plain) {
    const double clamped = p.ClampStored(plain);
    // A stepped kind goes through the normalised scale and back, so it lands on the same step
    // PlainOf gives a host's value: with min 0 and step 1, 2.6 settles to 3.
    return p.kind == ParamKind::Continuous ? clamped : p.PlainOf(p.ToNormalised(clamped));
}

bool ReadLeadingNumber(const char* text, double& value, const char** end) {
    if (text == nullptr) return false;
    while (IsBlank(*text)) ++text;
    // The plus is skipped only when no minus follows, because from_chars accepts no leading plus;
    // "+-3" therefore stays unreadable.
    if (*text == '+' && text[1] != '-') ++text;
    double x = 0.0;
    // from_chars reads the same way whatever the process locale, and stops at the first character
    // that cannot continue the number.
    const auto [stop, ec] = std::from_chars(text, text + std::strlen(text), x);
    // from_chars accepts spellings of NaN and infinity, so the finiteness test is what refuses
    // them; a number out of double's range sets ec.
    if (ec != std::errc() || stop == text || !std::isfinite(x)) return false;
    value = x;
    if (end) *end = stop;
    return true;
}

bool TextToPlain(const PlugParam& p, const char* text, double& plain) {
    if (text == nullptr) return false;
    while (IsBlank(*text)) ++text;
    // Trailing blanks are cut by shortening `length`, since the text is const and is not copied.
    std::size_t length = std::strlen(text);
    while (length > 0 && IsBlank(text[length - 1])) --length;
    // A parameter with names never reads numbers: "1" for an on/off switch is refused.
    if (HasNamedValues(p)) return NamedValue(p, text, length, plain);
    double x = 0.0;
    const char* rest = nullptr;
    if (!ReadLeadingNumber(text, x, &rest)) return false;
    while (rest < text + length && IsBlank(*rest)) ++rest;
    // After the number only the parameter's own unit may follow.
    const auto restLength = static_cast<std::size_t>(text + length - rest);
    // "50 %" with unit "%" passes, but "50 %x" is refused, and so is "3 dB" on a parameter with no
    // unit.
    if (restLength > 0 && !(p.unitLabel[0] != '\0' && MatchesWord(rest, restLength, p.unitLabel, true))) return false;
    // The number is clamped into the range but not put on a step.
    plain = p.ClampStored(x);
    return true;
}

// One more than the effect's parameters, for the host bypass in last place.
std::uint32_t ParamView::Count() const { return static_cast<std::uint32_t>(effect_->ParamCount()) + 1; }

std::uint32_t ParamView::IdAt(std::uint32_t index) const {
    return index < static_cast<std::uint32_t>(effect_->ParamCount()) ? index : kHostBypassId;
}

const PlugParam* ParamView::Find(std::uint32_t id) const {
    if (id == kHostBypassId) return &HostBypassParam();
    return id < static_cast<std::uint32_t>(effect_->ParamCount()) ? effect_->ParamAt(static_cast<int>(id)) : nullptr;
}

double ParamView::Value(std::uint32_t id) const {
    // The bypass value is the effect's atomic flag, read with relaxed ordering like parameter
    // values.
    if (id == kHostBypassId) return effect_->hostBypass.load(std::memory_order_relaxed) ? 1.0 : 0.0;
    const PlugParam* p = Find(id);
    return p ? p->Value() : 0.0;
}

}  // namespace zalt
