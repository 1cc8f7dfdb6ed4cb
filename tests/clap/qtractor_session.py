#!/usr/bin/env python3
"""Debian's Qtractor, an independent CLAP host, restores and saves Zalt's state.

For each plug-in of the module, a session (written here) holds a clip on an audio track
   with the plug-in on it and its state as every format saves it: the first
   eight parameter values as little-endian doubles, the host-bypass flag,
   then the block of the later settings (tag, version, count, length,
   (id, value) records, CRC-32).
   Qtractor runs under Xvfb on a private JACK server with the dummy driver,
   opened and saved through the session manager protocol (NSM, over OSC/UDP
   on the loopback). The session it saves holds the same state, and the
   parameter values it read back from the plug-in.

The whole run has a private /dev/shm (a mount namespace of its own), so its
JACK server neither sees nor leaves anything behind for other JACK users.

usage: qtractor_session.py MODULE SEQ_STAND_IN WORKDIR
Exit 77 (skipped) when Qtractor, JACK or Xvfb is missing.
"""
import base64
import os
import re
import socket
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "support"))
from host_process import begin, fail, run, start  # noqa: E402

RATE = 48000
CLIP_FRAMES = RATE
# The effect's parameters in table order, with the values the test sets.
PARAMETERS = [("Input Trim", -20.0), ("Drive", 6.5), ("Output Compensation", 1.5), ("Asymmetry", 7.0),
              ("Freq Response", -4.0), ("Crosstalk Level", -75.0), ("VU Mode", 1.0), ("Bypass", 0.0),
              ("Mix", 62.5), ("Auto Gain", 1.0), ("Quality", 1.0)]
SETTINGS = dict(PARAMETERS)
LATER = [struct.pack("<Id", 8 + i, value) for i, (_, value) in enumerate(PARAMETERS[8:])]
BLOCK = b"ZEXT" + struct.pack("<HHI", 1, len(LATER), 12 * len(LATER) + 4) + b"".join(LATER)
STATE = (struct.pack("<8d", *[value for _, value in PARAMETERS[:8]]) + bytes(4) + BLOCK +
         struct.pack("<I", zlib.crc32(BLOCK)))
TOOLS = ["qtractor", "jackd", "jack_wait", "Xvfb", "xdotool", "sox"]

# ------------------------------------------------------------------ OSC / NSM


def osc_pad(raw):
    return raw + b"\0" * (4 - len(raw) % 4)


def osc_message(address, *args):
    tags = "," + "".join("i" if isinstance(a, int) else "s" for a in args)
    out = osc_pad(address.encode()) + osc_pad(tags.encode())
    for a in args:
        out += struct.pack(">i", a) if isinstance(a, int) else osc_pad(a.encode())
    return out


