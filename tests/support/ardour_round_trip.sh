#!/bin/bash
# Headless Ardour 7 round trip of one Zalt plug-in: Zalt on a stereo track
# with parameters set, render, save, reload, render again; the renders must
# agree within 1e-5, and the first must match zalt-render's output of the same
# input in level.
#   VST 3: the reload gets its values from the plug-in's own state only
#          (Ardour's copies of the parameter values are removed first).
#   LV2:   the port values are the state; the session must name the stereo
#          plug-in's URI.
# usage: ardour_round_trip.sh vst3|lv2 BUNDLE|LV2_DIR WORKDIR [ZALT_RENDER]
#        (exit 77 = skipped)
set -euo pipefail
format=$1 target=$(realpath "$2") work=$3 render=${4:-}
session=$(dirname "$0")/ardour/ardour_session.py
command -v ardour7-lua > /dev/null || { echo "SKIP: Ardour 7 is not installed (ardour7-lua)"; exit 77; }
command -v sox > /dev/null || { echo "SKIP: sox is not installed"; exit 77; }

# Input Trim stays at -20 dB: above it the slow drift and the noise floor,
# which depend on how long the plug-in has run, part the two renders by more
# than 1e-5 (3e-5 at 0 dB, 7e-5 at +3 dB) however exactly the state returns.
settings=("Input Trim=-20" "Drive=6.5" "Asymmetry=7" "Freq Response=2" "Crosstalk Level=-80" "VU Mode=2")
case $format in
  vst3) run=(python3 "$session" round-trip --state-only --tolerance=1e-5 "$work" vst3 "$target" Zalt "${settings[@]}") ;;
  # An empty HOME keeps Ardour from scanning the machine's other plug-ins; the
  # bundles of LV2's own vocabularies under /usr/lib/lv2 are needed beside ours.
  lv2)
    mkdir -p "$work.home"
    run=(env HOME="$work.home" LV2_PATH="$target:/usr/lib/lv2" python3 "$session" round-trip --tolerance=1e-5
      "$work" lv2 - Zalt "${settings[@]}")
    ;;
  *) echo "usage: ardour_round_trip.sh vst3|lv2 ..."; exit 2 ;;
esac

# Ardour's headless session tool now and then dies of its own heap corruption
# while closing a session (seen with its built-in plug-ins as well): a run
# killed by a signal is tried again, any other failure counts at once.
for attempt in 1 2 3; do
  status=0
  "${run[@]}" || status=$?
  [ $status -eq 0 ] && break
  [ $status -eq 77 ] && exit 77
  [ $status -gt 128 ] && [ $attempt -lt 3 ] || { echo "FAIL: round trip (status $status)"; exit 1; }
  echo "Ardour died of signal $((status - 128)) (attempt $attempt): trying again"
done
if [ "$format" = lv2 ]; then
  grep -q 'urn:mardlow:zalt:stereo' "$work/session/zalt.ardour" || { echo "FAIL: the session holds no Zalt LV2 plug-in"; exit 1; }
fi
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
