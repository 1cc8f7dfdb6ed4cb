#!/bin/bash
# A preset written by zalt-render, and a factory preset, load in Ardour 7
# with the settings they were written with: Ardour finds them in its VST 3
# preset folder (~/.vst3/presets/Mardlow/Zalt), loads each into a fresh Zalt
# and reports every parameter, which must equal the preset's settings.
# usage: ardour_preset.sh BUNDLE ZALT_RENDER WORKDIR   (exit 77 = skipped)
set -euo pipefail
bundle=$(realpath "$1") render=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v ardour7-lua >/dev/null || { echo "SKIP: Ardour 7 is not installed (ardour7-lua)"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
work=$(realpath "$work")
export HOME=$work/home XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config VST3_PATH=$(dirname "$bundle")
presets=$HOME/.vst3/presets/Mardlow/Zalt
mkdir -p "$presets"

# Every parameter away from its default, the enumerated one included.
travel=("Input Trim=-7.5" "Drive=8" "Output Compensation=-3" "Asymmetry=4" "Freq Response=-2"
  "Crosstalk Level=-60" "VU Mode=Output")
args=()
for s in "${travel[@]}"; do args+=(--set "$s"); done
"$render" "${args[@]}" --save-preset "$presets/Travel Check.vstpreset"
cp "$here/../../presets/Full Fuzz.vstpreset" "$presets/"
fuzz=$(sed -n 's/^Full Fuzz | //p' "$here/../../presets/factory-presets.txt" | sed 's/ | /\n/g')
[ -n "$fuzz" ] || { echo "FAIL: no Full Fuzz line in factory-presets.txt"; exit 1; }

so=$bundle/Contents/x86_64-linux/Zalt.so
# Ardour takes a scan cache written in the module's own second for stale.
if [ $(($(date +%s) - $(stat -c %Y "$so"))) -lt 2 ]; then sleep 2; fi
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$bundle" >"$work/scan.log" 2>&1 || true
grep -q "Found Plugin: Zalt" "$work/scan.log" || { cat "$work/scan.log"; echo "FAIL: the scanner did not find Zalt"; exit 1; }

timeout 240 ardour7-lua "$here/ardour_preset.lua" "$work/session" "Travel Check" "Full Fuzz" >"$work/ardour.log" 2>&1 ||
  { cat "$work/ardour.log"; echo "FAIL: Ardour could not load the presets"; exit 1; }
grep -E '^(LOADED|VALUE)' "$work/ardour.log"

# Expected: the defaults (zalt-render --list-params) with the preset's settings
# on top; VU Mode by its value text. Ardour lists the host bypass first (#0),
# also titled "Bypass": a preset saved with the host bypass off leaves it off.
python3 - "$work/ardour.log" <(printf '%s\n' "${travel[@]}") <(printf '%s\n' "$fuzz") \
  <("$render" --list-params) <<'PY'
import re, sys
log, travel, fuzz, listing = (open(p).read() for p in sys.argv[1:])
defaults, texts, ranges = {}, {}, {}
for line in listing.splitlines():
    m = re.match(r'(.+?): (\S+) to (\S+), default ([^,\s]+)', line)
    name = m.group(1).lower()
    ranges[name] = float(m.group(3)) - float(m.group(2))
    defaults[name] = float(m.group(4))
    texts[name] = {t.lower(): float(v) for t, v in re.findall(r'"([^"]+)" \((\S+)\)', line)}
def expected(settings):
    want = dict(defaults)
    for s in settings.splitlines():
        k, v = (x.strip().lower() for x in s.split('=', 1))
        want[k] = texts[k][v] if v in texts[k] else float(v)
    return want
wants = {"Travel Check": expected(travel), "Full Fuzz": expected(fuzz)}
seen, bad = 0, 0
for label, index, title, value in re.findall(r'^VALUE (.+?) #(\d+) (.+?) = (\S+)$', log, re.M):
    value, name = float(value), title.lower()
    want = 0.0 if index == "0" else wants[label][name]
    tolerance = 1e-6 * ranges[name] if index != "0" else 0.0
    ok = abs(value - want) <= tolerance
    seen += 1
    bad += not ok
    if not ok:
        print(f"FAIL: {label}: {title} is {value}, the preset holds {want}")
if seen != 2 * (len(defaults) + 1):
    print(f"FAIL: Ardour reported {seen} values, expected {2 * (len(defaults) + 1)}")
    bad += 1
print("Ardour loaded both presets with their settings" if not bad else f"{bad} mismatches")
sys.exit(1 if bad else 0)
PY
