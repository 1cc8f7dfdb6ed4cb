#pragma once
#include <memory>

#include "editor/graphics.h"
#include "editor/pixel_rect.h"

namespace zalt {

class EditorModel;

// Resource ids of the editor's embedded bitmaps.
enum ZaltImage : int {
    kImageMeterPanel = 101,
    kImageFaceplate = 102,
    kImageLamp = 103,
    kImageLargeKnob = 104,
    kImageSmallKnob = 105,
    kImageNeedle = 106,
    kImageBypassGlass = 107,
    kImageMixKnob = 108,
    kImageAutoGainLamp = 109,
    kImageQualityLever = 110,
    kImageReadoutGlass = 111,
    kImageReadoutFont = 112,
    kImageFocusCorners = 113,
    kImageFieldRim = 114,
    kImageFieldCells = 115,
};

// List positions of the editor's controls.
enum ZaltControl : int {
    kControlBackground = 0,
    kControlNeedle = 1,
    kControlFaceplate = 2,
    kControlVuMode = 3,
    kControlTrim = 4,
    kControlCrosstalk = 5,
    kControlDrive = 6,
    kControlOutput = 7,
    kControlAsymmetry = 8,
    kControlResponse = 9,
    kControlBypass = 10,
    // Added after the first release, after its controls so none of theirs
    // moves in the list.
    kControlAutoGain = 11,
    kControlMix = 12,
    kControlQuality = 13,
    kControlReadout = 14,
    kZaltControlCount = 15,
};

// Where the readout's glass sits: the right half of the name plate.
constexpr PixelRect kReadoutRect{146, 375, 286, 407};

// The band the needle moves in (its control rectangle).
constexpr PixelRect kNeedleBand{55, 42, 257, 79};

// Fills `editor` (empty, made for the effect's plug-in object) with the
// effect's controls in their paint order, makes the last its readout, and sets meterControlIndex
// to the needle's list position (1). The effect then attaches the editor.
void AddZaltControls(Graphics& editor, int& meterControlIndex);

// Creates a headless Graphics for the plug-in and lays it out. For a window
// host, construct the platform subclass yourself and use AddZaltControls.
std::unique_ptr<Graphics> BuildZaltEditor(EditorModel& model, int& meterControlIndex);

// The editor a module that shows one hands the effect (an EditorMaker of
// effect/zalt.h): the window host of the platform the module is built for
// (X11 on Linux, Win32 on Windows), laid out like BuildZaltEditor; the
// headless editor where no window host exists. Construction thread; allocates.
std::unique_ptr<EditorLink> MakePlatformEditor(EditorModel& model, int& meterControlIndex);

}  // namespace zalt
