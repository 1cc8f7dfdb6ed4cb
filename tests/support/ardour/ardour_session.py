#!/usr/bin/env python3
"""Debian's Ardour 7 as a host for the project's tests, headless through its
Lua session tool (session.lua beside this file) and with its full window
under Xvfb. Nothing here is Zalt's own: the caller names the plug-in and
judges the results.

  ardour_session.py round-trip WORK vst3 BUNDLE PLUGIN [TITLE=VALUE ...]
  ardour_session.py round-trip WORK lv2 - PLUGIN [TITLE=VALUE ...]
      a session with a test input (1 s of silence, then 2 s of tones) on a
      stereo track, PLUGIN put on it and set, exported (WORK/render1.wav),
      saved, opened again and exported again (WORK/render2.wav); the two
      renders must agree within --tolerance (default: bit for bit) and the
      first must not be the input. WORK/in.wav is the input, WORK/session
      the saved session. --state-only removes Ardour's own copies of a
      VST 3 plug-in's parameter values before the reopening, so only the
      plug-in's state can bring them back. LV2 plug-ins are found through
      LV2_PATH.
  ardour_session.py window WORK PLUGIN OUT_DIR
      opens the session round-trip left in WORK in Ardour's window, with
      PLUGIN's own editor window opened at load, and writes that window's
      picture to OUT_DIR/plugin.png (and the screen's to OUT_DIR/screen.png).

Exit status: 0 done, 1 failed, 77 Ardour is not installed, 128 + N when an
Ardour step died of signal N (Ardour's session tool now and then corrupts
its heap while closing a session; a caller may try again).
"""
import array
import glob
import os
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from host_process import begin, fail, skip, start, stop_all  # noqa: E402

RATE = 48000
SCANNER = "/usr/lib/ardour7/ardour-vst3-scanner"
# Must match session.lua's FLOAT_PRESET.
FLOAT_PRESET = "4f1e9c52-7d0b-4a63-9e28-b5c7a1d3e690"
FLOAT_FORMAT = "c0a8e3f4-6b21-4d97-8f5e-2e7d9b1a4c38"


def log(message):
    print(message, flush=True)


def ardour_env(work, vst3_folder=None):
    """A configuration and cache of the run's own: nothing from the
    machine's Ardour settings, and a float WAV export preset."""
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_CACHE_HOME=os.path.join(work, "cache"))
    env.pop("LD_PRELOAD", None)
    if vst3_folder:
        # Read while the configuration's VST 3 path is still the default.
        env["VST3_PATH"] = vst3_folder
    export = os.path.join(env["XDG_CONFIG_HOME"], "ardour7", "export")
    os.makedirs(export, exist_ok=True)
    with open(os.path.join(export, "zalt-float.format"), "w") as f:
        f.write(f'''<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Zalt float WAV" id="{FLOAT_FORMAT}" with-cue="false" with-toc="false"
    with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="false" dbfs="0" lufs="-23" dbtp="-1"/>
  </Processing>
</ExportFormatSpecification>
''')
    with open(os.path.join(export, "zalt-float.preset"), "w") as f:
        f.write(f'''<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="{FLOAT_PRESET}" name="Zalt float WAV">
  <ExportFormat id="{FLOAT_FORMAT}"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
''')
    return env


def lua(env, work, step, *args):
    """One session.lua step in its own ardour7-lua process; its output goes
    to WORK/STEP.log and is shown when the step fails."""
    path = os.path.join(work, step + ".log")
    with open(path, "w") as out:
        status = subprocess.run(["ardour7-lua", os.path.join(HERE, "session.lua"), step] + list(args), env=env,
                                stdout=out, stderr=subprocess.STDOUT, timeout=240).returncode
    text = open(path, errors="replace").read()
    lines = [line for line in text.splitlines() if line.startswith(("PARAM", "PLUGIN", "RECORDED", "EXPORTED"))]
    log("\n".join(["--- " + step] + lines))
    if status < 0:
        log(text[-2000:])
        log("Ardour's %s step died of signal %d" % (step, -status))
        sys.exit(128 - status)
    if status != 0:
        log(text[-3000:])
        fail("Ardour's %s step failed (status %d)" % (step, status))


def sox(*args):
    subprocess.run(["sox", "-V1"] + list(args), check=True, timeout=60)


def samples(path):
    raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-"], check=True, capture_output=True, timeout=60).stdout
    return array.array("f", raw)


def frames(path):
    return int(subprocess.run(["soxi", "-s", path], check=True, capture_output=True, text=True).stdout)


