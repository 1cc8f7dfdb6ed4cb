#!/usr/bin/env python3
"""Debian's Audacity 3.2 applies the stereo LV2 plug-in headless, with every
parameter away from its default, and exports the result; it must be
zalt-render's output of the same settings within float precision.

Audacity runs under Xvfb with a home of its own and is driven over its
scripting pipe (mod-script-pipe). It makes the clip itself (pink noise in a
new stereo track) and exports it before and after Zalt: importing a file
over the pipe has crashed it in a fresh home. The plug-in's settings are
written as Audacity's last used ones, because its scripting passes no
parameters to an LV2 effect.

Audacity is started twice: the first start registers the plug-ins it finds
and is then killed, since the new ones would otherwise be shown in a dialog
in the start that is driven.

usage: audacity_matches_render.py LV2_DIR ZALT_RENDER WORKDIR   (exit 77 = skipped)
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "support"))
from host_process import children, private_mount, skip, stop  # noqa: E402

MODULE_DIRS = ["/usr/lib/audacity/modules", "/usr/lib/x86_64-linux-gnu/audacity/modules"]
URI = "urn:mardlow:zalt:stereo"
# (zalt-render's --set, Audacity's key for the port) in port order; every
# value away from its default.
SETTINGS = [("Input Trim=4", 'Input_Trim="4"'), ("Drive=6.5", 'Drive="6.5"'),
            ("Output Compensation=-3", 'Output_Compensation="-3"'), ("Asymmetry=7", 'Asymmetry="7"'),
            ("Freq Response=-4", 'Freq_Response="-4"'), ("Crosstalk Level=-75", 'Crosstalk_Level="-75"'),
            ("VU Mode=Output", 'VU_Mode="2"'), ("Bypass=off", 'Bypass="0"'), (None, 'Enabled="1"'),
            ("Mix=62.5", 'Mix="62.5"'), ("Auto Gain=On", 'Auto_Gain="1"'), ("Quality=High", 'Quality="1"')]
# The plug-in's defaults as Audacity saves them (enumerations by index).
DEFAULTS = ('Asymmetry="5" Auto_Gain="0" Bypass="0" Crosstalk_Level="-90" Drive="0" Enabled="1" Freq_Response="0" '
            'Input_Trim="0" Mix="100" Output_Compensation="0" Quality="0" VU_Mode="0"')
# The plug-in's group in Audacity's plug-in settings: "Effect_LV2_<vendor>_<name>" in base64.
SECTION = r"pluginsettings/base64\:RWZmZWN0X0xWMl9NYXJkbG93X1phbHQ\="
# The whole run, Audacity's two starts included, must end well within
# ctest's timeout: no step may wait for ever on a dialog nobody answers.
DEADLINE_SECONDS = 100

lv2_dir, render, work = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2]), os.path.realpath(sys.argv[3])
env = {}


def windows():
    """The names of the windows on the display, for a failure's message."""
    found = subprocess.run(["xdotool", "search", "--name", "."], env=env, capture_output=True, text=True, timeout=10)
    names = []
    for window in found.stdout.split():
        name = subprocess.run(["xdotool", "getwindowname", window], env=env, capture_output=True, text=True,
                              timeout=10).stdout.strip()
        if name and name not in names:
            names.append(name)
    return names


def fail(message):
    try:
        if env:
            message += " (windows: %s)" % ", ".join(windows())
            if shutil.which("import"):
                subprocess.run(["import", "-window", "root", os.path.join(work, "failure.png")], env=env, timeout=20)
                message += "; the screen is in failure.png"
    except (OSError, subprocess.SubprocessError):
        pass
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def write_settings(config, module, temp):
    """Settings Audacity reads from its first start on: the scripting module
    enabled (one it has not seen with this path and date is asked about in a
    dialog instead), no welcome dialog, unsaved projects in a folder of this
    run's own (a leftover one elsewhere brings up crash recovery), WAV export
    as 32-bit float (format 6), and Zalt's settings as the ones last used."""
    stamp = time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(os.path.getmtime(module)))
    with open(os.path.join(config, "audacity.cfg"), "w") as out:
        out.write("PrefsVersion=1.1.1r1\n[GUI]\nShowSplashScreen=0\n[Version]\nMajor=3\nMinor=2\nMicro=4\n"
                  "[Directories]\nTempDir=%s\n[Module]\nmod-script-pipe=1\n[ModulePath]\nmod-script-pipe=%s\n"
                  "[ModuleDateTime]\nmod-script-pipe=%s\n[SamplingRate]\nDefaultProjectSampleRate=48000\n"
                  "[FileFormats/ExportFormat_SF1_Type]\nWAV_10000=6\n" % (temp, module, stamp))
    # Without factory defaults marked as saved, Audacity takes the plug-in
    # for new when it first applies it and replaces the last used settings
    # with the defaults.
    with open(os.path.join(config, "pluginsettings.cfg"), "w") as out:
        out.write("pluginsettingsversion=1.0\n[pluginsettings]\n[{0}]\n[{0}/private]\n"
                  "[{0}/private/FactoryDefaults]\nParameters={1}\nInitialized=1\n"
                  "[{0}/private/CurrentSettings]\nParameters={2}\n"
                  .format(SECTION, DEFAULTS, " ".join(sorted(key for _, key in SETTINGS))))


