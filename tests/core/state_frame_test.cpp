// The saved state across releases: a first release's frame (eight values and
// the host-bypass flag) loads with the later settings at their defaults, a
// new frame begins with exactly the bytes the first release writes, and a
// damaged or unknown block is refused without changing anything.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/host_session.h"
#include "core/state_block.h"
#include "recording_plugin.h"
#include "tests/support/zalt_parameter_table.h"

namespace zalt {
namespace {

using testing::DefineZaltParameterTable;
using testing::RecordingPlugin;
using Bytes = std::vector<std::uint8_t>;

// The block starts at byte 68, which is the size of a whole frame from the first release.
constexpr std::size_t kBlockAt = 68;  // after the eight values and the flag

// Passing kFirstReleaseParamCount gives the first release's eight-parameter table, and the default
// gives the full table.
std::unique_ptr<RecordingPlugin> ZaltTable(int paramCount = kZaltParamCount) {
    auto p = std::make_unique<RecordingPlugin>(paramCount, "1-1 2-2", 1, PluginBase::Identity{}, 6, 1, false);
    DefineZaltParameterTable(*p);
    return p;
}

// Every value is inside its parameter's range, so a save and load returns each one unchanged.
const double kFirstEight[] = {-7.25, 6.5, 3.0, 9.0, -4.5, -66.0, 2.0, 1.0};

// The save must succeed. The chunk's bytes are copied out so that frames can be compared and
// edited.
Bytes FrameOf(HostSession& s) {
    StateChunk frame;
    EXPECT_TRUE(s.SaveState(frame));
    return Bytes(frame.Data(), frame.Data() + frame.Size());
}

std::vector<double> Values(const PluginBase& p) {
    std::vector<double> v;
    for (int i = 0; i < p.ParamCount(); ++i) v.push_back(p.ParamAt(i)->Value());
    return v;
}

// Writes the low n bytes of v, little-endian, starting at offset at. The caller keeps every
// written byte inside b.
void PutLe(Bytes& b, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The block's checksum made right again after an edit, so only the edit is wrong.
void Reseal(Bytes& frame) {
    // The checksum covers the block from its start up to its last four bytes, where it is stored.
    // A 120-byte frame, for example, gives a body of 120 - 68 - 4 = 48.
    const auto body = static_cast<std::int32_t>(frame.size() - kBlockAt - 4);
    PutLe(frame, frame.size() - 4, Crc32(frame.data() + kBlockAt, body), 4);
}

// A frame with the first eight values and a block of the given records.
Bytes FrameWithRecords(const std::vector<StateBlockRecord>& records) {
    // The block is built by hand so that a test can store records the session would never write
    // itself: any order, out-of-range values, duplicates, unknown ids or NaN.
    HostSession s(ZaltTable());
    for (int i = 0; i < 8; ++i) s.Effect().ParamAt(i)->SetValue(kFirstEight[i]);
    Bytes frame = FrameOf(s);
    // Drops the block the session wrote and keeps the 68 first-release bytes.
    frame.resize(kBlockAt);
    StateBlockRecords block;
    // count starts at zero and rises by one per record. Callers pass no more records than the
    // array holds.
    for (const StateBlockRecord& r : records) block.records[block.count++] = r;
    StateChunk chunk;
    EXPECT_TRUE(PutStateBlock(chunk, block));
    frame.insert(frame.end(), chunk.Data(), chunk.Data() + chunk.Size());
    return frame;
}

// The first-release table saves 68 bytes. The full table writes the same 68 bytes, then a 12-byte
// header, three 12-byte records for the later settings and a 4-byte checksum.
TEST(StateFrame, BeginsWithTheFirstReleaseBytesThenTheBlock) {
    // The first release's table: eight parameters, nothing after the flag.
    HostSession first(ZaltTable(kFirstReleaseParamCount));
    HostSession now(ZaltTable());
    for (int i = 0; i < 8; ++i) {
        first.Effect().ParamAt(i)->SetValue(kFirstEight[i]);
        now.Effect().ParamAt(i)->SetValue(kFirstEight[i]);
    }
    now.Effect().ParamAt(kMix)->SetValue(37.5);
    now.Effect().ParamAt(kQuality)->SetValue(1.0);
    first.SetHostBypass(true);
    now.SetHostBypass(true);
    const Bytes old = FrameOf(first), frame = FrameOf(now);
    ASSERT_EQ(old.size(), 68u);
    ASSERT_EQ(frame.size(), 68u + 12u + 3u * 12u + 4u);
    EXPECT_TRUE(std::equal(old.begin(), old.end(), frame.begin()));
    // The header is a four-byte tag, then 16-bit version 1, 16-bit record count 3 and 32-bit
    // length 40, all little-endian. 40 = 3 * 12 + 4: the records plus the checksum.
    const Bytes header = {'Z', 'E', 'X', 'T', 1, 0, 3, 0, 40, 0, 0, 0};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), frame.begin() + kBlockAt));
    // Records in id order, plain values.
    double mix = 0;
    // A record holds its parameter id in its first byte and the raw double at offset 4. The first
    // record is kMix because records are written in id order.
    std::memcpy(&mix, frame.data() + kBlockAt + 12 + 4, 8);
    EXPECT_EQ(frame[kBlockAt + 12], kMix);
    EXPECT_EQ(mix, 37.5);

