/*
 * Turns the command line into a PNG of the effect's editor. ParseSnapshotArgs fills
 * SnapshotOptions. RunSnapshot then builds the effect with its editor and opens a surface at the
 * chosen scale. It applies the settings in order, refreshes the controls and puts in the needle.
 * It then sets up hover, focus or a typed readout, paints the whole layout once, and hands the
 * surface to WriteBitmapPng. Unknown parameter names give a usage error, while a missing editor or
 * a PNG failure gives kSnapshotFailed.
 */
#include "tools/zalt-snapshot/snapshot.h"

#include <png.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "editor/graphics.h"
#include "editor/raster/raster_bitmap.h"
#include "editor/zalt_editor_layout.h"
#include "effect/zalt.h"
#include "tools/common/param_args.h"

namespace zalt {

const char* const kSnapshotUsage =
    "usage: zalt-snapshot [--set NAME=VALUE]... [--needle V] [--scale S] [--hover NAME]\n"
    "                     [--focus NAME] [--typing NAME TEXT] OUTPUT.png\n"
    "\n"
    "Paints the Zalt editor once and writes its 304 x 416 picture as a PNG.\n"
    "  --set NAME=VALUE  parameter by name (letter case ignored) in plain units,\n"
    "                    e.g. --set Drive=6.5 --set \"Input Trim=-3\";\n"
    "                    VU Mode and Bypass also take their value names\n"
    "                    (--set \"VU Mode=Output\" --set Bypass=on)\n"
    "  --needle V        meter needle position 0..1 (as the meter hands it over)\n"
    "  --scale S         screen scale 1..3: the picture is 304 x 416 times S,\n"
    "                    as the editor paints it on such a screen\n"
    "  --hover NAME      as it looks while the pointer rests on the control of\n"
    "                    parameter NAME (letter case ignored), its readout showing\n"
    "  --focus NAME      with the keyboard focus mark on the control of parameter\n"
    "                    NAME, as Tab leaves it, its readout showing\n"
    "  --typing NAME TEXT  with the readout open as a text field on parameter NAME\n"
    "                    and TEXT typed into it (printable ASCII), not yet applied\n"
    "  --help, -h        this text\n"
    "  --version         the program's version\n";

// Walks the arguments once, and later options overwrite earlier ones except --set, which
// accumulates. The first problem stops parsing with kSnapshotUsageError and a one-line message in
// error.
int ParseSnapshotArgs(const std::vector<std::string>& args, SnapshotOptions& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the next argument as this option's value by advancing the loop index. The
        // message names the option as typed.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--set") {
            if (!value(v)) return kSnapshotUsageError;
            options.settings.push_back(v);
        } else if (a.rfind("--set=", 0) == 0) {
            options.settings.push_back(a.substr(6));
        } else if (a == "--hover") {
            if (!value(options.hover)) return kSnapshotUsageError;
        } else if (a == "--focus") {
            if (!value(options.focus)) return kSnapshotUsageError;
        } else if (a == "--typing") {
            // Two more arguments must follow. For example, with three arguments and --typing at
            // index 1, 1 + 2 = 3 is not below 3, so the call fails.
            if (i + 2 >= args.size()) {
                error = "--typing needs a parameter name and a text";
                return kSnapshotUsageError;
            }
            options.typing = true;
            options.typingName = args[++i];
            options.typingText = args[++i];
            // Space through tilde is the printable ASCII range; any control or non-ASCII byte is
            // rejected.
            for (const char ch : options.typingText)
                if (ch < ' ' || ch > '~') {
                    error = "--typing takes printable ASCII text only";
                    return kSnapshotUsageError;
                }
        } else if (a == "--needle" || a == "--scale") {
            if (!value(v)) return kSnapshotUsageError;
            char* end = nullptr;
            // Reset so that an overflow reported by strtod (ERANGE) is not confused with a
            // leftover errno.
            errno = 0;
            const double n = std::strtod(v.c_str(), &end);
            // Rejects empty text, trailing characters such as "1x", out-of-range values, and "inf"
            // or "nan". The needle's range is not checked here.
            if (v.empty() || *end != '\0' || errno != 0 || !std::isfinite(n)) {
                error = a + " wants a number, got \"" + v + "\"";
                return kSnapshotUsageError;
            }
            if (a == "--scale") {
                if (n < 1.0 || n > 3.0) {
                    error = "--scale must lie between 1 and 3, got " + v;
                    return kSnapshotUsageError;
                }
                options.scale = n;
            } else {
                options.hasNeedle = true;
                options.needle = n;
            }
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            error = "unknown option " + a;
            return kSnapshotUsageError;
        } else if (options.outputPath.empty()) {
            options.outputPath = a;
        } else {
            error = "more than one output file given";
            return kSnapshotUsageError;
        }
    }
    if (options.outputPath.empty()) {
        error = "no output file given";
        return kSnapshotUsageError;
    }
    return kSnapshotOk;
}

