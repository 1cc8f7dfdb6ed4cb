#!/usr/bin/env bash
# Runs the Windows cross build's tests under Wine: an Xvfb display, a fresh
# Wine prefix in a temporary folder, ctest (whose emulator is wine-run.sh),
# then the Wine server, the display and the prefix are taken down again.
#   tools/windows/run-tests.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
build=$(realpath "${1:?usage: run-tests.sh BUILD_DIR [ctest args]}")
shift
here=$(cd "$(dirname "$0")" && pwd)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zalt-wine.XXXXXX")
xvfb_pid=""
cleanup() {
  WINEPREFIX=$tmp/prefix timeout 30 wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display number nobody uses.
display=""
for n in $(seq 91 130); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display

start=$(date +%s)
"$here/wine-prefix.sh" "$tmp/prefix"
echo "Wine prefix ready in $(($(date +%s) - start)) s"
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

cd "$build"
ctest --output-on-failure "$@"
