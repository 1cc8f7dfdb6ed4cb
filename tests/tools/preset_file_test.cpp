// Preset files: what the tools write is what the module's state calls carry,
// host-written files with more chunks are read, and damaged or foreign files
// are refused without touching the effect.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "effect/zalt.h"
#include "tools/common/preset_state.h"

namespace fs = std::filesystem;
using namespace zalt;

namespace {

// Scratch folder named with the process id, removed with everything in it when the object goes out
// of scope.
struct TempDir {
    TempDir() {
        path = fs::temp_directory_path() / ("zalt-preset-test-" + std::to_string(getpid()));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    // Writes the bytes unchanged in binary mode and returns the full path, so errors can be
    // checked for naming it.
    std::string Write(const std::string& name, const PresetBytes& bytes) const {
        const std::string file = (path / name).string();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    fs::path path;
};

// Stores v little-endian in `bytes` bytes from offset `at`. The higher bytes of v are dropped; the
// vector must already be long enough.
void PutLe(PresetBytes& b, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads every parameter's current value in index order, so whole effects can be compared with one
// equality.
std::vector<double> Values(PluginBase& effect) {
    std::vector<double> v;
    for (int i = 0; i < effect.ParamCount(); ++i) v.push_back(effect.ParamAt(i)->Value());
    return v;
}

// Every parameter away from its default, bypass flag on.
void SetAll(Zalt& z) {
    // Index 7 is set to 1.0, the bypass flag. Index 6 is set to 2.0, a whole number, as list
    // parameters need.
    const double values[kZaltParamCount] = {-7.25, 6.5, 3.0, 9.0, -4.5, -66.0, 2.0, 1.0, 37.5, 1.0, 1.0};
    for (int i = 0; i < kZaltParamCount; ++i) z.ParamAt(i)->SetValue(values[i]);
}

}  // namespace

// The layout a host stores: header with the class id text, the state (values,
// bypass flag, block of later settings) at 48, a one-entry list.
TEST(PresetFile, WrittenBytesAndRoundTrip) {
    Zalt source;
    SetAll(source);
    const PresetBytes file = EffectPresetFile(source, true);
    // State size: 64 bytes for the eight first-release doubles and 4 for the flag (68 in all,
    // where the "ZEXT" tag starts), then a 12-byte block head, 12 bytes for each of the three
    // later settings and 4 more. That gives 120 bytes.
    const std::size_t state = 64 + 4 + 12 + 3 * 12 + 4;
    // 48-byte header + 120-byte state + 8-byte list head ("List" and a count) + one 20-byte entry
    // = 196 bytes.
    ASSERT_EQ(file.size(), 48u + state + 8u + 20u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "VST3");
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 40), "F2AEE70D00DE4F4E4D644C775A616C74");
    EXPECT_EQ(std::string(file.begin() + 48 + 68, file.begin() + 48 + 72), "ZEXT");
    // The chunk list follows the state directly, and its single entry is the "Comp" state chunk.
    EXPECT_EQ(std::string(file.begin() + 48 + state, file.begin() + 52 + state), "List");
    EXPECT_EQ(std::string(file.begin() + 56 + state, file.begin() + 60 + state), "Comp");
    double drive = 0;
    // Value i sits at offset 8*i in the state, so index 1 (Drive) is at 48 + 8.
    std::memcpy(&drive, file.data() + 48 + 8, 8);  // little-endian machine
    EXPECT_EQ(drive, 6.5);
    // The byte right after the eight doubles carries the bypass flag passed as true above.
    EXPECT_EQ(file[48 + 64], 1);

