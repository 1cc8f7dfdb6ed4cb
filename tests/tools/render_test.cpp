/*
 * Exercises the zalt-render tool through ParseRenderArgs and RunRender. Input files are written
 * with libsndfile into a folder for each test, and outputs are read back. A double-precision
 * render is compared sample for sample with the effect driven block by block through the hosted
 * fixture, and meter lines with the needle after each block. Other checks cover keeping the
 * input's format, one-line failures that leave no output behind, presets loaded before --set and
 * saved after it, first-release presets, host bypass as a six-frame delay, and argument
 * combinations.
 */
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../effect/effect_fixture.h"
#include "tools/common/preset_state.h"
#include "tools/zalt-render/render.h"

namespace fs = std::filesystem;
using namespace zalt;

namespace {

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so tests within a run and
        // parallel runs do not share files.
        dir = fs::temp_directory_path() / ("zalt-render-test-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run with the same process id before starting.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Gives the owner full rights on the folder again before removing everything in it.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }

    // Writes interleaved frames in the given format.
    void WriteAudio(const std::string& path, int format, int channels, int rate, const std::vector<double>& data) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        // The frame count is the sample count divided by the channel count, because the data is
        // interleaved.
        sf_writef_double(f, data.data(), static_cast<sf_count_t>(data.size() / channels));
        sf_close(f);
    }
    std::vector<double> ReadAudio(const std::string& path, SF_INFO& info) {
        info = SF_INFO{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        EXPECT_NE(f, nullptr);
        if (!f) return {};
        // Room for every interleaved sample: frames times channels.
        std::vector<double> data(static_cast<std::size_t>(info.frames * info.channels));
        sf_readf_double(f, data.data(), info.frames);
        sf_close(f);
        return data;
    }
    // Follows the tool's two steps: parse, and run only if parsing succeeded. `message` carries
    // whichever step's text was produced last.
    int Render(std::vector<std::string> args, std::string& message) {
        RenderOptions options;
        int status = ParseRenderArgs(args, options, message);
        if (status != kRenderOk) return status;
        return RunRender(options, message);
    }
    // True if any file in the folder has name + ".partial" in its name.
    bool LeftoversBeside(const std::string& name) const {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(name + ".partial") != std::string::npos) return true;
        return false;
    }
    fs::path dir;
};

// Channel c gets a sine whose step grows with c+1, plus an offset of 0.1*c, so channels differ.
// For example, frame 0 on channel 1 is 0.4*sin(0.02)+0.1.
std::vector<double> TestSignal(int channels, int frames) {
    std::vector<double> v(static_cast<std::size_t>(channels * frames));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) v[i * channels + c] = 0.4 * std::sin(0.01 * (i + 1) * (c + 1)) + 0.1 * c;
    return v;
}

}  // namespace

