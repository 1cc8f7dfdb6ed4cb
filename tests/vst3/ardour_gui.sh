#!/bin/bash
# Ardour 7's GUI under Xvfb shows Zalt's editor inside its plug-in window with
# zalt-snapshot's pixels. A session is made headless (ardour_session.py
# round-trip), opened in Ardour's window with the plug-in's window open
# (ardour_session.py window), and the window's screenshot is searched for
# the snapshot of the same settings; window decorations and Ardour's own
# controls around the editor are allowed for, the needle band is left out
# (the meter has run on Ardour's input).
# usage: ardour_gui.sh BUNDLE WORKDIR ZALT_SNAPSHOT   (exit 77 = skipped)
set -euo pipefail
bundle=$1 work=$2 snapshot=$3
session=$(dirname "$0")/../support/ardour/ardour_session.py
for tool in ardour ardour7-lua Xvfb xdotool xwininfo import convert sox python3; do
  command -v $tool > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$snapshot" ] || { echo "SKIP: zalt-snapshot not built"; exit 77; }
mkdir -p "$work"
work=$(realpath "$work")

# Ardour's headless tool now and then dies of its own heap corruption while
# closing a session: a run killed by a signal is tried again.
for attempt in 1 2 3; do
  status=0
  python3 "$session" round-trip --tolerance=1 "$work/session" vst3 "$bundle" Zalt "Input Trim=-20" Drive=6.5 \
    Asymmetry=7 "Freq Response=2" "Crosstalk Level=-80" "VU Mode=2" > "$work/run.log" 2>&1 || status=$?
  [ $status -eq 0 ] && break
  [ $status -eq 77 ] && { cat "$work/run.log"; exit 77; }
  [ $status -gt 128 ] && [ $attempt -lt 3 ] || { tail -20 "$work/run.log"; echo "FAIL: session (status $status)"; exit 1; }
done

python3 "$session" window "$work/session" Zalt "$work/shot" > "$work/gui.log" 2>&1 \
  || { cat "$work/gui.log"; echo "FAIL: Ardour showed no plug-in window"; exit 1; }
cat "$work/gui.log"

"$snapshot" --set "Input Trim=-20" --set Drive=6.5 --set Asymmetry=7 --set "Freq Response=2" \
  --set "Crosstalk Level=-80" --set "VU Mode=Output" "$work/expected.png"
size() { identify -format '%w %h\n' "$1"; }
read -r pw ph < <(size "$work/shot/plugin.png")
read -r ew eh < <(size "$work/expected.png")
convert "$work/shot/plugin.png" -alpha off rgb:"$work/plugin.rgb"
convert "$work/expected.png" -alpha off rgb:"$work/expected.rgb"
python3 - "$work/plugin.rgb" "$pw" "$ph" "$work/expected.rgb" "$ew" "$eh" <<'PY'
import sys
shot, pw, ph = open(sys.argv[1], "rb").read(), int(sys.argv[2]), int(sys.argv[3])
want, ew, eh = open(sys.argv[4], "rb").read(), int(sys.argv[5]), int(sys.argv[6])
band = range(42, 79)  # the needle's rows
def row(buf, w, x, y, n): return buf[(y * w + x) * 3:(y * w + x + n) * 3]
# Candidates: where the editor's first row appears in the screenshot.
first = row(want, ew, 0, 0, ew)
found = None
for y in range(0, ph - eh + 1):
    line = row(shot, pw, 0, y, pw)
    at = line.find(first)
    while at >= 0 and found is None:
        if at % 3 == 0:
            x = at // 3
            if all(row(shot, pw, x, y + r, ew) == row(want, ew, 0, r, ew) for r in range(eh) if r not in band):
                found = (x, y)
        at = line.find(first, at + 1)
    if found: break
if not found:
    print(f"FAIL: zalt-snapshot's picture ({ew}x{eh}) is not in Ardour's plug-in window ({pw}x{ph})")
    sys.exit(1)
same = sum(row(shot, pw, found[0], found[1] + r, ew) == row(want, ew, 0, r, ew) for r in band)
print(f"editor found at {found} in Ardour's plug-in window {pw}x{ph}: every row outside the needle band "
      f"matches zalt-snapshot; {same} of {len(band)} needle-band rows match too")
PY