def wait_for(what, ready, audacity, timeout, may_end=False):
    deadline = time.monotonic() + timeout
    while not ready():
        if audacity.poll() is not None:
            if may_end:
                return False
            fail("Audacity ended (%d) while waiting for %s" % (audacity.returncode, what))
        if time.monotonic() > deadline:
            fail("no %s after %d s" % (what, timeout))
        time.sleep(0.25)
    return True


class Pipe:
    """mod-script-pipe's two FIFOs: one command a line, each answer ends in an empty line."""

    def __init__(self, audacity):
        uid = os.getuid()
        to_path, from_path = "/tmp/audacity_script_pipe.to.%d" % uid, "/tmp/audacity_script_pipe.from.%d" % uid
        fd = []

        def opened():
            # Opening to write succeeds once Audacity's reader is there.
            try:
                fd.append(os.open(to_path, os.O_WRONLY | os.O_NONBLOCK))
                return True
            except OSError:
                return False

        wait_for("scripting pipe", opened, audacity, 60)
        os.set_blocking(fd[0], True)
        self.to = os.fdopen(fd[0], "w")
        self.answers = os.open(from_path, os.O_RDONLY)
        self.pending = b""
        self.audacity = audacity

    def line(self, command, timeout, may_time_out=False):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if self.audacity.poll() is not None:
                fail("Audacity ended (%d) after %r" % (self.audacity.returncode, command))
            if left <= 0:
                if may_time_out:
                    return None
                fail("no answer to %r" % command)
            if select.select([self.answers], [], [], min(left, 1.0))[0]:
                chunk = os.read(self.answers, 4096)
                if not chunk:
                    fail("Audacity closed the pipe after %r" % command)
                self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode(errors="replace")

    def answer(self, command, timeout, may_time_out=False):
        lines = []
        while True:
            line = self.line(command, timeout, may_time_out)
            if line is None:
                return None
            if line == "" and lines:
                return lines
            lines.append(line)

    def wait_until_ready(self, timeout):
        """On a busy machine the first commands after the window showed have
        gone unanswered, without a trace, for seconds: a harmless one is sent
        until one is answered, and late answers to the earlier ones are
        read away before the real commands start."""
        deadline = time.monotonic() + timeout
        tries = 0
        while True:
            tries += 1
            self.to.write('Message: Text="ready"\n')
            self.to.flush()
            if self.answer("Message:", 3, may_time_out=True) is not None:
                break
            if time.monotonic() > deadline:
                fail("Audacity answered no command in %d s" % timeout)
        while self.answer("Message:", 1, may_time_out=True) is not None:
            pass
        return tries

    def call(self, command, timeout=30):
        print(command, flush=True)
        self.to.write(command + "\n")
        self.to.flush()
        lines = self.answer(command, timeout)
        if lines[-1] != "BatchCommand finished: OK":
            fail("%s: %s" % (command, " / ".join(lines)))
        return lines


def start_audacity(name):
    log = open(os.path.join(work, name + ".log"), "w")
    # Started in the source tree, Audacity crashed in its first seconds (a
    # debug report dialog, no window); in a folder of its own it does not.
    audacity = subprocess.Popen(["audacity"], env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                cwd=work)
    children.append(audacity)
    return audacity