    // A fresh session that loads the frame gets the same values and the bypass flag. Saving again
    // gives the same frame, byte for byte.
    HostSession back(ZaltTable());
    const FrameLoad load = back.LoadState(frame.data(), static_cast<std::int32_t>(frame.size()));
    ASSERT_TRUE(load.applied) << load.refusal;
    EXPECT_TRUE(load.flagRead);
    EXPECT_EQ(Values(back.Effect()), Values(now.Effect()));
    EXPECT_TRUE(back.HostBypassed());
    EXPECT_EQ(FrameOf(back), frame);
}

// What the first release saved: its eight values, the flag, nothing more.
TEST(StateFrame, FirstReleaseFrameLeavesTheLaterSettingsAtTheirDefaults) {
    // A block-less frame puts mix back to 100, auto gain and quality to 0, and host bypass to
    // false. Each of the kZaltParamCount parameters is notified once.
    HostSession first(ZaltTable(kFirstReleaseParamCount));
    for (int i = 0; i < 8; ++i) first.Effect().ParamAt(i)->SetValue(kFirstEight[i]);
    const Bytes old = FrameOf(first);

    HostSession s(ZaltTable());
    s.Effect().ParamAt(kMix)->SetValue(10.0);
    s.Effect().ParamAt(kAutoGain)->SetValue(1.0);
    s.Effect().ParamAt(kQuality)->SetValue(1.0);
    s.SetHostBypass(true);
    // Clears the log so that only notifications from the load are counted.
    auto& log = static_cast<RecordingPlugin&>(s.Effect()).log;
    log.clear();
    const FrameLoad load = s.LoadState(old.data(), static_cast<std::int32_t>(old.size()));
    ASSERT_TRUE(load.applied);
    EXPECT_TRUE(load.flagRead);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.Effect().ParamAt(i)->Value(), kFirstEight[i]) << i;
    EXPECT_EQ(s.Effect().ParamAt(kMix)->Value(), 100.0);
    EXPECT_EQ(s.Effect().ParamAt(kAutoGain)->Value(), 0.0);
    EXPECT_EQ(s.Effect().ParamAt(kQuality)->Value(), 0.0);
    EXPECT_FALSE(s.HostBypassed());
    EXPECT_EQ(log.size(), static_cast<std::size_t>(kZaltParamCount));
}

// A block may leave settings out (they go to their defaults) and stores
// plain values, clamped into range as the list's are.
TEST(StateFrame, BlockRecordsInAnyOrderClampedAndMissingOnesAtDefaults) {
    // Mix 250 is clamped to 100. Auto gain is missing from the block, so it returns to its default
    // of 0 even though it was set before the load. kDrive takes 6.5 from the list's eight values.
    const Bytes frame = FrameWithRecords({{kQuality, 1.0}, {kMix, 250.0}});
    HostSession s(ZaltTable());
    s.Effect().ParamAt(kAutoGain)->SetValue(1.0);
    ASSERT_TRUE(s.LoadState(frame.data(), static_cast<std::int32_t>(frame.size())).applied);
    EXPECT_EQ(s.Effect().ParamAt(kMix)->Value(), 100.0);
    EXPECT_EQ(s.Effect().ParamAt(kAutoGain)->Value(), 0.0);
    EXPECT_EQ(s.Effect().ParamAt(kQuality)->Value(), 1.0);
    EXPECT_EQ(s.Effect().ParamAt(kDrive)->Value(), 6.5);
}

