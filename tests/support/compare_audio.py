#!/usr/bin/env python3
"""Two renders of the same input agree sample for sample within a tolerance.

Each file is read through sox as 32-bit float; both must have the same channel
count and frame count (after FROM frames are left out of each). Prints the
peak difference and how far below the reference's level it lies.

usage: compare_audio.py HOST_FILE REFERENCE_FILE TOLERANCE [FROM]
"""
import array
import math
import subprocess
import sys


def samples(path):
    channels = int(subprocess.run(["soxi", "-c", path], check=True, capture_output=True, text=True).stdout)
    raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-"], check=True, capture_output=True).stdout
    return channels, array.array("f", raw)


def main():
    host_path, reference_path, tolerance = sys.argv[1], sys.argv[2], float(sys.argv[3])
    skip = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    (hc, host), (rc, reference) = samples(host_path), samples(reference_path)
    if hc != rc:
        print(f"FAIL: {hc} channels against {rc}")
        return 1
    if len(host) != len(reference):
        print(f"FAIL: {len(host) // hc} frames against {len(reference) // rc}")
        return 1
    host, reference = host[skip * hc:], reference[skip * rc:]
    level = math.sqrt(sum(x * x for x in reference) / max(len(reference), 1))
    if level < 1e-3:
        print("FAIL: the reference is (nearly) silent; the comparison would prove nothing")
        return 1
    peak, at = 0.0, 0
    for i, (a, b) in enumerate(zip(host, reference)):
        if not (abs(a - b) <= peak):  # NaN counts as a difference
            peak, at = abs(a - b) if a == a else math.inf, i
    below = 20 * math.log10(level / peak) if peak > 0 else math.inf
    print(f"{len(host) // hc} frames x {hc}: peak difference {peak:.3g} at frame {at // hc + skip}, "
          f"{below:.1f} dB below the reference's RMS")
    return 0 if peak <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
