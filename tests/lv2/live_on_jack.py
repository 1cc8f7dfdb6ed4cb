#!/usr/bin/env python3
"""Zalt's LV2 plug-in live in Debian's hosts on a JACK dummy server at 64 frames.

  editor     one jalv.gtk3 with the plug-in's editor open (Xvfb), DRIVE dragged
             up and down with the mouse the whole time
  instances  N console jalvs, each with its own Zalt, on the same server
  chain      one ecasound (a single JACK client) with N Zalts in series

jack_probe (ours) plays a sine into every instance and listens to every
output: no silent cycle once sound has started, no non-finite sample, and no
xrun reported by the server. The dragged knob must show in the level that
comes back.

Before the plug-in runs, the probe alone listens to itself for a while: a
machine that drops cycles even then cannot tell the plug-in's xruns from its
own, and the xrun verdict is skipped (exit 77) with both counts printed; the
other checks still count. For each run the script also prints what the server
logged about its xruns: its own clock waking late, or which client was not
done in time (not yet started, or still inside its process callback).

The run has a private /dev/shm (a mount namespace of its own), so its JACK
server neither sees nor leaves anything behind for other JACK users.

usage: live_on_jack.py LV2_DIR JACK_PROBE WORKDIR editor|instances|chain SECONDS [N]
"""
import os
import re
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "support"))
from host_process import children, fail, run, skip, start  # noqa: E402

URI = "urn:mardlow:zalt:stereo"
PERIOD = 64
BASELINE_SECONDS = 10
# Away from the defaults, so the chain does audible work.
CONTROLS = ["drive=6.5", "asymmetry=7", "freq_response=-4", "mix=80"]
# The same for ecasound, which takes every control input in port order (Input
# Trim to Bypass, the host's enable switch, Mix, Auto Gain, Quality).
ECASOUND_CONTROLS = "0,6.5,0,7,-4,-90,0,0,1,80,0,0"

lv2_dir, probe, work, mode, seconds = (os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2]), sys.argv[3],
                                       sys.argv[4], float(sys.argv[5]))
count = int(sys.argv[6]) if len(sys.argv) > 6 else 1


def log(name):
    return open(os.path.join(work, name), "w")


def jack(args, env):
    return subprocess.run(args, env=env, capture_output=True, text=True)


def run_probe(env, name, pairs, length, connect):
    """Starts the probe, makes the connections, returns its figures after `length` seconds."""
    process = start([probe, name, str(length), str(pairs)], env=env, stdout=subprocess.PIPE,
                    stderr=log(name + ".log"), text=True)
    if process.stdout.readline().strip() != "READY":
        fail("jack_probe did not start (see %s.log)" % name)
    for source, destination in connect:
        result = jack(["jack_connect", source, destination], env)
        if result.returncode != 0:
            fail("cannot connect %s to %s: %s" % (source, destination, result.stderr.strip()))
    try:
        out, _ = process.communicate(timeout=length + 60)
    except subprocess.TimeoutExpired:
        fail("jack_probe did not finish")
    figures = {}
    for line in out.splitlines():
        print("  " + line)
        m = re.match(r"(xruns|silent cycles|non-finite samples) (\d+)", line)
        if m:
            figures[m.group(1)] = int(m.group(2))
        m = re.match(r"inputs sounding (\d+) of (\d+)", line)
        if m:
            figures["sounding"], figures["inputs"] = int(m.group(1)), int(m.group(2))
        m = re.match(r"level range (\S+) dB to (\S+) dB", line)
        if m:
            figures["level range"] = float(m.group(2)) - float(m.group(1))
    if "xruns" not in figures:
        fail("jack_probe printed no figures")
    return figures


def xrun_causes(since):
    """What the server logged about its xruns from byte `since` of its log on:
    its own clock waking late, or a client not done when the next cycle came
    (not yet started, or still inside its process callback)."""
    with open(os.path.join(work, "jackd.log"), errors="replace") as f:
        f.seek(since)
        text = f.read()
    causes = {}
    pattern = r"XRun: client =? ?(\S+) (was not finished, state = (\w+)|finished after current callback)"
    for m in re.finditer(pattern, text):
        cause = "%s %s" % (m.group(1), {"Triggered": "not yet started", "Running": "still running"}.get(
            m.group(3), "finished late"))
        causes[cause] = causes.get(cause, 0) + 1
    late = len(re.findall(r"JackTimedDriver::Process XRun", text))
    return ", ".join(["the server's clock woke late %d times" % late] +
                     ["%s %d" % item for item in sorted(causes.items())])