// A 64-bit float file goes through in doubles: the output is exactly what
// the effect computes for the same settings, block by block, and the meter
// file holds the needle at every block end.
TEST_F(RenderTest, DoubleWavOutputIsExactlyTheEffectOutput) {
    for (int channels : {1, 2}) {
        const int frames = 3000, block = 128;
        std::vector<double> in = TestSignal(channels, frames);
        WriteAudio(Path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_DOUBLE, channels, 44100, in);
        std::string message;
        // Uses both the "--set X" and "--set=X" forms, and blocks of 128 frames.
        ASSERT_EQ(Render({"--set", "Drive=4", "--set=input trim=-20", "--block", "128", "--meter", Path("m.txt"),
                          Path("in.wav"), Path("out.wav")},
                         message),
                  kRenderOk)
            << message;

        // A reference effect with the same rate and block size, in stereo only when the file has
        // two channels.
        auto z = zalt::testing::MakeHostedZalt(44100, block, channels == 2);
        z->ParamAt(kDrive)->SetValue(4);
        z->ParamAt(kInputTrim)->SetValue(-20);
        // Each SetValue is followed by ParameterChanged for that parameter, then the rate is set
        // and the state reset, before any audio.
        z->ParameterChanged(kDrive);
        z->ParameterChanged(kInputTrim);
        z->sampleRate = 44100;
        z->ResetState();
        zalt::testing::Stereo s;
        for (int i = 0; i < frames; ++i) {
            // For mono, i*channels + channels-1 equals i*channels, so the single channel feeds
            // both left and right.
            s.left.push_back(in[i * channels]);
            s.right.push_back(in[i * channels + channels - 1]);
        }
        std::vector<double> needles;
        zalt::testing::Stereo expected{std::vector<double>(frames), std::vector<double>(frames)};
        // 3000 frames in blocks of 128 gives 23 full blocks and a last block of 56 frames: 24
        // blocks and 24 needle values.
        for (int start = 0; start < frames; start += block) {
            const int n = std::min(block, frames - start);
            zalt::testing::Stereo part{{s.left.begin() + start, s.left.begin() + start + n},
                                       {s.right.begin() + start, s.right.begin() + start + n}};
            zalt::testing::Stereo out = zalt::testing::ProcessSignal(*z, part, n);
            std::copy(out.left.begin(), out.left.end(), expected.left.begin() + start);
            std::copy(out.right.begin(), out.right.end(), expected.right.begin() + start);
            needles.push_back(z->NeedlePosition());
        }
        SF_INFO info;
        std::vector<double> got = ReadAudio(Path("out.wav"), info);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
        EXPECT_EQ(info.channels, channels);
        EXPECT_EQ(info.samplerate, 44100);
        ASSERT_EQ(got.size(), in.size());
        for (int i = 0; i < frames; ++i) {
            // Exact equality, because a double file carries the computed values without rounding.
            ASSERT_EQ(got[i * channels], expected.left[i]) << i;
            if (channels == 2) {
                ASSERT_EQ(got[i * 2 + 1], expected.right[i]) << i;
            }
        }
        std::ifstream meter(Path("m.txt"));
        long long index;
        double needle;
        std::size_t lines = 0;
        // Each meter line is a block index counted from 0, then the needle value at the end of
        // that block.
        while (meter >> index >> needle) {
            ASSERT_LT(lines, needles.size());
            EXPECT_EQ(index, static_cast<long long>(lines));
            EXPECT_EQ(needle, needles[lines]);  // 17 significant digits read back exactly
            ++lines;
        }
        // There must be as many meter lines as blocks, not fewer.
        EXPECT_EQ(lines, needles.size());
    }
}

