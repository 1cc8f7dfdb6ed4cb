#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything, installs the bundles
# into ~/.vst3 and ~/.lv2 and Zalt.clap into ~/.clap, and renders a demo file
# through the effect.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZALT_WERROR="${ZALT_WERROR:-OFF}"
cmake --build build -j"$(nproc)"
if [ -d build/Zalt.vst3 ]; then
  mkdir -p "$HOME/.vst3"
  rm -rf "$HOME/.vst3/Zalt.vst3"
  cp -r build/Zalt.vst3 "$HOME/.vst3/"
  echo "installed $HOME/.vst3/Zalt.vst3"
fi
if [ -d build/lv2-bundles/Zalt.lv2 ]; then
  mkdir -p "$HOME/.lv2"
  rm -rf "$HOME/.lv2/Zalt.lv2"
  cp -r build/lv2-bundles/Zalt.lv2 "$HOME/.lv2/"
  echo "installed $HOME/.lv2/Zalt.lv2"
fi
if [ -f build/Zalt.clap ]; then
  mkdir -p "$HOME/.clap"
  cp build/Zalt.clap "$HOME/.clap/Zalt.clap"
  echo "installed $HOME/.clap/Zalt.clap"
fi
mkdir -p out
# A plucked-string-like demo: a decaying A minor chord, stereo, 48 kHz.
sox -n -r 48000 -c 2 -b 24 out/demo-in.wav synth 4 pluck A2 pluck C4 pluck E4 pluck A4 fade 0 4 1 norm -6
build/tools/zalt-render/zalt-render --set Drive=6.5 --set "Input Trim=3" --set "Freq Response=2" \
  --meter out/demo-meter.txt out/demo-in.wav out/demo-out.wav
echo "rendered out/demo-out.wav (needle positions in out/demo-meter.txt)"