// The file is opened before libpng is set up, so an unwritable path reports the system's reason.
// libpng failures only report that writing failed.
bool WriteBitmapPng(const RasterBitmap& bitmap, const std::string& path, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const int w = bitmap.Width(), h = bitmap.Height();
    // Holds one line of three bytes per pixel. At scale 1 the 304-pixel width gives 912 bytes.
    std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
    bool ok = png && info;
    // A libpng error jumps back here with a nonzero result, which marks the write as failed and
    // skips the rows.
    if (ok && setjmp(png_jmpbuf(png)))
        ok = false;
    else if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* src = bitmap.Row(y);
            for (int x = 0; x < w; ++x) {
                row[3 * x] = static_cast<png_byte>(RedOf(src[x]));
                row[3 * x + 1] = static_cast<png_byte>(GreenOf(src[x]));
                row[3 * x + 2] = static_cast<png_byte>(BlueOf(src[x]));
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    // Null is passed for whatever was never created, so cleanup works after a partial setup.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // A failed close counts as a failed write, since buffered data may not have reached the file.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) error = "failed writing PNG " + path;
    return ok;
}

namespace {

// Compares byte by byte after tolower. The unsigned char cast keeps bytes above 127 valid for
// tolower. Both strings must end together, so "Drive" matches "drive" but not "Driv".
bool SameIgnoringCase(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return a[i] == '\0' && i == b.size();
}

// List position of the first control bound to the parameter named `name`,
// or -1.
int ControlOfParam(const Graphics& editor, const PluginBase& plugin, const std::string& name) {
    // Controls with a negative parameter index are skipped. When several controls share a
    // parameter, the lowest position wins.
    for (int i = 0; i < editor.ControlCount(); ++i) {
        const Control* c = editor.ControlAt(i);
        const PlugParam* p = c->ParamIndex() >= 0 ? plugin.ParamAt(c->ParamIndex()) : nullptr;
        if (p != nullptr && SameIgnoringCase(p->name, name)) return i;
    }
    return -1;
}

// This is a usage error, because the name came from the command line.
int NoSuchControl(const std::string& name, std::string& error) {
    error = "no control shows a parameter called \"" + name + "\"";
    return kSnapshotUsageError;
}

}  // namespace

int RunSnapshot(const SnapshotOptions& options, std::string& error) {
    // The editor a module shows, painted without a window.
    Zalt effect(MakePlatformEditor);
    // Only a Graphics editor can be painted here; any other editor, or none, ends the run as
    // kSnapshotFailed.
    auto* editor = dynamic_cast<Graphics*>(effect.Editor());
    if (editor != nullptr) {
        // The scale goes in before the surface is opened, matching the usage text's picture of 304
        // x 416 times S.
        editor->SetScale(options.scale);
        editor->OpenSurface();
    }
    if (editor == nullptr || editor->Surface() == nullptr) {
        error = "the effect has no paintable editor";
        return kSnapshotFailed;
    }
    // Each setting is applied and then announced with ParameterChanged on the returned index, as a
    // host edit would be. The first bad setting stops the run with the message ApplyParamSetting
    // left.
    for (const std::string& s : options.settings) {
        const int index = ApplyParamSetting(effect, s, error);
        if (index < 0) return kSnapshotUsageError;
        effect.ParameterChanged(index);
    }
    // Runs once after all settings, so every control shows the final values.
    effect.RefreshEditorControls();
    // The needle goes straight to the meter control as a host value, without passing through the
    // effect's metering.
    if (options.hasNeedle) editor->ApplyHostValueAt(effect.MeterControlIndex(), options.needle);
    if (!options.hover.empty()) {
        const int index = ControlOfParam(*editor, effect, options.hover);
        if (index < 0) return NoSuchControl(options.hover, error);
        const PixelRect& r = editor->ControlAt(index)->Rect();
        // Hovers at the rectangle's integer centre; left 10 and right 51 give x = 30.
        editor->DispatchHover((r.left + r.right) / 2, (r.top + r.bottom) / 2, MouseMods{});
        // A timer tick follows hover and focus, so anything the editor updates on its timer is in
        // place before painting.
        editor->TimerTick();
    }
    if (!options.focus.empty()) {
        const int index = ControlOfParam(*editor, effect, options.focus);
        if (index < 0) return NoSuchControl(options.focus, error);
        editor->FocusControl(index, true);
        editor->TimerTick();
    }
    if (options.typing) {
        const int index = ControlOfParam(*editor, effect, options.typingName);
        if (index < 0) return NoSuchControl(options.typingName, error);
        // The field must be open before the keys arrive. The text is typed but never committed, so
        // the parameter keeps its value.
        editor->OpenTextField(index);
        // Typed as the keyboard would, so the field edits it as it would.
        for (const char ch : options.typingText) {
            EditorKey key;
            key.character = static_cast<unsigned char>(ch);
            key.code = EditorKey::CodeOfCharacter(key.character);
            editor->OnKey(key);
        }
    }
    // The rectangle is in layout units. The surface's scale turns it into device pixels.
    editor->PaintRegion(PixelRect{0, 0, editor->LayoutWidth(), editor->LayoutHeight()});
    return WriteBitmapPng(*editor->Surface(), options.outputPath, error) ? kSnapshotOk : kSnapshotFailed;
}

}  // namespace zalt
