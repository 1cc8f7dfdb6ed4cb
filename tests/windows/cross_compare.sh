#!/bin/sh
# Renders the same 64-bit input at Input Trim -20 dB through the Windows
# module (under Wine) and the Linux module, then compares saved state bytes
# (must be equal) and samples (within 1e-9).
set -eu
wine_run=$1 win_render=$2 win_module=$3 linux_render=$4 linux_module=$5 work=$6
rm -rf "$work"
mkdir -p "$work"
$wine_run "$win_render" "$win_module" "Z:$work/windows.bin"
"$linux_render" "$linux_module" "$work/linux.bin"
"$linux_render" --compare "$work/windows.bin" "$work/linux.bin" 1e-9
