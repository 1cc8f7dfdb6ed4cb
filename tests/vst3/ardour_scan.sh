#!/bin/bash
# Ardour 7's VST 3 scanner must load the bundle and report Zalt with its class information.
# usage: ardour_scan.sh BUNDLE WORKDIR   (exit 77 = skipped)
set -euo pipefail
bundle=$1 work=$2
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$scanner" ] || { echo "SKIP: Ardour 7 is not installed ($scanner)"; exit 77; }
rm -rf "$work"; mkdir -p "$work"
so="$bundle/Contents/x86_64-linux/Zalt.so"
# A cache written in the same second as the link counts as stale.
if [ $(( $(date +%s) - $(stat -c %Y "$so") )) -lt 2 ]; then sleep 2; fi
XDG_CACHE_HOME="$work" LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f -v "$bundle" > "$work/scan.log" 2>&1 || true
cat "$work/scan.log"
grep -q '^\[Info\]: Found Plugin: Zalt$' "$work/scan.log" || { echo "FAIL: scanner did not report Zalt"; exit 1; }
cache=$(ls "$work"/ardour7/vst/*.v3i)
want='uid="F2AEE70D00DE4F4E4D644C775A616C74" name="Zalt" vendor="Mardlow" category="Fx|Distortion" version="1.0.0" sdk-version="VST 3.5.1"'
grep -qF "$want" $cache || { echo "FAIL: class information in $cache differs from: $want"; exit 1; }
grep -qF 'n_inputs="2" n_outputs="2" n_aux_inputs="0" n_aux_outputs="0" n_midi_inputs="0" n_midi_outputs="0"' $cache \
  || { echo "FAIL: bus counts in $cache"; exit 1; }
echo OK
