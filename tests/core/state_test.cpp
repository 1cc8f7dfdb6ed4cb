/*
 * Tests the parameter-list state. WriteState writes one 8-byte double per parameter, 64 bytes for
 * eight, and GetDouble reads one back from an offset. ReadState applies values with clamping and
 * notifies every parameter. Presets store such a chunk to recall later. Each test defines the Zalt
 * table on a RecordingPlugin.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "core/plugin_base.h"
#include "recording_plugin.h"
#include "tests/support/zalt_parameter_table.h"

using zalt::StateChunk;
using zalt::testing::RecordingPlugin;

namespace {

// Writes each value with PutDouble. A non-negative truncateTo keeps only that many leading bytes,
// which gives a chunk that ends partway through a value.
StateChunk ChunkOf(std::initializer_list<double> values, int truncateTo = -1) {
    StateChunk c;
    for (double v : values) zalt::PutDouble(c, v);
    if (truncateTo >= 0) {
        StateChunk t;
        t.Append(c.Data(), truncateTo);
        return t;
    }
    return c;
}

}  // namespace

// Offsets 24 and 40 hold the values of parameters 3 and 5, compared byte for byte.
TEST(State, WriteStateBytes) {
    RecordingPlugin p;
    zalt::testing::DefineZaltParameterTable(p);
    StateChunk c;
    ASSERT_TRUE(p.WriteState(c));
    ASSERT_EQ(c.Size(), 64);
    const unsigned char asym[8] = {0, 0, 0, 0, 0, 0, 0x14, 0x40};
    const unsigned char cross[8] = {0, 0, 0, 0, 0, 0x80, 0x56, 0xC0};
    EXPECT_EQ(std::memcmp(c.Data() + 24, asym, 8), 0);
    EXPECT_EQ(std::memcmp(c.Data() + 40, cross, 8), 0);
}

// In a 12-byte chunk, a read at 0 returns 8, the number of bytes read. A read at 8 would need
// bytes 8..15, so it returns -1 and sets the output to 0.0. A negative offset also gives -1.
TEST(State, GetDoubleBounds) {
    StateChunk c = ChunkOf({1.5, 2.5}, 12);
    double v = -1;
    EXPECT_EQ(zalt::GetDouble(c, 0, v), 8);
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(zalt::GetDouble(c, 8, v), -1);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(zalt::GetDouble(c, -4, v), -1);
}

// 25 clamps to 20 and -inf to parameter 1's low end, 0. NaN gives the default 0, and -100 is kept.
// The return value 64 is the offset after the last value. All eight parameters are notified, in
// index order, under the lock.
TEST(State, ReadStateClampsAndNotifiesEveryParameter) {
    RecordingPlugin p;
    zalt::testing::DefineZaltParameterTable(p);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    StateChunk c = ChunkOf({25.0, -inf, nan, 3.0, 4.0, -100.0, 2.0, 1.0});
    EXPECT_EQ(p.ReadState(c, 0), 64);
    EXPECT_EQ(p.ParamAt(0)->Value(), 20.0);
    EXPECT_EQ(p.ParamAt(1)->Value(), 0.0);
    EXPECT_EQ(p.ParamAt(2)->Value(), 0.0);  // NaN: the default
    EXPECT_EQ(p.ParamAt(5)->Value(), -100.0);
    EXPECT_EQ(p.ParamAt(7)->Value(), 1.0);
    ASSERT_EQ(p.log.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.log[i], "changed " + std::to_string(i));
    EXPECT_TRUE(p.lockHeldInChange);
}

// 20 bytes hold two whole values. The third read fails, so parameter 2 gets 0.0 clamped, and
// reading stops there. Parameter 3 keeps 9.0, all eight parameters are still notified, and -1 is
// returned.
TEST(State, ShortChunkAppliesWhatItCan) {
    RecordingPlugin p;
    zalt::testing::DefineZaltParameterTable(p);
    p.ParamAt(2)->SetValue(7.0);
    p.ParamAt(3)->SetValue(9.0);
    StateChunk c = ChunkOf({-3.0, 4.0, 11.0}, 20);
    EXPECT_EQ(p.ReadState(c, 0), -1);
    EXPECT_EQ(p.ParamAt(0)->Value(), -3.0);
    EXPECT_EQ(p.ParamAt(1)->Value(), 4.0);
    EXPECT_EQ(p.ParamAt(2)->Value(), 0.0);  // ran short: 0.0, clamped
    EXPECT_EQ(p.ParamAt(3)->Value(), 9.0);  // never read
    EXPECT_EQ(p.log.size(), 8u);
}

// Capture fills slot 0 with a 64-byte chunk named "-". Recall restores those values, notifies
// eight parameters and then logs "recalled", nine entries in all. A slot index out of range
// returns false and logs nothing.
TEST(Presets, CaptureAndRecall) {
    RecordingPlugin p;
    zalt::testing::DefineZaltParameterTable(p);
    p.CapturePreset();
    EXPECT_TRUE(p.PresetAt(0)->initialised);
    EXPECT_STREQ(p.PresetAt(0)->name, "-");
    EXPECT_EQ(p.PresetAt(0)->chunk.Size(), 64);
    p.ParamAt(0)->SetValue(12.0);
    p.ParamAt(3)->SetValue(1.0);
    EXPECT_TRUE(p.RecallPreset(0));
    EXPECT_EQ(p.ParamAt(0)->Value(), 0.0);
    EXPECT_EQ(p.ParamAt(3)->Value(), 5.0);
    ASSERT_EQ(p.log.size(), 9u);
    EXPECT_EQ(p.log[8], "recalled");
    EXPECT_FALSE(p.RecallPreset(1));
    EXPECT_FALSE(p.RecallPreset(-1));
    EXPECT_EQ(p.log.size(), 9u);
}

// With three slots, recalling an empty slot fills it from the current values and names it "user
// preset N", where N counts the filled slots. Slot 2 is filled first and gets 1, then slot 1 gets
// 2. Slot 2's chunk holds parameter 1's 3.0 at offset 8.
TEST(Presets, EmptySlotsBecomeNumberedUserPresets) {
    RecordingPlugin p(8, "1-1 2-2", 3, {}, 6, 1, false);
    zalt::testing::DefineZaltParameterTable(p);
    p.CapturePreset();
    p.ParamAt(1)->SetValue(3.0);
    EXPECT_TRUE(p.RecallPreset(2));
    EXPECT_STREQ(p.PresetAt(2)->name, "user preset 1");
    EXPECT_TRUE(p.RecallPreset(1));
    EXPECT_STREQ(p.PresetAt(1)->name, "user preset 2");
    double v;
    zalt::GetDouble(p.PresetAt(2)->chunk, 8, v);
    EXPECT_EQ(v, 3.0);
}
