#include "effect/zalt.h"

#include <cmath>

#include "dsp/block/zalt_block.h"

namespace zalt {

Zalt::Zalt(EditorMaker makeEditor) : PluginBase(kZaltParamCount, "1-1 2-2", 1, Identity{}, 6, 1, false) {
    DefineParameters();
    // The first release's eight stay where its state kept them; the rest
    // follow in the state's block.
    SetStateListCount(kFirstReleaseParamCount);
    if (makeEditor) AttachEditor(makeEditor(*this, meterControlIndex));
    chain.gains = ZaltGains::For(Settings());
    glide.Snap(Settings());
    CapturePreset();
}

std::unique_ptr<PluginBase> CreateZaltEffect(EditorMaker makeEditor) { return std::make_unique<Zalt>(makeEditor); }

void Zalt::DefineParameters() {
    for (const ParamDescriptor& d : kZaltParams) DefineFromDescriptor(*ParamAt(d.id), d);
}

ZaltSettings Zalt::Settings() const {
    ZaltSettings s;
    s.inputTrim = ParamAt(kInputTrim)->Value();
    s.drive = ParamAt(kDrive)->Value();
    s.outputCompensation = ParamAt(kOutputCompensation)->Value();
    s.asymmetry = ParamAt(kAsymmetry)->Value();
    s.freqResponse = ParamAt(kFreqResponse)->Value();
    s.crosstalkLevel = ParamAt(kCrosstalkLevel)->Value();
    s.vuMode = static_cast<int>(std::trunc(ParamAt(kVuMode)->Value()));
    // A NaN counts as on.
    s.bypassed = ParamAt(kBypass)->Value() != 0.0;
    s.mix = ParamAt(kMix)->Value();
    s.autoGain = ParamAt(kAutoGain)->Value() != 0.0 ? 1.0 : 0.0;
    s.quality = ParamAt(kQuality)->Value() != 0.0 ? kQualityHigh : kQualityStandard;
    return s;
}

void Zalt::ResetState() {
    LockGuard guard(Lock());
    // Every filter, twin and meter as a new instance has them, so nothing of
    // a run before a restart is heard after it. The chain owns no memory of
    // its own: this is a copy, never an allocation.
    chain = ZaltChain{};
    chain.Reset(sampleRate);
    // Values set before processing starts are where it starts, not where a
    // glide begins.
    snapGlide = true;
}

void Zalt::ParameterChanged(int index) {
    LockGuard guard(Lock());
    // Every value is read from the table at the next block start; only the
    // bypass target is also taken at once.
    if (index == kBypass) chain.bypassed = ParamAt(kBypass)->Value() != 0.0;
}

void Zalt::ProcessBlock(double* const* inputs, double* const* outputs, std::int32_t frames) {
    // What is heard follows the table even when a value changed without a
    // ParameterChanged call.
    const std::uint32_t changes = ValueChanges();
    if (snapGlide) {
        wanted = Settings();
        wantedChanges = changes;
        glide.Snap(wanted);
        chain.gains = ZaltGains::For(wanted);
        if (wanted.autoGain > 0.0) chain.gains.level = chain.AutoGainLevel(wanted, 0);
        levelPhase = 0;
        snapGlide = false;
    } else if (changes != wantedChanges) {
        // Unchanged values would retarget nothing.
        wanted = Settings();
        wantedChanges = changes;
        glide.Retarget(wanted, sampleRate);
    }
    const bool haveMono = inputs && inputs[0] && outputs && outputs[0];
    const bool stereo = Inputs().size() >= 2 && Inputs()[1].connected && haveMono && inputs[1] && outputs[1];
    const bool blockLoop = form == Form::kBlockLoop;
    // One piece for the whole block at steady settings; while settings
    // glide, pieces short enough for the coefficients to follow.
    std::int32_t done = 0;
    do {
        std::int32_t n = glide.NextPiece(frames - done);
        if ((wanted.autoGain > 0.0 || glide.Current().autoGain > 0.0) && n > ZaltChain::kLevelCell - levelPhase)
            n = ZaltChain::kLevelCell - levelPhase;
        // Coefficients from where the piece ends, so a change is heard from
        // its first sample on; gains reach that point per sample.
        glide.Advance(n);
        chain.Configure(glide.Current(), sampleRate);
        const ZaltGains to = chain.GainsFor(glide.Current(), n, levelPhase);
        levelPhase = (levelPhase + n) % ZaltChain::kLevelCell;
        if (stereo) {
            const double* inL = inputs[0] + done;
            const double* inR = inputs[1] + done;
            double* outL = outputs[0] + done;
            double* outR = outputs[1] + done;
            if (blockLoop)
                block::ProcessStereo(chain, inL, inR, outL, outR, n, to);
            else
                chain.ProcessStereo(inL, inR, outL, outR, n, to);
        } else if (haveMono) {
            if (blockLoop)
                block::ProcessMono(chain, inputs[0] + done, outputs[0] + done, n, to);
            else
                chain.ProcessMono(inputs[0] + done, outputs[0] + done, n, to);
        } else {
            chain.gains = to;
        }
        done += n;
    } while (done < frames);
    HandNeedleToEditor();
}

void Zalt::HandNeedleToEditor() {
    const double needle = chain.NeedlePosition();
    EditorLink* editor = Editor();
    if (editor && meterControlIndex >= 0 && meterControlIndex < editor->ControlCount())
        editor->ApplyHostValueAt(meterControlIndex, needle);
}

}  // namespace zalt
