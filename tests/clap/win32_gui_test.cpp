// The Windows module's editor embedded through the gui extension in a window
// of the test's own (under Wine in CI): the picture equals zalt-snapshot's,
// a drag on DRIVE reaches the host as gesture begin, values and end, the
// host's window dragged to 1.5x brings the editor to that size and picture,
// and closing takes the window away.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "clap_host.h"
#include "editor/raster/raster_bitmap.h"
#include "tests/windows/win_test_support.h"
#include "tools/zalt-snapshot/snapshot.h"

namespace zalt::testing {
namespace {

constexpr int kWidth = 304, kHeight = 416;

std::vector<std::uint32_t> Snapshot(double scale = 1.0) {
    SnapshotOptions options;
    options.scale = scale;
    options.outputPath = ::testing::TempDir() + "zalt_clap_win32_snapshot.png";
    std::string error;
    if (RunSnapshot(options, error) != kSnapshotOk) {
        ADD_FAILURE() << "zalt-snapshot: " << error;
        return {};
    }
    std::ifstream file(options.outputPath, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    std::remove(options.outputPath.c_str());
    auto bitmap = DecodePng(bytes.data(), bytes.size());
    std::vector<std::uint32_t> out;
    if (!bitmap) return out;
    for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x) out.push_back(bitmap->Row(y)[x] & 0xFFFFFFu);
    return out;
}

TEST(ClapWin32Editor, EmbedsShowsTheSnapshotAndSendsGestures) {
    ClapModule module(ZALT_CLAP_PATH);
    ASSERT_NE(module.factory, nullptr);
    TestHost host;
    const clap::abi::PluginFactory* f = module.factory;
    const clap::abi::Plugin* plugin = f->createPlugin(f, &host.record, f->getPluginDescriptor(f, 0)->id);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    const auto* gui = static_cast<const clap::abi::PluginGui*>(plugin->getExtension(plugin, clap::abi::ext::kGui));
    const auto* params =
        static_cast<const clap::abi::PluginParams*>(plugin->getExtension(plugin, clap::abi::ext::kParams));
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(plugin->getExtension(plugin, clap::abi::ext::kPosixFdSupport), nullptr);
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->getPreferredApi(plugin, &api, &floating));
    EXPECT_STREQ(api, "win32");
    EXPECT_FALSE(gui->isApiSupported(plugin, "x11", false));

    ParentWindow parent(100, 80, kWidth, kHeight);
    ASSERT_TRUE(gui->create(plugin, "win32", false));
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->getSize(plugin, &w, &h));
    EXPECT_EQ(w, 304u);
    EXPECT_EQ(h, 416u);
    clap::abi::Window window{};
    window.api = "win32";
    window.win32 = parent.hwnd;
    ASSERT_TRUE(gui->setParent(plugin, &window));
    ASSERT_TRUE(gui->show(plugin));
    HWND editor = GetWindow(parent.hwnd, GW_CHILD);
    ASSERT_NE(editor, nullptr);

    // Pixels of the editor unlike zalt-snapshot's at `scale`, once settled.
    auto differing = [editor](double scale, int width, int height) {
        const std::vector<std::uint32_t> expected = Snapshot(scale);
        EXPECT_EQ(expected.size(), static_cast<std::size_t>(width * height));
        int count = -1;
        for (int waited = 0; count != 0 && waited < 3000; waited += 100) {
            PumpMessages(100);
            const auto shown = GrabWindow(editor, width, height);
            count = 0;
            for (std::size_t i = 0; i < expected.size() && i < shown.size(); ++i) count += shown[i] != expected[i];
        }
        return count;
    };
    EXPECT_EQ(differing(1.0, kWidth, kHeight), 0);

    // The user drags the host's window: adjust_size, the host's window, set_size.
    // 1.51x is 459 × 628: one pixel short in width leaves 1.5x.
    w = 458;
    h = 630;
    ASSERT_TRUE(gui->adjustSize(plugin, &w, &h));
    EXPECT_EQ(w, 456u);
    EXPECT_EQ(h, 624u);
    SetWindowPos(parent.hwnd, nullptr, 0, 0, static_cast<int>(w), static_cast<int>(h), SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(gui->setSize(plugin, w, h));
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right - client.left, 456);
    EXPECT_EQ(client.bottom - client.top, 624);
    EXPECT_EQ(differing(1.5, 456, 624), 0);

    // A drag up on DRIVE (centre 84, 168 in layout pixels, at 1.5x now), as
    // the window's own mouse messages.
    SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(126, 252));
    SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(126, 222));
    SendMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(126, 222));
    PumpMessages(100);
    EventList none;
    OutputList out;
    params->flush(plugin, &none.list, &out.list);
    const std::vector<std::string> sent = out.Described();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.front(), "begin 1");
    EXPECT_EQ(sent[1].rfind("value 1 ", 0), 0u) << sent[1];
    EXPECT_EQ(sent.back(), "end 1");
    double drive = 0.0;
    ASSERT_TRUE(params->getValue(plugin, 1, &drive));
    EXPECT_GT(drive, 0.0);

    gui->destroy(plugin);
    PumpMessages(50);
    EXPECT_EQ(GetWindow(parent.hwnd, GW_CHILD), nullptr);
    plugin->destroy(plugin);
    EXPECT_EQ(host.Logged("expected the"), 0);
}

}  // namespace
}  // namespace zalt::testing
