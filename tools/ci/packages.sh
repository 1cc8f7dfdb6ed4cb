#!/usr/bin/env bash
# CI for the packages, as root on a Debian 12 machine (after the Linux and
# Windows builds): builds them with tools/package.sh, runs lintian, installs
# the .deb, checks its modules carry no test hooks (the CLAP module, misused,
# writes nothing to the host's log), has Ardour's scanner find Zalt in /usr/lib/vst3, renders a
# factory preset with the installed zalt-render, removes the package; then
# installs the Windows installer silently under Wine, checks the installed
# files against the zip, loads the installed module with the Windows test
# host, uninstalls silently and checks nothing is left.
#   bash tools/ci/packages.sh [OUTDIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
start=$SECONDS
step() { echo "=== $* ($((SECONDS - start)) s)"; }
bash tools/install-deps.sh --packaging

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zalt-packages.XXXXXX")
out=$(realpath -m "${1:-$tmp/out}")
installed=""
cleanup() {
  [ -n "$installed" ] && DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq zalt >/dev/null 2>&1 || true
  [ -d "$tmp/prefix" ] && WINEPREFIX=$tmp/prefix timeout 30 wineserver -k >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

step "packages"
bash tools/package.sh "$out"
version=$(sed -n 's/^project(Zalt VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$out/zalt_${version}_amd64.deb
setup=$out/zalt_${version}_windows_x64.exe
zip=$out/zalt_${version}_windows_x64.zip
[ "$(ls "$out" | wc -l)" = 3 ] || fail "OUTDIR holds more than the three packages: $(ls "$out")"

step "lintian"
lintian --fail-on error --info "$deb"

step "install the .deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
installed=1
module=/usr/lib/vst3/Zalt.vst3/Contents/x86_64-linux/Zalt.so
for f in "$module" /usr/lib/lv2/Zalt.lv2/manifest.ttl /usr/lib/lv2/Zalt.lv2/Zalt.so /usr/lib/lv2/Zalt.lv2/Zalt_ui.so \
  /usr/lib/clap/Zalt.clap; do
  [ -f "$f" ] || fail "$f not installed"
done
# Package builds carry no test hooks: misused, the installed CLAP module
# writes nothing to the host's log (the probe comes from the test build), and
# no module holds the texts the hooks report.
cmake --build build --target clap_log_probe >/dev/null
build/tests/clap/clap_log_probe --expect-quiet /usr/lib/clap/Zalt.clap >"$tmp/probe.log" ||
  { cat "$tmp/probe.log"; fail "the packaged CLAP module writes to the host's log"; }
no_hook_texts() {
  local f
  for f in "$@"; do
    if grep -a -q -F -e "setup->sampleRate" -e "needs an activated plug-in" "$f"; then fail "$f holds test-hook texts"; fi
  done
}
no_hook_texts "$module" /usr/lib/clap/Zalt.clap
echo "the packaged modules carry no test hooks"
mkdir -p "$tmp/home"
# lilv finds both LV2 plug-ins in the system folder.
lv2=$(HOME=$tmp/home LV2_PATH=/usr/lib/lv2 lv2ls | grep '^urn:mardlow:zalt:' | sort | tr '\n' ' ')
[ "$lv2" = "urn:mardlow:zalt:mono urn:mardlow:zalt:stereo " ] || fail "lv2ls lists '$lv2' from /usr/lib/lv2"
[ "$(zalt-render --version)" = "zalt-render $version" ] || fail "zalt-render --version"
[ "$(zalt-snapshot --version)" = "zalt-snapshot $version" ] || fail "zalt-snapshot --version"
for page in zalt-render zalt-snapshot; do
  [ -f /usr/share/man/man1/$page.1.gz ] || fail "no man page for $page"
done
# Ardour's scanner, with a cache of its own, finds the effect where the package put it.
HOME=$tmp/home XDG_CACHE_HOME=$tmp/home/cache LD_LIBRARY_PATH=/usr/lib/ardour7 \
  /usr/lib/ardour7/ardour-vst3-scanner -f -v /usr/lib/vst3/Zalt.vst3 >"$tmp/scan.log" 2>&1 || true
grep -q "Found Plugin: Zalt" "$tmp/scan.log" || { cat "$tmp/scan.log"; fail "Ardour's scanner did not find Zalt in /usr/lib/vst3"; }
echo "Ardour's scanner: $(grep "Found Plugin" "$tmp/scan.log")"
sox -n -r 48000 -c 2 -b 24 "$tmp/in.wav" synth 0.5 sine 220 gain -6
zalt-render --quiet --preset "/usr/share/vst3/presets/Mardlow/Zalt/Bass Grit.vstpreset" "$tmp/in.wav" "$tmp/out.wav"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq zalt >/dev/null
installed=""
for f in /usr/lib/vst3/Zalt.vst3 /usr/lib/lv2/Zalt.lv2 /usr/lib/clap/Zalt.clap; do
  [ ! -e "$f" ] || fail "removing the package left $f"
done

step "Windows installer under Wine"
bash tools/windows/wine-prefix.sh "$tmp/prefix"
export WINEPREFIX=$tmp/prefix
drive=$WINEPREFIX/drive_c
common="$drive/Program Files/Common Files"
tools/windows/wine-run.sh "$setup" /S || fail "the installer failed"
wineserver -w
vst3="$common/VST3/Zalt.vst3/Contents/x86_64-win/Zalt.vst3"
[ -f "$vst3" ] || fail "no $vst3"
[ -f "$drive/Program Files/Zalt/uninstall.exe" ] || fail "no uninstaller"
timeout 60 wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zalt' /v QuietUninstallString \
  2>/dev/null | grep -q 'uninstall.exe" /S' || fail "uninstaller not registered"
# Every file of the zip is installed, byte for byte: the zip's VST3, CLAP and
# Presets folders map to Common Files\VST3, Common Files\CLAP and the preset folder.
mkdir -p "$tmp/zip"
unzip -q "$zip" -d "$tmp/zip"
presets="$drive/ProgramData/VST3 Presets/Mardlow/Zalt"
count=0
while IFS= read -r -d '' f; do
  rel=${f#"$tmp/zip/"}
  case $rel in
    VST3/* | CLAP/*) target="$common/$rel" ;;
    Presets/*) target="$presets/${rel#Presets/}" ;;
    *) fail "unexpected $rel in the zip" ;;
  esac
  cmp -s "$f" "$target" || fail "$rel is not installed as in the zip"
  count=$((count + 1))
done < <(find "$tmp/zip" -type f -print0)
echo "$count files installed as in the zip"
no_hook_texts "$tmp/zip/VST3/Zalt.vst3/Contents/x86_64-win/Zalt.vst3" "$tmp/zip/CLAP/Zalt.clap"
[ -f "$common/CLAP/Zalt.clap" ] || fail "no CLAP module installed"
# The Windows test host loads the installed module, renders and saves its state.
win_host=build-win/tests/windows/zalt-module-render.exe
if [ -f "$win_host" ]; then
  tools/windows/wine-run.sh "$win_host" 'C:\Program Files\Common Files\VST3\Zalt.vst3\Contents\x86_64-win\Zalt.vst3' \
    "Z:$tmp/win.bin" || fail "the Windows test host could not load the installed module"
  native=build-win/native/tests/windows/zalt-module-render
  if [ -x "$native" ]; then
    cmake --build build-win/native --target zalt_module zalt-module-render >/dev/null
    "$native" build-win/native/Zalt.vst3/Contents/x86_64-linux/Zalt.so "$tmp/linux.bin"
    "$native" --compare "$tmp/win.bin" "$tmp/linux.bin" 1e-9 || fail "installed module renders unlike the Linux one"
  fi
  echo "the Windows test host loaded the installed module"
else
  fail "no $win_host (build-win made without its tests?)"
fi
tools/windows/wine-run.sh "$drive/Program Files/Zalt/uninstall.exe" /S || fail "the uninstaller failed"
wineserver -w
left=$(find "$common" "$drive/Program Files/Zalt" "$drive/ProgramData/VST3 Presets" -iname '*zalt*' 2>/dev/null || true)
[ -z "$left" ] || fail "left after uninstalling: $left"
if timeout 60 wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zalt' >/dev/null 2>&1; then
  fail "the uninstall entry is still registered"
fi
step "done"