def scan(env, work, bundle, plugin):
    """The session tool reads only the scanner's cache. A cache written in
    the second the module was linked in counts as stale."""
    module = glob.glob(os.path.join(bundle, "Contents", "x86_64-linux", "*.so"))
    if not module:
        fail("no module in " + bundle)
    age = time.time() - os.stat(module[0]).st_mtime
    if age < 2:
        time.sleep(2 - age)
    scanned = subprocess.run([SCANNER, "-f", "-v", bundle], env=dict(env, LD_LIBRARY_PATH="/usr/lib/ardour7"),
                             capture_output=True, text=True, timeout=60)
    with open(os.path.join(work, "scan.log"), "w") as f:
        f.write(scanned.stdout + scanned.stderr)
    if "[Info]: Found Plugin: %s\n" % plugin not in scanned.stdout + scanned.stderr:
        log(scanned.stdout + scanned.stderr)
        fail("Ardour's scanner did not find " + plugin)


def put_input(work, session):
    """Writes the test input over the recorded take's two mono files, padded
    with silence to the take's length."""
    takes = {side: glob.glob(os.path.join(session, "interchange", "*", "audiofiles", "*%%%s.wav" % side))
             for side in "LR"}
    if len(takes["L"]) != 1 or len(takes["R"]) != 1:
        fail("the recorded take is not one pair of files: %s" % takes)
    source = os.path.join(work, "in.wav")
    length = frames(takes["L"][0])
    pad = length - frames(source)
    if pad < 0:
        fail("the take is shorter than the input")
    for channel, side in ((1, "L"), (2, "R")):
        replaced = os.path.join(work, "take-%s.wav" % side)
        sox(source, "-e", "floating-point", "-b", "32", replaced, "remix", str(channel), "pad", "0", "%ds" % pad)
        shutil.move(replaced, takes[side][0])
    # Peaks of the recorded take would be shown, not the input's.
    shutil.rmtree(os.path.join(session, "peaks"), ignore_errors=True)


def keep_only_state(session_file):
    """Removes Ardour's copies of each VST 3 plug-in's parameter values (its
    Port values and the parameter controls it saves beside the plug-in's
    state), so the reopening can only get them from the plug-in's state."""
    tree = ElementTree.parse(session_file)
    removed = 0
    for processor in tree.iter("Processor"):
        if processor.get("type") != "vst3":
            continue
        for parent in processor.iter():
            for child in list(parent):
                if child.tag == "Port" and child.get("value") is not None or \
                        child.tag == "Controllable" and child.get("parameter") is not None:
                    parent.remove(child)
                    removed += 1
    if not removed:
        fail("the session holds no VST 3 parameter values to remove")
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)
    log("removed %d parameter values Ardour keeps beside the plug-in's state" % removed)


def round_trip(argv):
    state_only, tolerance = False, 0.0
    while argv and argv[0].startswith("--"):
        option = argv.pop(0)
        if option == "--state-only":
            state_only = True
        elif option.startswith("--tolerance="):
            tolerance = float(option.split("=", 1)[1])
        else:
            fail("unknown option " + option)
    if len(argv) < 4 or argv[1] not in ("vst3", "lv2"):
        fail("usage: ardour_session.py round-trip [--state-only] [--tolerance=T] WORK vst3|lv2 BUNDLE|- PLUGIN ...")
    work, kind, bundle, plugin, settings = os.path.abspath(argv[0]), argv[1], argv[2], argv[3], argv[4:]
    begin(["ardour7-lua", "sox", "soxi"], work)
    if kind == "vst3":
        bundle = os.path.realpath(bundle)
        if not os.access(SCANNER, os.X_OK):
            skip("Ardour's VST 3 scanner is not installed")
        env = ardour_env(work, os.path.dirname(bundle))
        scan(env, work, bundle, plugin)
        with open(os.path.join(work, "vst3-folder"), "w") as f:
            f.write(env["VST3_PATH"])
    else:
        env = ardour_env(work)
    source = os.path.join(work, "in.wav")
    sox("-n", "-r", str(RATE), "-c", "2", "-e", "floating-point", "-b", "32", source,
        "synth", "2", "sine", "330", "sine", "550", "gain", "-8", "pad", "1", "0")
    session = os.path.join(work, "session")
    lua(env, work, "record", session, "%.2f" % (frames(source) / RATE + 1.5))
    put_input(work, session)
    first, second = os.path.join(work, "render1.wav"), os.path.join(work, "render2.wav")
    lua(env, work, "insert", session, first, kind.upper(), plugin, *settings)
    if state_only:
        keep_only_state(os.path.join(session, "zalt.ardour"))
    lua(env, work, "reopen", session, second, plugin)

    a, b, given = samples(first), samples(second), samples(source)
    if len(a) != len(b) or len(a) < len(given):
        fail("the renders hold %d and %d samples, the input %d" % (len(a), len(b), len(given)))
    apart = max(abs(x - y) for x, y in zip(a, b))
    changed = max(abs(x - y) for x, y in zip(a, given))
    log("renders of %d frames: the reopened session's differs by %.3g at most; the plug-in changed the input "
        "by %.3g at most" % (len(a) // 2, apart, changed))
    if changed < 1e-3:
        fail("the first render is the input: the plug-in did nothing")
    if apart > tolerance:
        fail("the reopened session renders differently (by %.3g, allowed %.3g)" % (apart, tolerance))
    log("round trip: OK")


def open_editor_at_load(session_file, track, plugin):
    """Marks the plug-in's own editor window as open in the session file, the
    way Ardour's window saves it, so Ardour opens it when it loads."""
    tree = ElementTree.parse(session_file)
    root = tree.getroot()
    route = next((r for r in root.iter("Route") if r.get("name") == track), None)
    if route is None:
        fail("the session has no track " + track)
    processor = next((p for p in route.iter("Processor") if p.get("name") == plugin), None)
    if processor is None:
        fail("%s is not on %s" % (plugin, track))
    extra = root.find("Extra")
    if extra is None:
        extra = ElementTree.SubElement(root, "Extra")
    ui = extra.find("UI")
    if ui is None:
        ui = ElementTree.SubElement(extra, "UI")
    name = "P-%s-%s" % (route.get("id"), processor.get("id"))
    for old in [w for w in ui.findall("Window") if w.get("name") == name]:
        ui.remove(old)
    ElementTree.SubElement(ui, "Window", {"name": name, "visible": "1", "x-off": "0", "y-off": "0",
                                          "x-size": "-1", "y-size": "-1", "custom-ui": "1"})
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


def window_config(config):
    """Ardour's window starts without its first-run dialogs and with the
    dummy backend running."""
    folder = os.path.join(config, "ardour7")
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, ".a7"), "w").close()
    with open(os.path.join(folder, "config"), "w") as f:
        f.write(f'''<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
          sample-rate="{RATE}" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input=""
          lm-output="" active="1" use-buffered-io="0" midi-option="No MIDI I/O" lru="{int(time.time())}">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
''')