    TempDir dir;
    Zalt target;
    bool bypass = false;
    std::string error;
    // Loading must restore every value and report the flag back through `bypass`.
    ASSERT_EQ(ApplyPresetFile(target, dir.Write("a.vstpreset", file), bypass, error), PresetLoad::kApplied) << error;
    EXPECT_EQ(Values(target), Values(source));
    EXPECT_TRUE(bypass);
}

// Hosts may add a controller chunk and meta-info and put the state anywhere;
// the class id may come in lower case.
TEST(PresetFile, ReadsHostFilesWithMoreChunks) {
    Zalt source;
    SetAll(source);
    const PresetBytes state = ComponentState(source, false);
    // A hand-built file. Bytes 0-3 hold the magic, 4-7 the version (1), 8-39 the class id text and
    // 40-47 the list offset, which is filled in once the list position is known.
    PresetBytes file(48, 0);
    std::memcpy(file.data(), "VST3", 4);
    PutLe(file, 4, 1, 4);
    const std::string id = "f2aee70d00de4f4e4d644c775a616c74";
    std::memcpy(file.data() + 8, id.data(), 32);
    const std::string info = "<?xml version=\"1.0\"?><MetaInfo/>";
    // Two dummy bytes at offset 48 stand for a controller chunk, so the state does not start at
    // 48.
    file.insert(file.end(), {'x', 'y'});  // controller chunk
    const std::size_t stateAt = file.size();
    file.insert(file.end(), state.begin(), state.end());
    const std::size_t infoAt = file.size();
    file.insert(file.end(), info.begin(), info.end());
    const std::size_t listAt = file.size();
    PutLe(file, 40, listAt, 8);
    // Room for the list head and three 20-byte entries. Each entry is a 4-byte id, an 8-byte
    // offset and an 8-byte size.
    file.resize(listAt + 8 + 3 * 20);
    std::memcpy(file.data() + listAt, "List", 4);
    PutLe(file, listAt + 4, 3, 4);
    const struct {
        const char* id;
        std::size_t at, size;
    } entries[] = {{"Cont", 48, 2}, {"Comp", stateAt, state.size()}, {"Info", infoAt, info.size()}};
    for (int i = 0; i < 3; ++i) {
        const std::size_t e = listAt + 8 + static_cast<std::size_t>(i) * 20;
        std::memcpy(file.data() + e, entries[i].id, 4);
        PutLe(file, e + 4, entries[i].at, 8);
        PutLe(file, e + 12, entries[i].size, 8);
    }
    TempDir dir;
    Zalt target;
    // Starts true and the state was written with false, so the false result proves the flag comes
    // from the file.
    bool bypass = true;
    std::string error;
    ASSERT_EQ(ApplyPresetFile(target, dir.Write("host.vstpreset", file), bypass, error), PresetLoad::kApplied) << error;
    EXPECT_EQ(Values(target), Values(source));
    EXPECT_FALSE(bypass);
}

TEST(PresetFile, RefusesForeignAndDamagedFilesWithoutChangingTheEffect) {
    Zalt source;
    SetAll(source);
    const PresetBytes good = EffectPresetFile(source, false);
    // Offset of the chunk list: the header plus the state. `list + 20` is the size field of the
    // single entry.
    const std::size_t list = 48 + ComponentState(source, false).size();
    // Copies the good file and applies one change, so each case differs from a loadable file in
    // just one way.
    auto edit = [&](auto change) {
        PresetBytes b = good;
        change(b);
        return b;
    };
    const struct {
        const char* name;
        PresetBytes bytes;
        const char* mentions;
    } cases[] = {
        {"other class", edit([](PresetBytes& b) { b[8] = 'A'; }), "another plug-in"},
        {"short", PresetBytes(good.begin(), good.begin() + 40), "too short"},
        {"cut before the list", PresetBytes(good.begin(), good.begin() + list), "chunk list"},
        {"not a preset", edit([](PresetBytes& b) { std::memcpy(b.data(), "RIFF", 4); }), "not a VST 3 preset"},
        {"list offset past the end", edit([&](PresetBytes& b) { PutLe(b, 40, b.size(), 8); }), "chunk list"},
        {"list offset into the header", edit([&](PresetBytes& b) { PutLe(b, 40, 8, 8); }), "chunk list"},
        {"entry count too large", edit([&](PresetBytes& b) { PutLe(b, list + 4, 2, 4); }), "chunk list"},
        {"entry count huge", edit([&](PresetBytes& b) { PutLe(b, list + 4, 0xFFFFFFFF, 4); }), "chunk list"},
        {"chunk beyond the end", edit([&](PresetBytes& b) { PutLe(b, list + 20, 1000, 8); }), "outside the file"},
        {"chunk size wraps", edit([&](PresetBytes& b) { PutLe(b, list + 20, ~0ull, 8); }), "outside the file"},
        {"no state chunk", edit([&](PresetBytes& b) { std::memcpy(b.data() + list + 8, "Cont", 4); }), "Comp"},
        {"state too short", edit([&](PresetBytes& b) { PutLe(b, list + 20, 64, 8); }), "64 bytes"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        Zalt target;
        const std::vector<double> before = Values(target);
        bool bypass = false;
        std::string error;
        const std::string path = dir.Write("bad.vstpreset", c.bytes);
        // Every case reads as kRefused, is explained in the message, names the file's path and
        // leaves all values as they were.
        EXPECT_EQ(ApplyPresetFile(target, path, bypass, error), PresetLoad::kRefused) << c.name;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(Values(target), before) << c.name;
    }
    Zalt target;
    bool bypass = false;
    std::string error;
    // A file that cannot be read at all gives kUnreadable, which is separate from kRefused for bad
    // content.
    EXPECT_EQ(ApplyPresetFile(target, (dir.path / "missing.vstpreset").string(), bypass, error),
              PresetLoad::kUnreadable);
    EXPECT_NE(error.find("missing.vstpreset"), std::string::npos) << error;
}
