#!/bin/bash
# Debian's ecasound runs the stereo plug-in (its LV2 support, through lilv)
# over a 32-bit float WAV with every parameter away from its default; the
# result must be zalt-render's output of the same settings within float
# precision. ecasound sets every control input it is not given to 0 rather
# than to the port's default, so each one is given, in port order: the eight
# first parameters, the host's enable switch, then Mix, Auto Gain, Quality.
# ecasound numbers output control ports among its parameters too, so the
# needle's place takes a value it then overwrites.
# usage: ecasound_matches_render.sh LV2_DIR ZALT_RENDER WORKDIR   (exit 77 = skipped)
set -euo pipefail
lv2dir=$(realpath "$1") render=$2 work=$3
here=$(dirname "$0")
command -v ecasound > /dev/null || { echo "SKIP: ecasound is not installed"; exit 77; }
command -v sox > /dev/null || { echo "SKIP: sox is not installed"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 2 pluck A2 sine 330 gain -2

#         name                  value  port value
settings=("Input Trim=4"        4
          "Drive=6.5"           6.5
          "Output Compensation=-3" -3
          "Asymmetry=7"         7
          "Freq Response=-4"    -4
          "Crosstalk Level=-75" -75
          "VU Mode=Output"      2
          "Bypass=off"          0
          ""                    1  # enabled
          ""                    0  # needle (an output)
          "Mix=62.5"            62.5
          "Auto Gain=On"        1
          "Quality=High"        1)
ports="" sets=()
for ((i = 0; i < ${#settings[@]}; i += 2)); do
  ports+=",${settings[i + 1]}"
  [ -n "${settings[i]}" ] && sets+=(--set "${settings[i]}")
done

# ecasound's own engine, not JACK; a 256-frame buffer, which zalt-render's
# 512-frame blocks must not tell apart.
LV2_PATH=$lv2dir ecasound -q -z:nodb -b:256 -f:f32_le,2,48000 -i "$work/in.wav" -o "$work/ecasound.wav" \
  "-elv2:urn:mardlow:zalt:stereo$ports" > "$work/ecasound.log" 2>&1 ||
  { cat "$work/ecasound.log"; echo "FAIL: ecasound did not run the plug-in"; exit 1; }
grep -qi "error\|no such\|unknown" "$work/ecasound.log" && { cat "$work/ecasound.log"; echo "FAIL: ecasound complained"; exit 1; }
"$render" --quiet "${sets[@]}" "$work/in.wav" "$work/render.wav"
python3 "$here/../support/compare_audio.py" "$work/ecasound.wav" "$work/render.wav" 1e-6