def start_display(out):
    """An Xvfb of its own, on a display number it picks itself."""
    read_end, write_end = os.pipe()
    start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
          pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(out, "xvfb.log"), "w"))
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        fail("Xvfb did not start")
    return ":" + number


def window(argv):
    if len(argv) != 3:
        fail("usage: ardour_session.py window WORK PLUGIN OUT_DIR")
    work, plugin, out = os.path.abspath(argv[0]), argv[1], os.path.abspath(argv[2])
    begin(["ardour", "Xvfb", "xdotool", "import"], out)
    session = os.path.join(out, "session")
    shutil.copytree(os.path.join(work, "session"), session, symlinks=True)
    session_file = os.path.join(session, "zalt.ardour")
    open_editor_at_load(session_file, "Source", plugin)
    folder = os.path.join(work, "vst3-folder")
    env = ardour_env(out, open(folder).read() if os.path.exists(folder) else None)
    # The scanner's cache the headless steps used.
    env["XDG_CACHE_HOME"] = os.path.join(work, "cache")
    window_config(env["XDG_CONFIG_HOME"])
    env["DISPLAY"] = start_display(out)
    env["ARDOUR_TRY_AUTOSTART_ENGINE"] = "1"
    ardour = start(["ardour", "-a", "-n", session_file], env=env, stdout=open(os.path.join(out, "ardour.log"), "w"),
                   stderr=subprocess.STDOUT)
    found, waited = "", 0
    while waited < 90:
        search = subprocess.run(["xdotool", "search", "--name", "^%s: %s" % ("Source", plugin)], env=env,
                                capture_output=True, text=True, timeout=30)
        found = search.stdout.split()[0] if search.stdout.split() else ""
        if found:
            break
        if ardour.poll() is not None:
            log(open(os.path.join(out, "ardour.log"), errors="replace").read()[-2000:])
            fail("Ardour ended (status %s) before it showed %s's window" % (ardour.returncode, plugin))
        time.sleep(1)
        waited += 1
    if not found:
        subprocess.run(["import", "-window", "root", os.path.join(out, "screen.png")], env=env, timeout=60)
        fail("Ardour showed no window of %s in 90 s (screen in %s)" % (plugin, out))
    title = subprocess.run(["xdotool", "getwindowname", found], env=env, capture_output=True, text=True).stdout
    log("Ardour opened the window \"%s\" after %d s" % (title.strip(), waited))
    time.sleep(3)  # the editor's first frames
    subprocess.run(["import", "-window", "root", os.path.join(out, "screen.png")], env=env, check=True, timeout=60)
    subprocess.run(["import", "-window", found, os.path.join(out, "plugin.png")], env=env, check=True, timeout=60)


def main():
    commands = {"round-trip": round_trip, "window": window}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        fail("usage: ardour_session.py round-trip|window ...")
    try:
        commands[sys.argv[1]](sys.argv[2:])
    finally:
        stop_all()


if __name__ == "__main__":
    main()
