#include "editor/zalt_editor_layout.h"

#include "core/editor_model.h"
#include "core/param_table.h"
#include "editor/bitmap_control.h"
#include "editor/fader_control.h"
#include "editor/frame_knob_control.h"
#include "editor/radio_buttons_control.h"
#include "editor/readout_control.h"
#include "editor/switch_control.h"

namespace zalt {

namespace {
constexpr double kKnobDragScale = 4.0;
}

void AddZaltControls(Graphics& editor, int& meterControlIndex) {
    EditorModel& model = editor.Model();

    // The meter panel is copied without alpha, so every paint pass starts
    // from it: it resets the whole region before anything is laid over it.
    const BitmapStrip panel = editor.LoadStrip(kImageMeterPanel, "resources/img/VUBG1.png", 1);
    editor.AddBackground(std::make_unique<BitmapControl>(model, 0, 0, -1, panel, BlendCopy));

    const BitmapStrip faceplate = editor.LoadStrip(kImageFaceplate, "resources/img/BG1.png", 1);
    const BitmapStrip lamp = editor.LoadStrip(kImageLamp, "resources/img/LED.png", 2);
    const BitmapStrip largeKnob = editor.LoadStrip(kImageLargeKnob, "resources/img/KnobS1.png", 128);
    const BitmapStrip smallKnob = editor.LoadStrip(kImageSmallKnob, "resources/img/InGain1.png", 51);
    const BitmapStrip needle = editor.LoadStrip(kImageNeedle, "resources/img/Needle1.png", 1);
    const BitmapStrip glass = editor.LoadStrip(kImageBypassGlass, "resources/img/Bypass.png", 2);

    // The needle sits under the faceplate, whose meter window lets it show.
    editor.AddControl(std::make_unique<FaderControl>(model, needle));
    meterControlIndex = editor.ControlCount() - 1;

    editor.AddControl(std::make_unique<BitmapControl>(model, faceplate));
    editor.AddControl(std::make_unique<RadioButtonsControl>(model, PixelRect{105, 16, 261, 34}, lamp, kVuMode));

    struct KnobPlace {
        int x, y, param;
        const BitmapStrip& strip;
    };
    const KnobPlace knobs[] = {
        {13, 47, kInputTrim, smallKnob},             // TRIM
        {252, 47, kCrosstalkLevel, smallKnob},       // X-TALK
        {34, 118, kDrive, largeKnob},                // DRIVE
        {169, 118, kOutputCompensation, largeKnob},  // OUTPUT
        {34, 246, kAsymmetry, largeKnob},            // ASYM MIX
        {169, 246, kFreqResponse, largeKnob},        // RESPONSE
    };
    for (const KnobPlace& k : knobs)
        editor.AddControl(std::make_unique<FrameKnobControl>(model, k.x, k.y, k.param, k.strip, kKnobDragScale));

    // Last, so the glass over the meter is hit before the needle and panel.
    editor.AddControl(std::make_unique<SwitchControl>(model, 57, 41, kBypass, glass, BlendAlpha));

    // The later controls stand in the column between the large knobs
    // (x 135 to 168), clear of every earlier control's rectangle, so none
    // of those repaints for them.
    const BitmapStrip autoGainLamp = editor.LoadStrip(kImageAutoGainLamp, "resources/img/AutoGain.png", 2);
    const BitmapStrip mixKnob = editor.LoadStrip(kImageMixKnob, "resources/img/Mix1.png", 101);
    const BitmapStrip qualityLever = editor.LoadStrip(kImageQualityLever, "resources/img/Quality.png", 2);
    const BitmapStrip readoutGlass = editor.LoadStrip(kImageReadoutGlass, "resources/img/Readout.png", 1);
    const BitmapStrip readoutFont = editor.LoadStrip(kImageReadoutFont, "resources/img/Font.png", 95);
    editor.AddControl(std::make_unique<SwitchControl>(model, 138, 161, kAutoGain, autoGainLamp, BlendAlpha));
    editor.AddControl(std::make_unique<FrameKnobControl>(model, 136, 216, kMix, mixKnob, kKnobDragScale));
    editor.AddControl(std::make_unique<SwitchControl>(model, 145, 284, kQuality, qualityLever, BlendAlpha));
    auto* readout = static_cast<ReadoutControl*>(editor.AddControl(
        std::make_unique<ReadoutControl>(model, kReadoutRect.left, kReadoutRect.top, readoutGlass, readoutFont)));
    editor.SetReadout(readout);
    readout->SetFieldArt(editor.LoadStrip(kImageFieldRim, "resources/img/Field.png", 2),
                         editor.LoadStrip(kImageFieldCells, "resources/img/Caret.png", 2));
    editor.SetFocusArt(editor.LoadStrip(kImageFocusCorners, "resources/img/Focus.png", 4));
    // Tab reads the panel as a page: the meter's lamps, the top knobs, then
    // row by row, left to right, the bypass glass last.
    editor.SetFocusOrder({kControlVuMode, kControlTrim, kControlCrosstalk, kControlDrive, kControlAutoGain,
                          kControlOutput, kControlMix, kControlAsymmetry, kControlQuality, kControlResponse,
                          kControlBypass});
}

std::unique_ptr<Graphics> BuildZaltEditor(EditorModel& model, int& meterControlIndex) {
    auto editor = std::make_unique<Graphics>(model);
    AddZaltControls(*editor, meterControlIndex);
    return editor;
}

}  // namespace zalt
