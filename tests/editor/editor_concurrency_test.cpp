// Run under ThreadSanitizer (select with --gtest_filter=EditorConcurrency.*):
// the audio thread's writes into controls must not race with the
// user-interface thread's painting and pointer handling.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/plugin_base.h"
#include "editor/zalt_editor_layout.h"

namespace zalt {
namespace {

class QuietPlugin : public PluginBase {
public:
    QuietPlugin() {
        for (int i = 0; i < 6; ++i) ParamAt(i)->Define("p", 0, -10, 10, 0.1, "");
        ParamAt(6)->DefineEnumeration("VU Mode", 0, 3);
        ParamAt(7)->DefineBoolean("Bypass", 0);
    }
    std::atomic<int> edits{0};
    void HostEditBegin(int) override {}
    void HostEdit(int, double) override { edits.fetch_add(1, std::memory_order_relaxed); }
    void HostEditEnd(int) override {}
};

TEST(EditorConcurrency, HostValuesFromAnotherThreadWhilePaintingAndDragging) {
    QuietPlugin plugin;
    int meterIndex = -1;
    auto built = BuildZaltEditor(plugin, meterIndex);
    Graphics& editor = *built;
    plugin.AttachEditor(std::move(built));

    std::atomic<bool> stop{false};
    std::atomic<long> audioWrites{0};
    // The audio side as the processor drives it: host automation for every
    // parameter and the needle at block end, without any lock.
    std::thread audio([&] {
        double v = 0.0;
        while (!stop.load(std::memory_order_relaxed)) {
            v = v > 1.0 ? 0.0 : v + 0.013;
            for (int p = 0; p < 8; ++p) editor.ShowParamValue(p, v, true);
            editor.ApplyHostValueAt(meterIndex, v);
            audioWrites.fetch_add(1, std::memory_order_relaxed);
        }
    });

    MouseMods left;
    left.left = true;
    for (int round = 0; round < 200; ++round) {
        editor.DispatchPress(84, 168, left);  // DRIVE
        for (int step = 1; step <= 10; ++step) editor.DispatchDrag(84, 168 - step * 3, left);
        editor.DispatchRelease(84, 138, left);
        editor.DispatchWheel(219, 296, {}, 1);
        editor.DispatchPress(150, 60, left);  // bypass glass
        editor.DispatchRelease(150, 60, left);
        editor.TimerTick();
        editor.PaintRegion(PixelRect{0, 0, 304, 416});
    }
    // Keep painting until the audio side has run alongside for a while.
    while (audioWrites.load(std::memory_order_relaxed) < 1000) editor.TimerTick();
    stop = true;
    audio.join();
    EXPECT_GT(plugin.edits.load(), 0);
    for (int i = 0; i < editor.ControlCount(); ++i) {
        const double v = editor.ControlAt(i)->Value();
        EXPECT_TRUE(v >= 0.0 && v <= 1.0) << i;
    }
}

}  // namespace
}  // namespace zalt
