/*
 * Checks that a hosted effect with the platform editor feeds the needle control at block ends, and
 * that a host sees the same thing (output samples, needle position and saved state bytes) whether
 * or not an editor is attached, for mono and stereo.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/param_table.h"
#include "core/state_chunk.h"
#include "editor/graphics.h"
#include "editor/zalt_editor_layout.h"
#include "effect_fixture.h"

namespace zalt {
namespace {

using testing::MakeHostedZalt;
using testing::ProcessSignal;
using testing::Sine;
using testing::Stereo;

// At every block end the needle control receives the meter's position.
TEST(EffectEditor, NeedleReachesTheMeterControlAtBlockEnd) {
    auto z = MakeHostedZalt(48000, 480, true, MakePlatformEditor);
    ASSERT_EQ(z->MeterControlIndex(), kControlNeedle);
    auto* editor = dynamic_cast<Graphics*>(z->Editor());
    ASSERT_NE(editor, nullptr);
    Stereo in{Sine(0.2, 1000, 48000, 48000), Sine(0.2, 1000, 48000, 48000)};
    // The input is fed in blocks of 480 samples, so the needle is pushed to the editor at each of
    // those block ends.
    ProcessSignal(*z, in, 480);
    const double needle = z->NeedlePosition();
    EXPECT_GT(needle, 0.6);
    // Exact equality: the control must hold the very value the effect reports, not a remapped one.
    EXPECT_EQ(editor->ControlAt(kControlNeedle)->Value(), needle);
}

// The LV2 DSP binary and zalt-render run the effect without an editor; what a
// host sees of it (audio, needle, state) must be what the modules with an
// editor give.
TEST(EffectEditor, WithOrWithoutAnEditorTheHostSeesTheSame) {
    for (bool stereo : {false, true}) {
        auto with = MakeHostedZalt(44100, 333, stereo, MakePlatformEditor);
        auto without = MakeHostedZalt(44100, 333, stereo, kNoEditor);
        ASSERT_NE(with->Editor(), nullptr);
        ASSERT_EQ(without->Editor(), nullptr);
        for (Zalt* z : {with.get(), without.get()}) {
            // Both instances get the same settings in the same order, so any later difference can
            // only come from the editor.
            z->ParamAt(kDrive)->SetValue(7.5);
            z->ParamAt(kAsymmetry)->SetValue(2.0);
            z->ParamAt(kVuMode)->SetValue(2.0);
            z->ParameterChanged(kDrive);
        }
        Stereo in{Sine(0.3, 220, 44100, 20000), Sine(0.25, 330, 44100, 20000)};
        const Stereo a = ProcessSignal(*with, in, 333);
        const Stereo b = ProcessSignal(*without, in, 333);
        // memcmp compares bit patterns, which is stricter than comparing doubles: even 0.0 against
        // -0.0 fails.
        EXPECT_EQ(std::memcmp(a.left.data(), b.left.data(), a.left.size() * sizeof(double)), 0) << stereo;
        EXPECT_EQ(std::memcmp(a.right.data(), b.right.data(), a.right.size() * sizeof(double)), 0) << stereo;
        EXPECT_EQ(with->NeedlePosition(), without->NeedlePosition()) << stereo;
        // A nonzero needle keeps the equality above from passing only because both meters stayed
        // at rest.
        EXPECT_GT(without->NeedlePosition(), 0.0) << stereo;

        StateChunk sa, sb;
        ASSERT_TRUE(with->WriteState(sa));
        ASSERT_TRUE(without->WriteState(sb));
        // The sizes are asserted first so memcmp never reads past the shorter chunk.
        ASSERT_EQ(sa.Size(), sb.Size());
        EXPECT_EQ(std::memcmp(sa.Data(), sb.Data(), static_cast<std::size_t>(sa.Size())), 0) << stereo;
    }
}

}  // namespace
}  // namespace zalt
