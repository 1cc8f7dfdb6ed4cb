#!/bin/bash
# The module's editor under Wine on an X display (Xvfb in CI): the Windows GUI
# host opens it and checks its pixels against zalt-snapshot's picture of the
# defaults; this script then drives the real pointer with xdotool (a drag on
# DRIVE that leaves the window, wheel turns over TRIM) and the host checks
# what reached its component handler and the window class count.
set -u
wine_run=$1 host=$2 module=$3 snapshot=$4 work=$5
: "${DISPLAY:?needs an X display (tools/windows/run-tests.sh starts Xvfb)}"
rm -rf "$work"
mkdir -p "$work"
"$snapshot" "$work/reference.png" || { echo "FAIL: zalt-snapshot"; exit 1; }

$wine_run "$host" "$module" "Z:$work/reference.png" "Z:$work" >"$work/host.log" 2>&1 &
host_pid=$!
for _ in $(seq 600); do
  [ -f "$work/ready" ] || ! kill -0 $host_pid 2>/dev/null && break
  sleep 0.1
done
# Whatever happens below, let the host go on to its checks.
trap 'touch "$work/done"' EXIT
if [ -f "$work/ready" ]; then
  read -r ox oy < <(tr -d '\r' <"$work/ready")
  step() { xdotool "$@"; sleep 0.15; }
  # DRIVE knob centre (84, 168): press, drag up past the window's top edge, release outside.
  step mousemove $((ox + 84)) $((oy + 168))
  step mousedown 1
  for dy in 10 40 80 140 200; do step mousemove $((ox + 84)) $((oy + 168 - dy)); done
  step mouseup 1
  # Three notches up over the TRIM knob (33, 67).
  step mousemove $((ox + 33)) $((oy + 67))
  for _ in 1 2 3; do step click 4; done
  touch "$work/done"
else
  echo "host never became ready"
fi
wait $host_pid
status=$?
cat "$work/host.log"
exit $status
