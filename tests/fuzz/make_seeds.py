#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (run from anywhere; needs sox for the audio seeds)."""
import os, struct, subprocess, shutil

here = os.path.dirname(os.path.abspath(__file__))
def put(target, name, data):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)

# state: a mode byte, then the stream's bytes.
defaults = struct.pack("<8d", 0, 0, 0, 5, 0, -90, 0, 0)
put("state", "defaults", b"\x00" + defaults + struct.pack("<i", 0))
put("state", "bypassed-trickle", b"\x03" + struct.pack("<8d", 3, 7.5, -2, 9, -4, -70, 2, 1) + struct.pack("<i", 1))
put("state", "short", b"\x00" + defaults[:20])
put("state", "nan-inf", b"\x10" + struct.pack("<8d", float("nan"), float("inf"), -float("inf"), 1e308, -0.0, 5e-324, 7, 2))

# host calls: op bytes as decoded by host_calls_fuzz.cpp.
def setup(size, block, rate_byte):
    return bytes([0, 0, size]) + struct.pack("<i", block) + bytes([0, rate_byte])
def process(op, frames, channels, queues=b"\x00"):
    return bytes([op, 0, frames & 0xFF, frames >> 8, channels, channels, 100]) + queues
drive = bytes([1, 1]) + struct.pack("<i", 0) + bytes([150, 1])
bypass = bytes([1, 1]) + struct.pack("<i", 3) + bytes([199, 100])
preset = bytes([1, 1]) + struct.pack("<i", 0) + bytes([0, 130])
put("host_calls", "stereo32", setup(0, 512, 24) + bytes([3, 1]) + process(4, 512, 2, drive) + process(4, 600, 2))
put("host_calls", "mono64", setup(1, 256, 24) + bytes([3, 1]) + process(5, 256, 1, bypass) + process(5, 0, 1))
put("host_calls", "state-and-preset", setup(0, 64, 4) + bytes([3, 1, 7]) + process(4, 64, 2, preset) + bytes([6, 1, 150]))

# lv2: variant, set-up byte, two block-length options, then ops as decoded by lv2_fuzz.cpp.
def lv2_run(frames, signal=100):
    return bytes([3, frames & 0xFF, frames >> 8, signal])
lv2_head = lambda variant, setup: bytes([variant, setup]) + struct.pack("<ii", 256, 64)
put("lv2", "stereo-runs", lv2_head(0, 0) + lv2_run(1) + bytes([2, 1, 150]) + lv2_run(333) + lv2_run(4096))
put("lv2", "mono-options-bypass", lv2_head(1, 0x09) + bytes([4]) + lv2_run(300) + bytes([2, 8, 10]) + lv2_run(300))
put("lv2", "reconnect-wild", lv2_head(0, 0) + bytes([1, 5, 3, 7, 2, 0, 12, 0, 2, 2, 250]) + struct.pack("<d", 1e300) +
    bytes([0, 10, 0]) + lv2_run(64) + bytes([5, 4]) + lv2_run(17))

# png: the small artwork files.
for name in ("LED.png", "Needle1.png"):
    with open(os.path.join(here, "..", "..", "resources", "img", name), "rb") as f:
        put("png", name, f.read())

# render: tiny audio files in several containers.
if shutil.which("sox"):
    tmp = os.path.join(here, "corpus", "render")
    os.makedirs(tmp, exist_ok=True)
    for name, args in (("tiny.wav", ["-b", "16"]), ("tiny.aiff", ["-b", "16"]), ("tiny.flac", ["-b", "16"]),
                       ("tiny-float.wav", ["-e", "floating-point", "-b", "32"])):
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "2", *args, os.path.join(tmp, name),
                        "synth", "0.01", "sine", "440"], check=True)

# clap_calls: op bytes as decoded by clap_calls_fuzz.cpp.
activate = bytes([0, 24, 1]) + struct.pack("<I", 511)
def clap_event(time, pick, value_byte):
    return bytes([4]) + struct.pack("<I", time) + bytes([pick, value_byte])
def clap_process(op, frames, channels, events=b""):
    count = len(events) // 7
    return bytes([op, 0, frames & 0xFF, frames >> 8, channels, channels, 100, count]) + events
state68 = struct.pack("<8d", 3, 7.5, -2, 9, -4, -70, 2, 1) + struct.pack("<i", 1)
put("clap_calls", "stereo-events", activate + bytes([2]) +
    clap_process(5, 512, 2, clap_event(100, 1, 150) + clap_event(300, 120, 199)) +
    clap_process(6, 300, 1, clap_event(7, 6, 199)) + bytes([3, 4, 1]))
put("clap_calls", "flush-and-state", bytes([7, 2]) + clap_event(0, 0, 20) + clap_event(0, 130, 199) +
    bytes([9, 1, 1, 40]) + bytes([10, 0x2B]) + bytes([9, 3, 0]) + state68)
