#!/bin/bash
# Debian's lv2apply runs the stereo plug-in over a 32-bit float WAV at Input
# Trim -20; the result must be zalt-render's file: the same format and the
# same samples bit for bit. (The headers alone may differ: libsndfile stamps
# the PEAK chunk of a float file with the second it was written in.)
# usage: lv2apply_matches_render.sh LV2_DIR ZALT_RENDER WORKDIR   (exit 77 = skipped)
set -euo pipefail
lv2dir=$(realpath "$1") render=$2 work=$3
command -v lv2apply > /dev/null || { echo "SKIP: lv2apply is not installed (lilv-utils)"; exit 77; }
command -v sox > /dev/null || { echo "SKIP: sox is not installed"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 2 pluck A2 sine 330 gain -2
LV2_PATH=$lv2dir lv2apply -i "$work/in.wav" -o "$work/lv2.wav" -c input_trim -20 urn:mardlow:zalt:stereo
"$render" --quiet --set "Input Trim=-20" "$work/in.wav" "$work/render.wav"
for f in lv2 render; do
  soxi "$work/$f.wav" 2>/dev/null | grep -E '^(Channels|Sample Rate|Precision|Duration|Sample Encoding)' > "$work/$f.format"
  sox -V1 "$work/$f.wav" -t f32 "$work/$f.f32"
done
cmp "$work/lv2.format" "$work/render.format" || { echo "FAIL: the files' formats differ"; exit 1; }
grep -q "32-bit Floating Point" "$work/lv2.format" || { echo "FAIL: lv2apply did not write 32-bit float"; exit 1; }
cmp "$work/lv2.f32" "$work/render.f32" || { echo "FAIL: lv2apply and zalt-render differ"; exit 1; }
echo "OK: $(stat -c %s "$work/lv2.f32") bytes of samples identical"
