#!/bin/bash
# Headless Ardour 7 round trip: Zalt on a stereo track with parameters set,
# render, save, reload with only the plug-in's own state, render again; the
# renders must agree within 1e-5. When zalt-render is given, the first render
# is also compared with it on the same input.
# usage: ardour_round_trip.sh ARDOUR_SCRIPTS_DIR BUNDLE WORKDIR [ZALT_RENDER]   (exit 77 = skipped)
set -euo pipefail
scripts=$1 bundle=$2 work=$3 render=${4:-}
[ -x "$scripts/run.sh" ] || { echo "SKIP: no Ardour scripts at $scripts"; exit 77; }
command -v ardour7-lua > /dev/null || { echo "SKIP: Ardour 7 is not installed (ardour7-lua)"; exit 77; }
command -v sox > /dev/null || { echo "SKIP: sox is not installed"; exit 77; }

# Parameters by index in Ardour's list (it leaves out the preset parameter):
# 0 host bypass, 1 Input Trim, 2 Drive, 3 Output Compensation, 4 Asymmetry,
# 5 Freq Response, 6 Crosstalk Level, 7 VU Mode, 8 Bypass.
# Input Trim stays at -20 dB: above it the slow drift and the noise floor,
# which depend on how long the plug-in has run, part the two renders by more
# than 1e-5 (3e-5 at 0 dB, 7e-5 at +3 dB) however exactly the state returns.
# Ardour's headless session tool now and then dies of its own heap corruption
# while closing a session (seen with its built-in plug-ins as well): a run
# killed by a signal is tried again, any other failure counts at once.
for attempt in 1 2 3; do
  status=0
  STATE_ONLY=1 TOLERANCE=1e-5 bash "$scripts/run.sh" "$bundle" Zalt "$work" \
    1=-20 2=6.5 4=7 5=2 6=-80 7=2 || status=$?
  [ $status -eq 0 ] && break
  [ $status -gt 128 ] && [ $attempt -lt 3 ] || { echo "FAIL: round trip (status $status)"; exit 1; }
  echo "Ardour died of signal $((status - 128)) (attempt $attempt): trying again"
done
echo "state round trip: OK"

[ -n "$render" ] || { echo "zalt-render not built: no comparison with it"; exit 0; }
"$render" --quiet --set "Input Trim=-20" --set Drive=6.5 --set Asymmetry=7 --set "Freq Response=2" \
  --set "Crosstalk Level=-80" --set "VU Mode=Output" "$work/in.wav" "$work/offline.wav"
# Ardour mutes and fades in the first ~4300 samples of an export and runs the
# plug-in for an unknown time before it (noise floor and slow drift differ):
# compare from 0.5 s on, and in level, not sample for sample.
python3 - "$work/render1.wav" "$work/offline.wav" <<'PY'
import array, math, subprocess, sys
def samples(path):
    raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-"], check=True, capture_output=True).stdout
    return array.array("f", raw)
a, b = samples(sys.argv[1]), samples(sys.argv[2])
start = 2 * 24000
n = min(len(a), len(b))
diff = [a[i] - b[i] for i in range(start, n)]
sig = [b[i] for i in range(start, n)]
rms = lambda v: math.sqrt(sum(x * x for x in v) / max(len(v), 1))
peak = max(abs(x) for x in diff)
ratio_db = 20 * math.log10(max(rms(diff), 1e-30) / rms(sig))
print(f"Ardour vs zalt-render from 0.5 s: peak difference {peak:.3g}, difference {ratio_db:.1f} dB below the signal")
sys.exit(0 if ratio_db < -60 and peak < 1e-4 else 1)
PY
