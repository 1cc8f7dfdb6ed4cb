#!/usr/bin/env python3
"""Debian's Qtractor plays a clip through Zalt's CLAP plug-in and through its
LV2 plug-in; what comes out must be zalt-render's output of the same settings
within float precision.

One session (written here, opened directly rather than through the session
manager) holds two audio tracks with the same clip: one with the stereo CLAP
plug-in, restored from the state the session test uses, one with the stereo
LV2 plug-in given the same values port by port. Each track has an output bus
of its own, so nothing is mixed; track, clip and bus gains are 1 and pans
centred, which Qtractor passes through unchanged. Qtractor plays from a JACK
transport start on a private JACK dummy server under Xvfb, and jack_rec
records both buses.

Qtractor ramps a track's sound in over the first process cycle of a clip and
out over its last (a declick, whatever the fade settings say): the clip has
more than a period of silence at both ends, and the first and last two
periods are left out of the comparison. The recordings start wherever JACK's
cycles put the clip, so each is aligned by its first sound, the pluck's
attack in both renders. Even without a plug-in, a clip that is zalt-render's
own output comes back from Qtractor and jack_rec with a few dozen of its
smallest samples one step (2^-24) off, so the tolerance is 1e-6 rather than 0.

usage: qtractor_matches_render.py CLAP_MODULE LV2_DIR ZALT_RENDER SEQ_STAND_IN WORKDIR
Exit 77 (skipped) when Qtractor, JACK, Xvfb, xdotool or sox is missing.
"""
import array
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "support"))
from host_process import begin, fail, run, start  # noqa: E402
import qtractor_session  # noqa: E402
from qtractor_session import PARAMETERS, RATE, session_xml  # noqa: E402

PERIOD = 1024
SILENCE = 4 * PERIOD
CLIP_FRAMES = RATE + 2 * SILENCE
LV2_URI = "urn:mardlow:zalt:stereo"
# The LV2 plug-in's control ports for the settings, by name (the host's
# enable switch and the meter outputs sit between them).
LV2_PORTS = {"Input Trim": 0, "Drive": 1, "Output Compensation": 2, "Asymmetry": 3, "Freq Response": 4,
             "Crosstalk Level": 5, "VU Mode": 6, "Bypass": 7, "Mix": 14, "Auto Gain": 15, "Quality": 16}
TOOLS = ["qtractor", "jackd", "jack_wait", "jack_lsp", "jack_rec", "jack_transport", "Xvfb", "xdotool", "sox"]

clap, lv2_dir, render, stand_in, work = (os.path.realpath(a) for a in sys.argv[1:6])


def two_track_session(clip):
    """The session test's track with the CLAP plug-in, and beside it one with the LV2 plug-in."""
    qtractor_session.module = clap
    qtractor_session.CLIP_FRAMES = CLIP_FRAMES
    clap_session = session_xml("render", clip, 0, "Zalt")
    head, tracks = clap_session.split(" <tracks>\n")
    clap_track = tracks.split(" </tracks>")[0]
    lv2_params = "\n".join('      <param name="%s" index="%d">%g</param>' % (name, LV2_PORTS[name], value)
                           for name, value in PARAMETERS)
    lv2_plugin = f"""<plugins>
    <plugin type="LV2">
     <filename>{LV2_URI}</filename>
     <index>0</index>
     <label>Zalt</label>
     <preset></preset>
     <direct-access-param>-1</direct-access-param>
     <activated>1</activated>
     <params>
{lv2_params}
     </params>
     <controllers/>
    </plugin>
   </plugins>"""
    lv2_track = clap_track.replace('name="clip"', 'name="lv2"', 1).replace(
        "<output-bus>Master</output-bus>", "<output-bus>LV2</output-bus>")
    lv2_track = lv2_track[:lv2_track.index("<plugins>")] + lv2_plugin + "\n  </track>\n"
    lv2_bus = """   <audio-bus mode="output" name="LV2">
    <monitor>0</monitor>
    <channels>2</channels>
    <auto-connect>0</auto-connect>
    <output-gain>1</output-gain>
    <output-panning>0</output-panning>
   </audio-bus>
  </audio-engine>"""
    head = head.replace("  </audio-engine>", lv2_bus)
    return head + " <tracks>\n" + clap_track + lv2_track + " </tracks>\n</session>\n"


def samples(path):
    raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-"], check=True, capture_output=True).stdout
    return array.array("f", raw)


def first_sound(frames):
    return next((i for i, x in enumerate(frames) if abs(x) > 1e-3), None)