TEST_F(RenderTest, OutputKeepsTheInputFormat) {
    WriteAudio(Path("in.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 32000, TestSignal(2, 1000));
    std::string message;
    ASSERT_EQ(Render({"--quiet", Path("in.aiff"), Path("out.aiff")}, message), kRenderOk) << message;
    SF_INFO info;
    ReadAudio(Path("out.aiff"), info);
    // The output must have the same container, sample encoding, rate, channels and length as the
    // input.
    EXPECT_EQ(info.format, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.samplerate, 32000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 1000);
}

// Every failure is one clear line, a non-zero status, no output left behind
// and the input untouched.
TEST_F(RenderTest, BadInputLosesNothing) {
    // One second of stereo float audio. Its bytes are compared at the end to prove it was never
    // changed.
    WriteAudio(Path("good.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, TestSignal(2, 48000));
    WriteAudio(Path("three.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3, 48000, TestSignal(3, 100));
    std::ofstream(Path("text.wav")) << "this is not audio at all, just some text\n";
    {
        std::ifstream whole(Path("good.wav"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        // Only the first half of the file's bytes are kept, so the audio ends before its header
        // says it should.
        std::ofstream(Path("cut.wav"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    fs::create_directories(dir / "locked");
    // Read and enter only, so writing into this folder fails for users other than root.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = geteuid() == 0;  // root writes into read-only folders anyway

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* mentions;
        const char* output;
    } cases[] = {
        {{Path("missing.wav"), Path("o1.wav")}, kRenderIoError, "missing.wav", "o1.wav"},
        {{Path("text.wav"), Path("o2.wav")}, kRenderIoError, "text.wav", "o2.wav"},
        {{Path("cut.wav"), Path("o3.wav")}, kRenderIoError, "truncated", "o3.wav"},
        {{Path("three.wav"), Path("o4.wav")}, kRenderIoError, "3 channels", "o4.wav"},
        {{Path("good.wav"), Path("nodir/o5.wav")}, kRenderIoError, "nodir/o5.wav", "nodir/o5.wav"},
        {{Path("good.wav"), Path("good.wav")}, kRenderUsageError, "input", "-"},
        {{Path("good.wav"), (dir / "." / "good.wav").string()}, kRenderUsageError, "input", "-"},
        {{"--set", "Drive=20", Path("good.wav"), Path("o6.wav")}, kRenderUsageError, "from 0 to 10", "o6.wav"},
        {{"--block", "0", Path("good.wav"), Path("o7.wav")}, kRenderUsageError, "--block", "o7.wav"},
        {{Path("good.wav")}, kRenderUsageError, "INPUT and OUTPUT", "-"},
    };
    std::ifstream before(Path("good.wav"), std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    for (const auto& c : cases) {
        std::string message;
        EXPECT_EQ(Render(c.args, message), c.status) << c.args.back();
        EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
        // Each failure message is a single line.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        if (std::string(c.output) != "-") {
            EXPECT_FALSE(fs::exists(dir / c.output)) << c.output;
        }
    }
    // Skipped for root, because the write would succeed there.
    if (!root) {
        std::string message;
        EXPECT_EQ(Render({Path("good.wav"), Path("locked/o8.wav")}, message), kRenderIoError);
        EXPECT_NE(message.find("locked/o8.wav"), std::string::npos) << message;
    }
    std::ifstream after(Path("good.wav"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), original);
    // The truncated and three-channel inputs must also leave no ".partial" file behind.
    EXPECT_FALSE(LeftoversBeside("o3.wav"));
    EXPECT_FALSE(LeftoversBeside("o4.wav"));
}

// A failed run over an existing output leaves the old file as it was.
TEST_F(RenderTest, FailedRunKeepsAnExistingOutput) {
    std::ofstream(Path("text.wav")) << "not audio";
    // An earlier output file whose content must survive the failed run.
    std::ofstream(Path("out.wav")) << "previous render";
    std::string message;
    EXPECT_EQ(Render({Path("text.wav"), Path("out.wav")}, message), kRenderIoError);
    std::ifstream kept(Path("out.wav"));
    std::string content;
    std::getline(kept, content);
    // The first line is still the old text, so the failed run did not replace the file.
    EXPECT_EQ(content, "previous render");
}

// A preset comes first and --set goes on top of it; saving writes the values
// that result, and a render from the preset is the render from those values.
TEST_F(RenderTest, PresetThenSettingsRenderAndSave) {
    WriteAudio(Path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 48000, TestSignal(2, 2000));
    std::string message;
    // A run with no audio files only saves a preset: Drive 4, Input Trim -20.
    ASSERT_EQ(Render({"--set", "Drive=4", "--set", "Input Trim=-20", "--save-preset", Path("p.vstpreset")}, message),
              kRenderOk)
        << message;
    // Loads that preset and sets Drive to 2 on top of it. This gives Drive 2 and Input Trim -20,
    // the values set directly in the next run.
    ASSERT_EQ(Render({"--preset", Path("p.vstpreset"), "--set", "Drive=2", "--save-preset", Path("q.vstpreset"),
                      Path("in.wav"), Path("from-preset.wav")},
                     message),
              kRenderOk)
        << message;
    ASSERT_EQ(Render({"--set", "Input Trim=-20", "--set", "Drive=2", "--save-preset", Path("r.vstpreset"),
                      Path("in.wav"), Path("from-settings.wav")},
                     message),
              kRenderOk)
        << message;
    auto bytes = [&](const char* name) {
        std::ifstream f(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(bytes("q.vstpreset"), bytes("r.vstpreset"));
    // p and q differ because Drive differs (4 against 2).
    EXPECT_NE(bytes("p.vstpreset"), bytes("q.vstpreset"));
    SF_INFO info;
    const std::vector<double> a = ReadAudio(Path("from-preset.wav"), info);
    EXPECT_EQ(a, ReadAudio(Path("from-settings.wav"), info));
}

// The factory presets as the first release wrote them (eight values and the
// flag): each loads with the later settings at their defaults, renders bit
// for bit as today's factory preset of the same name, and saved again
// begins with the very bytes the first release wrote.
TEST_F(RenderTest, FirstReleasePresetsLoadAndRenderAsBefore) {
    WriteAudio(Path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 48000, TestSignal(2, 3000));
    auto bytes = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(ZALT_FIRST_RELEASE_PRESETS)) {
        const std::string old = entry.path().string(), name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++seen;
        // 144 bytes: header 48, state 68 (eight doubles and the flag), list head 8 and one entry
        // of 20.
        ASSERT_EQ(bytes(old).size(), 48u + 68u + 8u + 20u);
        Zalt z;
        // Mix and Quality are moved off their defaults first, so the check below proves that
        // loading resets them.
        z.ParamAt(kMix)->SetValue(5.0);
        z.ParamAt(kQuality)->SetValue(1.0);
        bool bypass = true;
        std::string message;
        ASSERT_EQ(ApplyPresetFile(z, old, bypass, message), PresetLoad::kApplied) << message;
        EXPECT_FALSE(bypass);
        for (int id = kFirstReleaseParamCount; id < kZaltParamCount; ++id)
            EXPECT_EQ(z.ParamAt(id)->Value(), z.ParamAt(id)->defaultValue) << id;

        ASSERT_EQ(Render({"--preset", old, "--save-preset", Path("again.vstpreset"), Path("in.wav"), Path("old.wav")},
                         message),
                  kRenderOk)
            << message;
        const std::string today = std::string(ZALT_FACTORY_PRESETS) + "/" + name;
        ASSERT_EQ(Render({"--preset", today, Path("in.wav"), Path("today.wav")}, message), kRenderOk) << message;
        SF_INFO info;
        const std::vector<double> a = ReadAudio(Path("old.wav"), info);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, ReadAudio(Path("today.wav"), info));
        // Saved again, the old preset equals today's factory file of the same name.
        EXPECT_EQ(bytes(Path("again.vstpreset")), bytes(today));
        // Today's state starts with the old file's 68 state bytes.
        EXPECT_EQ(bytes(today).substr(48, 68), bytes(old).substr(48, 68));
    }
    // The first-release folder must hold exactly five presets.
    EXPECT_EQ(seen, 5);
}

// A preset saved while the host bypassed the effect renders as the host's
// bypass plays: the input, six samples late.
TEST_F(RenderTest, PresetWithHostBypassRendersTheDelayedInput) {
    Zalt z;
    // Drive 9 would change the sound if applied. With the host bypass flag set, the output must be
    // only the delayed input.
    z.ParamAt(kDrive)->SetValue(9);
    const PresetBytes file = EffectPresetFile(z, true);
    std::ofstream(Path("bypassed.vstpreset"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    for (int channels : {1, 2}) {
        const std::vector<double> in = TestSignal(channels, 700);
        WriteAudio(Path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_DOUBLE, channels, 44100, in);
        std::string message;
        ASSERT_EQ(
            Render({"--preset", Path("bypassed.vstpreset"), "--block", "64", Path("in.wav"), Path("out.wav")}, message),
            kRenderOk)
            << message;
        SF_INFO info;
        const std::vector<double> out = ReadAudio(Path("out.wav"), info);
        ASSERT_EQ(out.size(), in.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Six frames of delay are 6*channels interleaved samples (12 for stereo). Those first
            // samples must be 0.
            const std::size_t late = 6 * static_cast<std::size_t>(channels);
            ASSERT_EQ(out[i], i < late ? 0.0 : in[i - late]) << channels << " channels, sample " << i;
        }
    }
}

// A refused preset stops the run before anything is written.
TEST_F(RenderTest, RefusedPresetWritesNothing) {
    WriteAudio(Path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, TestSignal(1, 100));
    // Starts with the magic, but is far shorter than any preset.
    std::ofstream(Path("bad.vstpreset")) << "VST3 but nothing more";
    std::string message;
    EXPECT_EQ(Render({"--preset", Path("bad.vstpreset"), "--save-preset", Path("s.vstpreset"), Path("in.wav"),
                      Path("out.wav")},
                     message),
              kRenderPresetError);
    EXPECT_NE(message.find("bad.vstpreset"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(Path("out.wav")));
    EXPECT_FALSE(fs::exists(Path("s.vstpreset")));
    // A preset file that does not exist is an I/O error, not a preset error.
    EXPECT_EQ(Render({"--preset", Path("none.vstpreset"), Path("in.wav"), Path("out.wav")}, message), kRenderIoError);
    // Saving the preset over the input file is a usage error.
    EXPECT_EQ(Render({"--save-preset", Path("in.wav"), Path("in.wav"), Path("out.wav")}, message), kRenderUsageError);
}

// Parsing only, with no files touched. --help and --version succeed. A run without audio files is
// accepted only with --save-preset. --preset with a single file, or --save-preset without a path,
// is a usage error.
TEST(RenderArgs, HelpVersionAndPresetOnlyRuns) {
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--help"}, kRenderOk},
        {{"--version"}, kRenderOk},
        {{"--save-preset", "p.vstpreset"}, kRenderOk},
        {{"--preset", "p.vstpreset", "--save-preset", "q.vstpreset"}, kRenderOk},
        {{"--preset", "p.vstpreset"}, kRenderUsageError},
        {{"--save-preset"}, kRenderUsageError},
        {{"--preset", "p.vstpreset", "in.wav"}, kRenderUsageError},
    };
    for (const auto& c : cases) {
        RenderOptions options;
        std::string message;
        EXPECT_EQ(ParseRenderArgs(c.args, options, message), c.status) << c.args[0] << " " << message;
    }
}
