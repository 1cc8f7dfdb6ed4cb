#!/usr/bin/env bash
# Makes a fresh 64-bit Wine prefix for one test run (about 15 s):
#   tools/windows/wine-prefix.sh DIR
# Afterwards: WINEPREFIX=DIR wineserver -k, then remove DIR.
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh DIR}
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
log=$prefix/../$(basename "$prefix").setup.log
timeout 180 wineboot --init >"$log" 2>&1
timeout 120 wineserver -w >>"$log" 2>&1
# A crashing GUI test must not wait for someone to close Wine's crash dialog.
timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$log" 2>&1
timeout 60 wineserver -w >>"$log" 2>&1