def wait_for_ports(env, names, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ports = set(jack(["jack_lsp"], env).stdout.split())
        if all(n in ports for n in names):
            return
        time.sleep(0.5)
    fail("the plug-in's ports did not appear on the server: %s" % [n for n in names if n not in ports])


class Drag(threading.Thread):
    """Holds the mouse button on the DRIVE knob and moves up and down until stopped."""

    def __init__(self, env, window):
        super().__init__(daemon=True)
        self.env, self.window, self.stopped, self.moves = env, window, threading.Event(), 0

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def run(self):
        # The DRIVE knob's centre in the editor, which a vertical drag turns.
        self.xdotool("mousemove", "--window", self.window, "84", "168", "mousedown", "1")
        step = -8
        travelled = 0
        while not self.stopped.wait(0.05):
            self.xdotool("mousemove_relative", "--", "0", str(step))
            self.moves += 1
            travelled += step
            if abs(travelled) >= 160:
                step, travelled = -step, 0
        self.xdotool("mouseup", "1")


def main():
    tools = ["jackd", "jack_wait", "jack_connect", "jack_lsp", "ecasound" if mode == "chain" else "jalv"]
    if mode == "editor":
        tools += ["jalv.gtk3", "Xvfb", "xdotool"]
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        skip("not installed: " + " ".join(missing))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, LV2_PATH=lv2_dir, JACK_DEFAULT_SERVER="zalt-live-%d" % os.getpid())
    env.pop("LD_PRELOAD", None)
    env.pop("JACK_PROMISCUOUS_SERVER", None)

    start(["jackd", "-n", env["JACK_DEFAULT_SERVER"], "-d", "dummy", "-r", "48000", "-p", str(PERIOD)], env=env,
          stdout=log("jackd.log"), stderr=subprocess.STDOUT)
    if jack(["jack_wait", "-w", "-t", "20"], env).returncode != 0:
        fail("the JACK server did not start")

    print("the probe alone, %d s:" % BASELINE_SECONDS, flush=True)
    baseline = run_probe(env, "baseline", 1, BASELINE_SECONDS,
                         [("baseline:out_L", "baseline:in_1_L"), ("baseline:out_R", "baseline:in_1_R")])
    print("  the server's log: " + xrun_causes(0))

    names = ["zalt%d" % i for i in range(1, count + 1)]
    ports = ("in_left", "in_right", "out_left", "out_right")
    if mode == "chain":
        names, ports = ["zaltchain"], ("in_1", "in_2", "out_1", "out_2")
        command = ["ecasound", "-q", "-B:rt", "-b:%d" % PERIOD, "-G:jack,zaltchain,notransport",
                   "-f:f32_le,2,48000", "-i:jack", "-o:jack"]
        command += ["-elv2:%s,%s" % (URI, ECASOUND_CONTROLS)] * count
        start(command, env=env, stdin=subprocess.DEVNULL, stdout=log("ecasound.log"), stderr=subprocess.STDOUT)
    elif mode == "editor":
        display = start(["Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        env["DISPLAY"] = ":" + display.stdout.readline().decode().strip()
        command = ["jalv.gtk3"]
    else:
        command = ["jalv"]
    for name in names if mode != "chain" else []:
        args = command + ["-x", "-n", name]
        for control in CONTROLS:
            args += ["-c", control]
        # The console jalv reads commands from its input: an open pipe that
        # says nothing, since at the end of its input it would spin.
        start(args + [URI], env=env, stdin=subprocess.PIPE, stdout=log(name + ".log"), stderr=subprocess.STDOUT)
    wait_for_ports(env, ["%s:%s" % (n, p) for n in names for p in ports])

    drag = None
    if mode == "editor":
        found = subprocess.run(["xdotool", "search", "--sync", "--class", "ZaltEditorWindow"], env=env,
                               capture_output=True, text=True, timeout=30)
        if not found.stdout.split():
            fail("jalv.gtk3 shows no Zalt editor")
        drag = Drag(env, found.stdout.split()[0])
        drag.start()

    connect = []
    for k, name in enumerate(names, 1):
        connect += [("probe:out_L", "%s:%s" % (name, ports[0])), ("probe:out_R", "%s:%s" % (name, ports[1])),
                    ("%s:%s" % (name, ports[2]), "probe:in_%d_L" % k), ("%s:%s" % (name, ports[3]), "probe:in_%d_R" % k)]
    print("%d Zalt in %s, %g s:" % (count, command[0], seconds), flush=True)
    since = os.path.getsize(os.path.join(work, "jackd.log"))
    live = run_probe(env, "probe", len(names), seconds, connect)
    print("  the server's log: " + xrun_causes(since))
    if drag:
        drag.stopped.set()
        drag.join()
        print("  %d mouse moves on DRIVE" % drag.moves)
    for process in children:
        if process.args[0] in ("jalv", "jalv.gtk3", "ecasound") and process.poll() is not None:
            fail("%s quit during the run" % " ".join(process.args[:4]))

    problems = []
    if live["sounding"] != live["inputs"]:
        problems.append("%d of %d outputs never sounded" % (live["inputs"] - live["sounding"], live["inputs"]))
    if live["silent cycles"]:
        problems.append("%d silent cycles" % live["silent cycles"])
    if live["non-finite samples"]:
        problems.append("%d non-finite samples" % live["non-finite samples"])
    if drag and live.get("level range", 0.0) < 1.0:
        problems.append("the dragged knob did not change the level (range %.2f dB)" % live.get("level range", 0.0))
    if problems:
        fail(", ".join(problems))
    if live["xruns"]:
        if baseline["xruns"]:
            skip("%d xruns with the plug-in, but the machine dropped %d cycles in %d s with the probe alone"
                 % (live["xruns"], baseline["xruns"], BASELINE_SECONDS))
        fail("%d xruns" % live["xruns"])
    print("OK")


if __name__ == "__main__":
    run(main, "/dev/shm")