def compare(name, recorded, reference, channels=2):
    """Peak difference of the recording, aligned by its first sound, against the
    reference, leaving out the first and last two periods (the declick ramps)."""
    at_rec, at_ref = first_sound(recorded), first_sound(reference)
    if at_rec is None:
        fail("%s: Qtractor's output is silent" % name)
    offset = (at_rec // channels - at_ref // channels) * channels
    if offset < 0 or len(recorded) < offset + len(reference):
        fail("%s: the recording holds only part of the clip" % name)
    recorded = recorded[offset:offset + len(reference)]
    compared = range(PERIOD * channels, len(reference) - 2 * PERIOD * channels)
    peak = max(abs(recorded[i] - reference[i]) for i in compared)
    level = max(abs(x) for x in reference)
    print("%s: frames %d to %d of the clip at frame %d of the recording, peak difference %.3g (reference peak %.3f)"
          % (name, compared.start // channels, compared.stop // channels, offset // channels, peak, level))
    return peak


def main():
    env = dict(begin(TOOLS, work), JACK_DEFAULT_SERVER="zalt-qtractor-%d" % os.getpid())

    clip = os.path.join(work, "clip.wav")
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "32", "-e", "floating-point", clip, "synth", "1",
                    "pluck", "A2", "sine", "330", "gain", "-2", "pad", "%ds" % SILENCE, "%ds" % SILENCE], check=True)
    reference = os.path.join(work, "render.wav")
    subprocess.run([render, "--quiet"] + sum((["--set", "%s=%g" % p] for p in PARAMETERS), []) + [clip, reference],
                   check=True)

    display = start(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    env["DISPLAY"] = ":" + display.stdout.readline().decode().strip()
    # Synchronous: a late cycle waits for every client instead of leaving a
    # stale buffer in the recording.
    start(["jackd", "-n", env["JACK_DEFAULT_SERVER"], "-S", "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)],
          env=env, stdout=open(os.path.join(work, "jackd.log"), "w"), stderr=subprocess.STDOUT)
    if subprocess.run(["jack_wait", "-w", "-t", "20"], env=env, stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        fail("the JACK server did not start")

    session = os.path.join(work, "render.qtr")
    with open(session, "w") as f:
        f.write(two_track_session(clip))
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, "runtime"), mode=0o700)
    start(["qtractor", session], env=dict(env, LD_PRELOAD=stand_in, HOME=home, LV2_PATH=lv2_dir,
                                           XDG_RUNTIME_DIR=os.path.join(home, "runtime")),
          stdout=open(os.path.join(work, "qtractor.log"), "w"), stderr=subprocess.STDOUT)
    outputs = ["Qtractor:Master/out_1", "Qtractor:Master/out_2", "Qtractor:LV2/out_1", "Qtractor:LV2/out_2"]
    deadline = time.monotonic() + 60
    while not set(outputs) <= set(subprocess.run(["jack_lsp"], env=env, capture_output=True, text=True).stdout.split()):
        if time.monotonic() > deadline:
            fail("Qtractor's buses did not appear on the server (see qtractor.log)")
        time.sleep(0.5)
    # The session's plug-ins load after its buses register; the main window
    # takes the session's name once all of it has.
    try:
        subprocess.run(["xdotool", "search", "--sync", "--name", r"render\.qtr"], env=env, timeout=30,
                       stdout=subprocess.DEVNULL, check=True)
    except subprocess.TimeoutExpired:
        fail("Qtractor did not finish opening the session (see qtractor.log)")

    recording = os.path.join(work, "qtractor.wav")
    seconds = 2 + CLIP_FRAMES // RATE
    recorder = start(["jack_rec", "-f", recording, "-d", str(seconds), "-b", "32"] + outputs, env=env,
                     stdout=open(os.path.join(work, "jack_rec.log"), "w"), stderr=subprocess.STDOUT)
    time.sleep(0.5)
    subprocess.run(["jack_transport"], input="locate 0\nplay\nquit\n", env=env, capture_output=True, text=True,
                   check=True)
    recorder.wait(timeout=seconds + 30)

    both = samples(recording)
    reference = samples(reference)
    peaks = []
    for name, first in (("CLAP", 0), ("LV2", 2)):
        recorded = array.array("f", (x for i, x in enumerate(both) if i % 4 in (first, first + 1)))
        peaks.append(compare(name, recorded, reference))
    if max(peaks) > 1e-6:
        fail("Qtractor's output is not zalt-render's")
    print("OK")


if __name__ == "__main__":
    run(main, "/dev/shm")
