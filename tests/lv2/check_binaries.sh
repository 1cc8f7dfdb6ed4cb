#!/bin/sh
# Each binary of the bundle exports only its entry point, and the DSP binary
# needs no X11 library (hosts load it without any user interface).
# usage: check_binaries.sh DSP_SO [UI_SO]
set -eu
exports() { nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//'; }
dsp=$1 ui=${2:-}
got=$(exports "$dsp")
echo "DSP exports: $got"
[ "$got" = "lv2_descriptor" ] || { echo "FAIL: the DSP binary exports more than lv2_descriptor"; exit 1; }
needed=$(readelf -d "$dsp" | awk '/NEEDED/ {print $NF}' | tr -d '[]' | tr '\n' ' ')
echo "DSP needs: $needed"
case "$needed" in *libX*|*libxcb*) echo "FAIL: the DSP binary needs an X library"; exit 1 ;; esac
if [ -n "$ui" ]; then
  got=$(exports "$ui")
  echo "UI exports: $got"
  [ "$got" = "lv2ui_descriptor" ] || { echo "FAIL: the UI binary exports more than lv2ui_descriptor"; exit 1; }
fi
echo OK
