/*
 * Implements zalt-render's argument parsing and the render itself. RunRender applies an optional
 * preset, then each --set in order, and can save a preset. It then refuses output paths that
 * collide with the input. Next it opens the input with libsndfile and streams it block by block
 * through the effect, or through its bypass delay, into a temporary file. Every file written goes
 * through PendingFile, so a destination is replaced only by a complete, closed file. A failed or
 * interrupted render leaves existing output and meter files as they were.
 */
#include "tools/zalt-render/render.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "core/float_mode.h"
#include "effect/zalt.h"
#include "tools/common/param_args.h"
#include "tools/common/preset_state.h"

namespace zalt {

const char* const kRenderUsage =
    "usage: zalt-render [--preset FILE] [--set NAME=VALUE]... [--block N] [--meter FILE] [--quiet]\n"
    "                   [--save-preset FILE] INPUT OUTPUT\n"
    "       zalt-render [--preset FILE] [--set NAME=VALUE]... --save-preset FILE\n"
    "       zalt-render --list-params | --help | --version";

const char* const kRenderHelp =
    "Renders a sound file through the Zalt effect as a host would, keeping the\n"
    "file's format, sample rate and channels (mono or stereo).\n"
    "\n"
    "  --preset FILE       start from a .vstpreset file saved by a host or by\n"
    "                      --save-preset (its host-bypass flag is honoured)\n"
    "  --set NAME=VALUE    parameter by name (letter case ignored) in plain units,\n"
    "                      applied after the preset, e.g. --set Drive=6.5\n"
    "                      --set \"Input Trim=-3\" --set \"VU Mode=Output\"\n"
    "  --save-preset FILE  write the resulting settings as a .vstpreset file that\n"
    "                      hosts load; without INPUT and OUTPUT nothing is rendered\n"
    "  --block N           block size in frames, 1 to 1048576 (default 512)\n"
    "  --meter FILE        write the VU needle position after every block as\n"
    "                      \"BLOCK POSITION\" lines\n"
    "  --quiet, -q         no progress bar\n"
    "  --list-params       list the parameters with their ranges and defaults\n"
    "  --help, -h          this text\n"
    "  --version           the program's version\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 a usage\n"
    "error, 3 a preset file refused (another plug-in's, or damaged).\n";

namespace {

// Set through CancelRender, cleared at the start of each RunRender and checked once per block.
std::atomic<bool> cancelled{false};

bool ParseBlock(const std::string& text, std::int32_t& block) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a base-10 number from 1 to 1048576: "512" passes, while "512k", "0"
    // and "2000000" fail.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || v < 1 || v > 1048576) return false;
    block = static_cast<std::int32_t>(v);
    return true;
}

// A file written under a temporary name in the destination's folder and
// renamed over the destination only by Commit; otherwise removed.
class PendingFile {
public:
    explicit PendingFile(const std::string& destination) : destination_(destination) {}
    ~PendingFile() {
        if (fd_ >= 0) close(fd_);
        if (!temp_.empty()) unlink(temp_.c_str());
    }
    bool Create(std::string& message) {
        const std::size_t slash = destination_.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : destination_.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? destination_ : destination_.substr(slash + 1);
        // Example: "out/mix.wav" gives "out/.mix.wav.partial-XXXXXX". The temporary sits in the
        // destination's folder, so the final rename stays within one file system.
        std::string pattern = dir + "." + base + ".partial-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // mkstemp creates the file exclusively and replaces XXXXXX in place, which is why the name
        // is held in a writable buffer.
        fd_ = mkstemp(name.data());
        if (fd_ < 0) {
            message = "cannot write " + destination_ + ": " + std::strerror(errno);
            return false;
        }
        temp_ = name.data();
        // The umask can only be read by setting it, so it is set to 0 and restored at once. The
        // file then gets ordinary permissions rather than mkstemp's owner-only ones; with a mask
        // of 022 it becomes 0644.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
        return true;
    }
    // Hands the descriptor over (to libsndfile or a FILE).
    int ReleaseDescriptor() {
        // After release the destructor no longer closes the descriptor, and the new owner must
        // close it. The temporary name is still removed unless Commit succeeds.
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    bool Commit(std::string& message) {
        // rename replaces an existing destination in one step.
        if (std::rename(temp_.c_str(), destination_.c_str()) != 0) {
            message = "cannot write " + destination_ + ": " + std::strerror(errno);
            return false;
        }
        // The file now lives under the destination name; clearing temp_ keeps the destructor from
        // unlinking it.
        temp_.clear();
        return true;
    }

private:
    std::string destination_;
    std::string temp_;
    int fd_ = -1;
};

struct SndCloser {
    void operator()(SNDFILE* f) const {
        if (f) sf_close(f);
    }
};
using SndHandle = std::unique_ptr<SNDFILE, SndCloser>;

// libsndfile quietly shortens a WAV or AIFF whose audio chunk is cut off;
// its log then says the chunk "should be" shorter than the header declares.
bool AudioChunkCutShort(SNDFILE* file) {
    // The zero-filled buffer keeps the log terminated even when it is cut off at the buffer's
    // size.
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        // Takes the chunk name and colon after the indent: "data :" for WAV or "SSND :" for AIFF.
        const std::string chunk = line.substr(start, 6);
        if (chunk != "data :" && chunk != "SSND :") continue;
        const std::size_t should = line.find("(should be ");
        if (should == std::string::npos) continue;
        // Example: "data : 88200 (should be 44100)" gives declared 88200 and present 44100, so the
        // audio chunk is reported as cut short.
        const long long declared = std::atoll(line.c_str() + start + 6);
        const long long present = std::atoll(line.c_str() + should + 11);
        if (present < declared) return true;
    }
    return false;
}

// Compares device and inode, so two different paths to one file count as the same. A path that
// does not exist never matches.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void CancelRender() { cancelled.store(true); }

int ParseRenderArgs(const std::vector<std::string>& args, RenderOptions& options, std::string& message) {
    std::vector<std::string> positional;
    // Options and positional arguments may be interleaved; "--" ends option parsing and takes
    // every later argument as positional.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value by advancing i. It fails only when the
        // option is the last argument.
        auto value = [&](const char* flag, std::string& out) {
            if (i + 1 >= args.size()) {
                message = std::string(flag) + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--set") {
            if (!value("--set", v)) return kRenderUsageError;
            options.settings.push_back(v);
        } else if (a.rfind("--set=", 0) == 0) {
            options.settings.push_back(a.substr(6));
        } else if (a == "--block" || a.rfind("--block=", 0) == 0) {
            if (a == "--block") {
                if (!value("--block", v)) return kRenderUsageError;
            } else {
                v = a.substr(8);
            }
            if (!ParseBlock(v, options.block)) {
                message = "--block needs a whole number from 1 to 1048576, got \"" + v + "\"";
                return kRenderUsageError;
            }
        } else if (a == "--meter") {
            if (!value("--meter", options.meterPath)) return kRenderUsageError;
        } else if (a.rfind("--meter=", 0) == 0) {
            options.meterPath = a.substr(8);
        } else if (a == "--quiet" || a == "-q") {
            options.quiet = true;
        } else if (a == "--list-params") {
            options.listParams = true;
        } else if (a == "--help" || a == "-h") {
            options.showHelp = true;
        } else if (a == "--version") {
            options.showVersion = true;
        } else if (a == "--preset") {
            if (!value("--preset", options.presetPath)) return kRenderUsageError;
        } else if (a.rfind("--preset=", 0) == 0) {
            options.presetPath = a.substr(9);
        } else if (a == "--save-preset") {
            if (!value("--save-preset", options.savePresetPath)) return kRenderUsageError;
        } else if (a.rfind("--save-preset=", 0) == 0) {
            options.savePresetPath = a.substr(14);
        } else if (a == "--") {
            positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            message = "unknown option \"" + a + "\"";
            return kRenderUsageError;
        } else {
            positional.push_back(a);
        }
    }
    // Help, version and the listing need no files, so missing INPUT and OUTPUT are not an error in
    // those cases.
    if (options.listParams || options.showHelp || options.showVersion) return kRenderOk;
    // Saving a preset with no files is allowed. A single positional argument still fails the count
    // check below.
    if (positional.empty() && !options.savePresetPath.empty()) return kRenderOk;
    if (positional.size() != 2) {
        message = "expected INPUT and OUTPUT files";
        return kRenderUsageError;
    }
    options.input = positional[0];
    options.output = positional[1];
    return kRenderOk;
}

int RunRender(const RenderOptions& options, std::string& message, const RenderProgress& progress) {
    // Cleared here so that a cancel from an earlier run does not stop this one.
    cancelled.store(false);
    auto effect = std::make_unique<Zalt>(kNoEditor);
    bool bypassed = false;
    if (!options.presetPath.empty()) {
        switch (ApplyPresetFile(*effect, options.presetPath, bypassed, message)) {
            case PresetLoad::kApplied:
                break;
            case PresetLoad::kUnreadable:
                return kRenderIoError;
            case PresetLoad::kRefused:
                return kRenderPresetError;
        }
    }
    // Indices are kept so that ParameterChanged can be sent later, once the effect is set up. A
    // parameter set twice is notified twice.
    std::vector<int> changed;
    for (const std::string& setting : options.settings) {
        const int index = ApplyParamSetting(*effect, setting, message);
        // ApplyParamSetting has already written the reason into message.
        if (index < 0) return kRenderUsageError;
        changed.push_back(index);
    }
    if (!options.savePresetPath.empty()) {
        // With no INPUT the input path is empty, so neither the text comparison nor SameFile can
        // match it.
        if (options.savePresetPath == options.input || SameFile(options.savePresetPath, options.input) ||
            options.savePresetPath == options.output) {
            message = "preset " + options.savePresetPath + " would overwrite the input or the output; choose another";
            return kRenderUsageError;
        }
        // The saved preset holds the state after the preset file and every --set, together with
        // the preset's host-bypass flag.
        const PresetBytes bytes = EffectPresetFile(*effect, bypassed);
        PendingFile presetFile(options.savePresetPath);
        if (!presetFile.Create(message)) return kRenderIoError;
        // The FILE now owns the descriptor. fclose is checked as well, because buffered data can
        // fail to write only when the file is closed.
        std::FILE* f = fdopen(presetFile.ReleaseDescriptor(), "wb");
        const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (!(f && std::fclose(f) == 0 && written)) {
            message = "cannot write " + options.savePresetPath + ": " + std::strerror(errno);
            return kRenderIoError;
        }
        if (!presetFile.Commit(message)) return kRenderIoError;
        // With no INPUT, the work ends once the preset is written.
        if (options.input.empty()) return kRenderOk;
    }
    // Refuses before any audio or meter file is created: the output and the meter must not be the
    // input, and the meter must not be the output.
    if (options.input == options.output || SameFile(options.input, options.output) ||
        (!options.meterPath.empty() &&
         (options.meterPath == options.input || SameFile(options.input, options.meterPath) ||
          options.meterPath == options.output))) {
        message = "output " + (options.meterPath == options.input ? options.meterPath : options.output) +
                  " is the input file; choose another output";
        return kRenderUsageError;
    }

    SF_INFO info{};
    SndHandle in(sf_open(options.input.c_str(), SFM_READ, &info));
    if (!in) {
        message = "cannot read " + options.input + ": " + sf_strerror(nullptr);
        return kRenderIoError;
    }
    if (info.channels != 1 && info.channels != 2) {
        message = "cannot render " + options.input + ": it has " + std::to_string(info.channels) +
                  " channels; only mono and stereo are supported";
        return kRenderIoError;
    }
    // Checked before anything is written, since libsndfile would otherwise read such a file as
    // shorter without reporting an error.
    if (AudioChunkCutShort(in.get())) {
        message = "cannot read " + options.input + ": the file is truncated";
        return kRenderIoError;
    }
    if (info.samplerate <= 0) {
        message = "cannot render " + options.input + ": invalid sample rate";
        return kRenderIoError;
    }

    PendingFile outFile(options.output);
    if (!outFile.Create(message)) return kRenderIoError;
    // The output takes the input's format, sample rate and channel count.
    SF_INFO outInfo = info;
    // With SF_TRUE, libsndfile closes the descriptor when the handle is closed.
    SndHandle out(sf_open_fd(outFile.ReleaseDescriptor(), SFM_WRITE, &outInfo, SF_TRUE));
    if (!out) {
        message = "cannot write " + options.output + ": " + sf_strerror(nullptr);
        return kRenderIoError;
    }
    // Samples beyond full scale are clipped when converted to integer formats instead of wrapping
    // around.
    sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    std::unique_ptr<PendingFile> meterFile;
    std::FILE* meter = nullptr;
    if (!options.meterPath.empty()) {
        meterFile = std::make_unique<PendingFile>(options.meterPath);
        if (!meterFile->Create(message)) return kRenderIoError;
        meter = fdopen(meterFile->ReleaseDescriptor(), "w");
        if (!meter) {
            message = "cannot write " + options.meterPath + ": " + std::strerror(errno);
            return kRenderIoError;
        }
    }
    // Returns true when there is no meter. Resetting the pointer keeps the FILE from being closed
    // twice.
    auto closeMeter = [&meter]() {
        const bool ok = meter == nullptr || std::fclose(meter) == 0;
        meter = nullptr;
        return ok;
    };

    // What a host does before the first block.
    Zalt& z = *effect;
    // The --set values were only stored; the effect is told of each one here, before the sample
    // rate, block size and reset are set.
    for (int index : changed) z.ParameterChanged(index);
    z.sampleRate = static_cast<double>(info.samplerate);
    z.ChangeBlockSize(options.block);
    z.ResetState();
    const bool stereo = info.channels == 2;
    // The right lane is connected only for stereo files, so a mono file runs the effect in mono.
    z.Inputs()[1].connected = stereo;
    z.Outputs()[1].connected = stereo;
    // With the preset's host-bypass flag set, the render plays the input through a delay line. The
    // line is created only if the effect has none yet.
    if (bypassed && !z.Delay()) z.CreateBypassDelay();

    const std::size_t n = static_cast<std::size_t>(options.block);
    const int channels = info.channels;
    // Buffers are sized for a full block. The last read may return fewer frames, and only those
    // frames are processed and written.
    std::vector<double> interleaved(n * channels), inL(n), inR(n), outL(n), outR(n);
    double* inputs[2] = {inL.data(), inR.data()};
    double* outputs[2] = {outL.data(), outR.data()};
    sf_count_t total = 0;
    long long blockIndex = 0;
    int status = kRenderOk;
    for (;;) {
        if (cancelled.load()) {
            message = "interrupted; " + options.output + " was not written";
            status = kRenderIoError;
            break;
        }
        // The loop ends when a read returns no frames. A read error is checked after the loop.
        const sf_count_t got = sf_readf_double(in.get(), interleaved.data(), options.block);
        if (got <= 0) break;
        const std::int32_t frames = static_cast<std::int32_t>(got);
        for (std::int32_t i = 0; i < frames; ++i) {
            // De-interleaves: frame i holds one sample per channel, left first.
            inL[i] = interleaved[static_cast<std::size_t>(i) * channels];
            if (stereo) inR[i] = interleaved[static_cast<std::size_t>(i) * 2 + 1];
        }
        if (bypassed) {
            // What a host's bypass plays: the input, as late as the effect's latency.
            // Both lanes get buffers, since the delay line runs both even in mono.
            for (int c = 0; c < 2; ++c) {
                *z.Inputs()[c].slot = inputs[c];
                *z.Outputs()[c].slot = outputs[c];
            }
            const FloatModeGuard floatMode;  // as a plug-in format's audio call runs
            z.RunBypassed(frames);
        } else {
            const FloatModeGuard floatMode;
            z.ProcessBlock(inputs, outputs, frames);
        }
        for (std::int32_t i = 0; i < frames; ++i) {
            interleaved[static_cast<std::size_t>(i) * channels] = outL[i];
            if (stereo) interleaved[static_cast<std::size_t>(i) * 2 + 1] = outR[i];
        }
        if (sf_writef_double(out.get(), interleaved.data(), got) != got) {
            message = "cannot write " + options.output + ": " + sf_strerror(out.get());
            status = kRenderIoError;
            break;
        }
        // Writes one line per block: the block index and the needle position, printed with 17
        // significant digits so the double reads back exactly.
        if (meter && std::fprintf(meter, "%lld %.17g\n", blockIndex, z.NeedlePosition()) < 0) {
            message = "cannot write " + options.meterPath + ": " + std::strerror(errno);
            status = kRenderIoError;
            break;
        }
        ++blockIndex;
        total += got;
        // Progress is reported only when the input's frame count is known and positive.
        if (progress && info.frames > 0) progress(static_cast<double>(total) / static_cast<double>(info.frames));
    }
    if (status == kRenderOk && sf_error(in.get()) != SF_ERR_NO_ERROR) {
        message = "cannot read " + options.input + ": " + sf_strerror(in.get());
        status = kRenderIoError;
    }
    // A frame count of SF_COUNT_MAX is not checked. Otherwise, reading fewer frames than the
    // header declares marks the file as truncated.
    if (status == kRenderOk && info.frames != SF_COUNT_MAX && total < info.frames) {
        message = "cannot read " + options.input + ": the file is truncated (" + std::to_string(total) + " of " +
                  std::to_string(info.frames) + " frames)";
        status = kRenderIoError;
    }
    // The meter is closed on every path, so its descriptor is released. Its temporary file is
    // removed unless it is committed.
    const bool meterClosed = closeMeter();
    if (status != kRenderOk) return status;
    if (!meterClosed) {
        message = "cannot write " + options.meterPath + ": " + std::strerror(errno);
        return kRenderIoError;
    }
    // The output is closed here rather than by the handle's deleter, so a failed close is reported
    // instead of lost.
    sf_write_sync(out.get());
    if (sf_close(out.release()) != 0) {
        message = "cannot write " + options.output + ": closing failed";
        return kRenderIoError;
    }
    // The renames happen only after every file is complete and closed: the meter first, then the
    // output.
    if (meterFile && !meterFile->Commit(message)) return kRenderIoError;
    if (!outFile.Commit(message)) return kRenderIoError;
    return kRenderOk;
}

}  // namespace zalt