def main():
    missing = [t for t in ("audacity", "Xvfb", "xdotool", "sox", "soxi") if not shutil.which(t)]
    if missing:
        skip("not installed: " + " ".join(missing))
    modules = [m for m in (os.path.join(d, "mod-script-pipe.so") for d in MODULE_DIRS) if os.path.exists(m)]
    if not modules:
        skip("Audacity has no mod-script-pipe module")
    shutil.rmtree(work, ignore_errors=True)
    home, temp = os.path.join(work, "home"), os.path.join(work, "projects")
    config = os.path.join(home, ".config", "audacity")
    os.makedirs(config)
    os.makedirs(temp)
    write_settings(config, modules[0], temp)
    clip, exported, reference = (os.path.join(work, n) for n in ("in.wav", "audacity.wav", "render.wav"))

    display = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    children.append(display)
    ready, _, _ = select.select([display.stdout], [], [], 20)
    number = display.stdout.readline().decode().strip() if ready else ""
    if not number:
        fail("Xvfb did not start")
    env.update(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), LV2_PATH=lv2_dir, DISPLAY=":" + number)
    env.pop("LD_PRELOAD", None)

    started = time.monotonic()
    registry = os.path.join(config, "pluginregistry.cfg")
    first = start_audacity("first")
    wait_for("registration of " + URI, lambda: os.path.exists(registry) and URI in open(registry).read(), first, 20)
    stop(first, timeout=10)
    # The killed start's unsaved project would bring up crash recovery. Now
    # and then the first start overwrote the settings with its defaults
    # (the welcome dialog, crash recovery and no pipe in the second): they
    # are written again.
    shutil.rmtree(temp)
    os.makedirs(temp)
    write_settings(config, modules[0], temp)
    print("first start registered the plug-ins in %.1f s" % (time.monotonic() - started), flush=True)

    started = time.monotonic()
    # Once in about thirty runs the second start ended by itself (status
    # 255, no window) within a second; it is given one more try, said aloud.
    for attempt in ("second", "third"):
        audacity = start_audacity(attempt)
        # Commands sent before the project window shows have crashed it or
        # gone unanswered.
        if wait_for("project window", lambda: subprocess.run(["xdotool", "search", "--name", "^Audacity$"], env=env,
                                                              capture_output=True, timeout=10).returncode == 0,
                    audacity, 60, may_end=attempt == "second"):
            break
        print("the second start ended (%d) before its window showed; starting it again" % audacity.returncode,
              flush=True)
        shutil.rmtree(temp)
        os.makedirs(temp)
        write_settings(config, modules[0], temp)
    time.sleep(2)
    pipe = Pipe(audacity)
    tries = pipe.wait_until_ready(40)
    print("ready in %.1f s (%d tries)" % (time.monotonic() - started, tries), flush=True)
    pipe.call("NewStereoTrack:")
    pipe.call("Select: Start=0 End=2 Track=0 TrackCount=1 Mode=Set")
    # Noise differs between the channels, so crosstalk shows.
    pipe.call("Noise: Type=Pink Amplitude=0.6")
    pipe.call('Export2: Filename="%s" NumChannels=2' % clip)
    pipe.call("Zalt:", timeout=60)
    pipe.call('Export2: Filename="%s" NumChannels=2' % exported)
    stop(audacity, timeout=10)

    for path in (clip, exported):
        format = [subprocess.run(["soxi", option, path], capture_output=True, text=True).stdout.strip()
                  for option in ("-e", "-b", "-c")]
        if format != ["Floating Point PCM", "32", "2"]:
            fail("Audacity did not export 2 channels of 32-bit float: %s" % " / ".join(format))
    sets = []
    for name, _ in SETTINGS:
        if name:
            sets += ["--set", name]
    # Audacity 3.2 hands the plug-in blocks of 4096 frames, zalt-render
    # renders in blocks of 512: the output must not tell them apart.
    subprocess.run([render, "--quiet"] + sets + [clip, reference], check=True,
                   timeout=60)
    compare = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "support", "compare_audio.py")
    # The input itself must not pass: Audacity applying nothing is a fault.
    if subprocess.run([sys.executable, compare, clip, reference, "1e-6"], stdout=subprocess.DEVNULL).returncode == 0:
        fail("the settings leave the clip as it was; the comparison would prove nothing")
    sys.exit(subprocess.run([sys.executable, compare, exported, reference, "1e-6"]).returncode)


def on_alarm(*_):
    fail("the run took longer than %d s" % DEADLINE_SECONDS)


if __name__ == "__main__":
    private_mount("/tmp")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(DEADLINE_SECONDS)
    try:
        main()
    finally:
        signal.alarm(0)
        for process in reversed(children):
            stop(process, timeout=10)
