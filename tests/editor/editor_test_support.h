#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "editor/control.h"
#include "editor/graphics.h"
#include "editor/raster/raster_bitmap.h"
#include "tests/core/recording_plugin.h"
#include "tests/support/zalt_parameter_table.h"

namespace zalt::testing {

// A recording plug-in with the effect's parameters, so values map the way
// the real editor sees them (some have no control).
class EditorTestPlugin : public RecordingPlugin {
public:
    EditorTestPlugin() : RecordingPlugin(kZaltParamCount, "1-1 2-2", 1, Identity{}, 6, 1, false) {
        DefineZaltParameterTable(*this);
    }
    std::vector<std::string> menus;
    void ShowHostParamMenu(int index, int x, int y) override {
        menus.push_back(std::to_string(index) + " at " + std::to_string(x) + "," + std::to_string(y));
    }
};

// Colour of frame k in a synthetic strip: the frame number in the low bits,
// so a painted pixel tells which frame was blitted.
constexpr std::uint32_t FrameColour(int frame) { return 0xFF000000u | static_cast<std::uint32_t>(frame); }

// An editor whose bitmaps for resource ids from 100000 up are made in memory:
// id = 100000 + 1000 × frames + frame side (side < 1000); every frame is
// filled with FrameColour(frame). Its 2x art (the id plus the high-density
// offset, a "@2x" name) has frames twice the side. Other ids go to the
// built-in resources. Counts decodes.
class SyntheticEditor : public Graphics {
public:
    using Graphics::Graphics;
    static std::atomic<int> loads;

    static int StripId(int frames, int side) { return 100000 + 1000 * frames + side; }

    std::unique_ptr<RasterBitmap> LoadPlatformBitmap(int id, const char* fileName) override {
        ++loads;
        const bool hiRes = fileName != nullptr && std::string(fileName).find("@2x") != std::string::npos;
        const int base = hiRes ? id - kHiResResourceOffset : id;
        if (base < 100000) return Graphics::LoadPlatformBitmap(id, fileName);
        const int frames = (base - 100000) / 1000;
        const int side = (base - 100000) % 1000 * (hiRes ? 2 : 1);
        auto bmp = MemoryBitmap::Create(side, side * frames);
        for (int f = 0; f < frames; ++f)
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) bmp->Set(x, f * side + y, FrameColour(f + 1));
        return bmp;
    }
    bool PlatformBitmapSize(int id, const char* fileName, int& width, int& height) override {
        if (id < 100000) return Graphics::PlatformBitmapSize(id, fileName, width, height);
        width = (id - 100000) % 1000;
        height = width * ((id - 100000) / 1000);
        return true;
    }
    // Strip of `frames` square frames of `side` pixels.
    BitmapStrip Strip(int frames, int side) { return LoadStrip(StripId(frames, side), "x.png", frames); }
};
inline std::atomic<int> SyntheticEditor::loads{0};

// A control that paints nothing and counts its paint calls.
class ProbeControl : public Control {
public:
    ProbeControl(PluginBase& plugin, const PixelRect& r, int param) : Control(plugin, r, param, BlendSpec{}) {}
    int paints = 0;
    bool Paint(Graphics&) override {
        ++paints;
        return true;
    }
};

}  // namespace zalt::testing