// Every case starts from the same set values with bypass on. A refused load must give a reason
// containing the expected phrase, leave all values and the flag as they were, and notify nothing.
// So the whole frame has to pass its checks before anything is applied.
TEST(StateFrame, DamagedOrUnknownBlocksAreRefusedAndChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Bytes good = FrameWithRecords({{kMix, 50.0}, {kAutoGain, 1.0}, {kQuality, 1.0}});
    auto edited = [&](const std::function<void(Bytes&)>& change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // Most edits are resealed, so only the edited field is wrong. The bit-flip and checksum cases
    // skip Reseal, so the checksum catches them. A count of 4, a count of 0xFFFF and a length of
    // 41 each break the length rule, since 12 bytes per record plus 4 no longer matches.
    const struct {
        const char* name;
        Bytes frame;
        const char* reason;
    } cases[] = {
        {"header cut short", Bytes(good.begin(), good.begin() + kBlockAt + 7), "cut short"},
        {"last byte missing", Bytes(good.begin(), good.end() - 1), "cut short"},
        {"a byte too many", edited([](Bytes& b) { b.push_back(0); }), "bytes follow"},
        {"other tag", edited([](Bytes& b) { b[kBlockAt] = 'Y', Reseal(b); }), "no settings block"},
        {"newer version", edited([](Bytes& b) { PutLe(b, kBlockAt + 4, 2, 2), Reseal(b); }), "version"},
        {"version 0", edited([](Bytes& b) { PutLe(b, kBlockAt + 4, 0, 2), Reseal(b); }), "version"},
        {"count without records", edited([](Bytes& b) { PutLe(b, kBlockAt + 6, 4, 2), Reseal(b); }), "length"},
        {"length off by one", edited([](Bytes& b) { PutLe(b, kBlockAt + 8, 41, 4), Reseal(b); }), "length"},
        {"count beyond any table", edited([](Bytes& b) { PutLe(b, kBlockAt + 6, 0xFFFF, 2), Reseal(b); }), "length"},
        {"a value's bit flipped", edited([](Bytes& b) { b[kBlockAt + 12 + 4] ^= 0x10; }), "checksum"},
        {"checksum wrong", edited([](Bytes& b) { b.back() ^= 0x80; }), "checksum"},
        {"unknown parameter", FrameWithRecords({{kMix, 50.0}, {kZaltParamCount, 1.0}}), "does not have"},
        {"a listed parameter", FrameWithRecords({{kDrive, 1.0}}), "does not have"},
        {"a parameter twice", FrameWithRecords({{kMix, 50.0}, {kMix, 60.0}}), "twice"},
        {"not a number", FrameWithRecords({{kMix, nan}}), "no finite number"},
    };
    // Each case gets a new session, so no refusal can depend on an earlier one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostSession s(ZaltTable());
        s.Effect().ParamAt(kDrive)->SetValue(2.0);
        s.Effect().ParamAt(kMix)->SetValue(75.0);
        s.SetHostBypass(true);
        const std::vector<double> before = Values(s.Effect());
        auto& log = static_cast<RecordingPlugin&>(s.Effect()).log;
        log.clear();
        const FrameLoad load = s.LoadState(c.frame.data(), static_cast<std::int32_t>(c.frame.size()));
        EXPECT_FALSE(load.applied);
        ASSERT_NE(load.refusal, nullptr);
        // The expected reason only has to appear somewhere inside the refusal text.
        EXPECT_NE(std::strstr(load.refusal, c.reason), nullptr) << load.refusal;
        EXPECT_EQ(Values(s.Effect()), before);
        EXPECT_TRUE(s.HostBypassed());
        EXPECT_TRUE(log.empty());
    }
    // The same session takes the undamaged frame.
    HostSession s(ZaltTable());
    // The undamaged frame, built in the same way, loads and sets mix to 50.
    ASSERT_TRUE(s.LoadState(good.data(), static_cast<std::int32_t>(good.size())).applied);
    EXPECT_EQ(s.Effect().ParamAt(kMix)->Value(), 50.0);
}

// The check value is the common CRC-32 (as zip and PNG use it).
TEST(StateFrame, Crc32OfTheStandardCheckString) {
    // Crc32 takes a pointer and a byte count. 0xCBF43926 is the known check value for this
    // nine-byte string.
    const char* text = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(text), 9), 0xCBF43926u);
}

}  // namespace
}  // namespace zalt
