// Paint costs of the effect's editor: the whole editor (window opening, a
// wheel turn over the faceplate) and the needle band a meter movement
// repaints on the next timer tick, at scale 1 (the 1x art) and 2 (the 2x art
// into a four times larger surface) and 1.5 (art resampled once beforehand).
#include <benchmark/benchmark.h>

#include "core/plugin_base.h"
#include "editor/graphics.h"
#include "editor/zalt_editor_layout.h"

namespace {

class BenchPlugin : public zalt::PluginBase {
public:
    explicit BenchPlugin(int bypass) {
        for (int i = 0; i < 6; ++i) ParamAt(i)->Define("p", 0, -10, 10, 0.1, "");
        ParamAt(6)->DefineEnumeration("VU Mode", 0, 3);
        ParamAt(7)->DefineBoolean("Bypass", bypass);  // on: the glass pane is blended too
    }
    void HostEditBegin(int) override {}
    void HostEdit(int, double) override {}
    void HostEditEnd(int) override {}
};

struct Editor {
    BenchPlugin plugin;
    zalt::Graphics* graphics = nullptr;
    int meter = -1;
    Editor(int bypass, int scalePercent) : plugin(bypass) {
        auto built = zalt::BuildZaltEditor(plugin, meter);
        graphics = built.get();
        plugin.AttachEditor(std::move(built));
        graphics->SetScale(scalePercent / 100.0);
        // Decoding and resampling (of the knob frames shown, on the first
        // paint) happen here, not in the loops.
        graphics->OpenSurface();
        graphics->PaintRegion(zalt::PixelRect{0, 0, graphics->LayoutWidth(), graphics->LayoutHeight()});
    }
};

void BM_FullEditorPaint(benchmark::State& state) {
    Editor e(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const zalt::PixelRect all{0, 0, e.graphics->LayoutWidth(), e.graphics->LayoutHeight()};
    for (auto _ : state) {
        e.graphics->PaintRegion(all);
        benchmark::DoNotOptimize(e.graphics->Surface()->Pixels());
    }
}
BENCHMARK(BM_FullEditorPaint)
    ->ArgNames({"bypass", "scale%"})
    ->ArgsProduct({{0, 1}, {100, 150, 200}})
    ->Unit(benchmark::kMicrosecond);

// One meter step as the timer sees it: new needle value, dirty collection,
// the band's clipped paint pass.
void BM_NeedleBandRepaint(benchmark::State& state) {
    Editor e(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    e.graphics->ApplyHostValueAt(e.meter, 0.0);
    e.graphics->TimerTick();
    double v = 0.015;
    for (auto _ : state) {
        v = v > 0.97 ? 0.015 : v + 0.01;
        e.graphics->ApplyHostValueAt(e.meter, v);
        e.graphics->TimerTick();
        benchmark::DoNotOptimize(e.graphics->Surface()->Pixels());
    }
}
BENCHMARK(BM_NeedleBandRepaint)
    ->ArgNames({"bypass", "scale%"})
    ->ArgsProduct({{0, 1}, {100, 150, 200}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