def osc_parse(data):
    def text(at):
        end = data.index(b"\0", at)
        return data[at:end].decode(), (end // 4 + 1) * 4

    address, at = text(0)
    tags, at = text(at)
    args = []
    for tag in tags[1:]:
        if tag in "if":
            args.append(struct.unpack(">" + tag, data[at:at + 4])[0])
            at += 4
        elif tag == "s":
            value, at = text(at)
            args.append(value)
    return address, args


class SessionManager:
    """The server side of NSM, enough to open a session in Qtractor and save it."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 0))
        self.url = "osc.udp://127.0.0.1:%d/" % self.socket.getsockname()[1]
        self.client = None

    def receive(self, timeout):
        self.socket.settimeout(timeout)
        data, self.client = self.socket.recvfrom(65536)
        return osc_parse(data)

    def send(self, address, *args):
        self.socket.sendto(osc_message(address, *args), self.client)

    def wait_for(self, wanted, timeout):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                fail("Qtractor did not answer %s in %d s" % (wanted, timeout))
            try:
                address, args = self.receive(left)
            except socket.timeout:
                continue
            if address == "/error" and args and args[0] == wanted:
                fail("Qtractor refused %s: %s" % (wanted, args))
            if address == "/reply" and args and args[0] == wanted:
                return args
            if address == wanted:
                return args

    def call(self, address, *args, timeout=30):
        self.send(address, *args)
        return self.wait_for(address, timeout)


# ------------------------------------------------------------------ session


def session_xml(name, clip, plugin_index, label):
    packed = struct.pack(">I", len(STATE)) + zlib.compress(STATE)
    state = base64.b64encode(packed).decode()
    return f"""<!DOCTYPE qtractorSession>
<session version="Qtractor 0.9.31" name="{name}">
 <properties>
  <sample-rate>{RATE}</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <devices>
  <audio-engine>
   <audio-control>
    <transport-mode>duplex</transport-mode>
    <timebase>1</timebase>
   </audio-control>
   <audio-bus mode="duplex" name="Master">
    <monitor>0</monitor>
    <channels>2</channels>
    <auto-connect>0</auto-connect>
    <input-gain>1</input-gain>
    <input-panning>0</input-panning>
    <output-gain>1</output-gain>
    <output-panning>0</output-panning>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
  <track type="audio" name="clip">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <state>
    <mute>0</mute>
    <solo>0</solo>
    <record>0</record>
    <monitor>0</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
   <clips>
    <clip name="clip">
     <properties>
      <name>clip</name>
      <start>0</start>
      <offset>0</offset>
      <length>{CLIP_FRAMES}</length>
      <gain>1</gain>
      <panning>0</panning>
      <fade-in type="InQuad">0</fade-in>
      <fade-out type="OutQuad">0</fade-out>
     </properties>
     <audio-clip>
      <filename>{clip}</filename>
     </audio-clip>
    </clip>
   </clips>
   <plugins>
    <plugin type="CLAP">
     <filename>{module}</filename>
     <index>{plugin_index}</index>
     <label>{label}</label>
     <preset></preset>
     <direct-access-param>-1</direct-access-param>
     <activated>1</activated>
     <configs>
      <config key="state">{state}</config>
     </configs>
     <controllers/>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
"""


def saved_plugin(path):
    """The plug-in's state bytes and parameter values from a session Qtractor saved."""
    text = open(path).read()
    plugin = re.search(r'<plugin type="CLAP">.*?</plugin>', text, re.S)
    if not plugin:
        fail("the saved session has no CLAP plug-in")
    plugin = plugin.group(0)
    config = re.search(r'<config key="state">\s*([A-Za-z0-9+/=\s]+?)\s*</config>', plugin)
    if not config:
        fail("Qtractor saved no state for the plug-in")
    packed = base64.b64decode("".join(config.group(1).split()))
    # Qt's compressed form: the length (4 bytes, big-endian), then zlib.
    state = zlib.decompress(packed[4:])
    if struct.unpack(">I", packed[:4])[0] != len(state):
        fail("the saved state's length field does not match its bytes")
    params = {}
    for m in re.finditer(r'<param ([^>]*)>([^<]*)</param>', plugin):
        name = re.search(r'name="([^"]+)"', m.group(1))
        if name:
            params[name.group(1)] = float(m.group(2))
    return state, params, text


class Qtractor:
    """One Qtractor on its own JACK server, driven as an NSM client."""

    def __init__(self, env, session_dir, name):
        self.env = dict(env, JACK_DEFAULT_SERVER="zalt-%s-%d" % (name, os.getpid()))
        # Synchronous mode with a long time-out: a slow cycle on a busy
        # machine waits instead of dropping frames.
        self.server = start(["jackd", "-n", self.env["JACK_DEFAULT_SERVER"], "-S", "-t", "10000", "-d", "dummy", "-r",
                             str(RATE), "-p", "1024"], env=self.env,
                            stdout=open(os.path.join(work, name + "-jackd.log"), "w"), stderr=subprocess.STDOUT)
        if subprocess.run(["jack_wait", "-w", "-t", "20"], env=self.env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            fail("the JACK server did not start")
        self.manager = SessionManager()
        self.client = "n" + name
        # A home of its own for each run: a Qtractor that finds the settings
        # of one that was stopped offers to recover its session instead.
        home = os.path.join(work, name + "-home")
        os.makedirs(os.path.join(home, "runtime"), mode=0o700)
        qenv = dict(self.env, NSM_URL=self.manager.url, LD_PRELOAD=stand_in, HOME=home,
                    XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
        self.process = start(["qtractor"], env=qenv, stdout=open(os.path.join(work, name + ".log"), "w"),
                             stderr=subprocess.STDOUT)
        self.manager.wait_for("/nsm/server/announce", 30)
        self.manager.send("/reply", "/nsm/server/announce", "Welcome", "zalt-test", ":server-control:")
        # Qtractor opens <path>/<display name>.qtr.
        self.manager.call("/nsm/client/open", session_dir, name, self.client, timeout=60)
        self.manager.send("/nsm/client/show_optional_gui")
        self.manager.wait_for("/nsm/client/gui_is_shown", 30)
        time.sleep(1)

    def save(self, session_dir):
        # Qtractor saves only a changed session: the track's mute button
        # changes it (the session's mute state is not what the test checks).
        subprocess.run(["xdotool", "mousemove", "75", "206", "click", "1"], env=self.env, check=True)
        time.sleep(1)
        before = time.time()
        self.manager.call("/nsm/client/save", timeout=30)
        saved = [os.path.join(session_dir, f) for f in os.listdir(session_dir) if f.endswith(".qtr")]
        saved = [f for f in saved if os.path.getmtime(f) >= before - 1]
        if not saved:
            fail("Qtractor wrote no session file (did the click on the track's mute button miss?)")
        return max(saved, key=os.path.getmtime)

    def close(self):
        # NSM clients quit on SIGTERM; the server after its clients.
        for process in (self.process, self.server):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def run_session(env, name, clip, plugin_index, label):
    session_dir = os.path.join(work, name)
    os.makedirs(session_dir)
    with open(os.path.join(session_dir, name + ".qtr"), "w") as f:
        f.write(session_xml(name, clip, plugin_index, label))
    host = Qtractor(env, session_dir, name)
    saved = host.save(session_dir)
    host.close()
    return saved


def main():
    env = begin(TOOLS, work)

    display = start(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    env["DISPLAY"] = ":" + display.stdout.readline().decode().strip()

    # Each plug-in restores its state from a session and saves it back.
    for channels, index, label in ((2, 0, "Zalt"), (1, 1, "Zalt Mono")):
        clip = os.path.join(work, "clip-%d.wav" % channels)
        subprocess.run(["sox", "-n", "-r", str(RATE), "-c", str(channels), "-b", "32", "-e", "floating-point", clip,
                        "synth", "1", "sine", "330"], check=True)
        saved = run_session(env, "session%d" % index, clip, index, label)
        state, params, text = saved_plugin(saved)
        if "<index>%d</index>" % index not in text or "<filename>%s</filename>" % module not in text:
            fail("the saved session does not hold %s" % label)
        if state != STATE:
            fail("%s: Qtractor saved the state %s, expected %s" % (label, state.hex(), STATE.hex()))
        for name, value in SETTINGS.items():
            if params.get(name) != value:
                fail("%s: Qtractor read %s = %s back, expected %s" % (label, name, params.get(name), value))
        print("%s: Qtractor restored the state, saved the same %d bytes and read back %d parameter values" %
              (label, len(state), len(params)))
    print("OK")


if __name__ == "__main__":
    module, stand_in, work = (os.path.realpath(a) for a in sys.argv[1:4])
    run(main, "/dev/shm")
