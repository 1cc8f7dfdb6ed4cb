#!/usr/bin/env bash
# shellcheck disable=SC2317  # the checkers' functions are called through check()
# Runs the outside checkers plug-in users and host makers trust on a built
# tree: lv2lint (both LV2 plug-ins and their UI), the VST 3 validator (normal
# and extensive, Linux and under Wine), pluginval at strictness 10, clap-info
# (Linux and under Wine), the VST 3 editor host at Xft.dpi 192 and resized
# through its window, and the two LV2 torture tools (plugin-torture trapping
# on denormal arithmetic, with and without denormal inputs, and lv2bm's
# output scan). They live
# outside the repository, in ../shared/checkers (ZALT_CHECKERS to point
# elsewhere); without them the step is skipped.
#   bash tools/ci/checkers.sh [BUILD_DIR] [WIN_BUILD_DIR]
# Every checker runs even after one failed, so one run lists all findings;
# full logs go to BUILD_DIR/checkers. ZALT_CHECKERS_ADVISORY=1 reports the
# failures but exits 0.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath -m "${1:-build}")
win=$(realpath -m "${2:-build-win}")
checkers=$(realpath -m "${ZALT_CHECKERS:-../shared/checkers}")
if [ ! -x "$checkers/lv2lint" ]; then
  echo "checkers: $checkers is absent, skipped"
  exit 0
fi
# Their runtime libraries, and the X tools the editor checks measure, resize
# and photograph the window with.
# shellcheck disable=SC2046
bash tools/ensure-packages.sh $(cat "$checkers/packages.txt") x11-utils x11-xserver-utils imagemagick python3 xdotool
for f in Zalt.vst3 lv2-bundles/Zalt.lv2 Zalt.clap; do
  [ -e "$build/$f" ] || { echo "checkers: $build/$f is missing; build the plug-ins first" >&2; exit 1; }
done
logs=$build/checkers
rm -rf "$logs"
mkdir -p "$logs"
# One Wine prefix of our own for both Windows checkers, kept between runs:
# booting a prefix is the slow part, and the default one in /tmp may be in
# use by another run on the machine.
export WINEPREFIX=$build/checkers-wine WINEDEBUG=-all

failed=()
summary=()
xvfb_pid=""
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  return 0
}
trap cleanup EXIT

# check NAME COMMAND...: runs one checker, times it, records the outcome.
check() {
  local name=$1 t0=$SECONDS rc=0
  shift
  echo "--- $name"
  "$@" || rc=$?
  local took=$((SECONDS - t0))
  if [ "$rc" = 0 ]; then
    summary+=("ok     ${took}s  $name")
  else
    summary+=("FAILED ${took}s  $name")
    failed+=("$name")
  fi
}

# A private Xvfb, told to pick a free display itself (-displayfd), so
# concurrent runs on one machine cannot race for a display number.
start_xvfb() {
  local fd_file=$logs/xvfb-$1.display
  # -noreset: otherwise the server resets, dropping the resources xrdb set,
  # as soon as xrdb (the only client so far) disconnects.
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" 2>"$logs/xvfb-$1.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$fd_file" ] && break
    sleep 0.1
  done
  [ -s "$fd_file" ] || { echo "Xvfb did not start" >&2; return 1; }
  DISPLAY=:$(head -n1 "$fd_file")
  export DISPLAY
}
stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  unset DISPLAY
}

# with_xvfb NAME COMMAND...: COMMAND on a private Xvfb of its own.
with_xvfb() {
  local name=$1 rc=0
  shift
  start_xvfb "$name" || return 1
  "$@" || rc=$?
  stop_xvfb
  return "$rc"
}

# lv2lint exits non-zero on any FAIL; WARN lines are advice worth reading.
# The UI is instantiated and asked for its widget, hence the display.
lv2lint_one() {
  local uri=$1 log=$logs/lv2lint-${1##*:}.log rc=0
  LV2_PATH=$build/lv2-bundles with_xvfb lv2lint timeout 300 \
    "$checkers/lv2lint" -Mpack -I "$build/lv2-bundles/Zalt.lv2/" "$uri" >"$log" 2>&1 || rc=$?
  # Each finding with its explanation, under the plug-in or UI it concerns.
  awk '/^ *<[a-z]+:/ {print; next}
       /\[(FAIL|WARN)\]/ {on = 1; print; next}
       /\[[A-Z]+\]/ {on = 0}
       on && /seeAlso:/ {on = 0}
       on {print}' "$log"
  if grep -q '\[FAIL\]' "$log" || [ "$rc" != 0 ]; then
    echo "lv2lint $uri: exit $rc (log $log)"
    return 1
  fi
}

# The validator can count a test as passed and still print ERROR lines, so
# those fail as well as a failed test; each is shown with its test's name.
validator() {  # tag command [args]...
  local log=$logs/validator-$1.log rc=0
  shift
  timeout 900 "$@" 2>&1 | tr -d '\r' >"$log" || rc=$?
  awk '/^TestSuite : / {suite = substr($0, 13)}
       /^\[/ && !/^\[(Succeeded|Failed)\]/ {test = suite " / " substr($0, 2, length($0) - 2)}
       /ERROR/ {print "[" test "] " $0}
       /^\[Failed\]/ {print "[" test "] [Failed]"}
       /^Result:/ {print}' "$log" | awk '!seen[$0]++'
  if grep -qE 'ERROR|^\[Failed\]' "$log" || ! grep -q '^Result: .*, 0 tests failed' "$log" || [ "$rc" != 0 ]; then
    echo "validator: ERROR lines or failed tests, exit $rc (log $log)"
    return 1
  fi
}

# Strictness 10 adds the fuzzed parameters and the longer thread and state
# tests; the editor tests need the display.
pluginval_run() {
  local log=$logs/pluginval.log rc=0
  with_xvfb pluginval timeout 1800 "$checkers/pluginval" --strictness-level 10 --timeout-ms 120000 \
    --validate "$build/Zalt.vst3" >"$log" 2>&1 || rc=$?
  # The seed is random per run; a failure replays with --random-seed.
  grep -E 'Random seed|!!!|FAILED|ERROR|Finished validating|SUCCESS' "$log" || true
  [ "$rc" = 0 ] || { echo "pluginval: exit $rc (log $log)"; return 1; }
}

# What a host sees of both plug-ins: 12 parameters each (11 of the effect and
# the host bypass) and the extensions the plug-in answers (no posix-fd
# support on Windows, where the editor has no file descriptor to watch; the
# context menu under its released id and its draft one, which older hosts ask).
clap_info_run() {  # tag command [args]...
  local tag=$1 log=$logs/clap-info-$1.json extensions
  shift
  extensions=clap.audio-ports,clap.params,clap.state,clap.latency,clap.tail,clap.render,clap.gui,clap.timer-support
  extensions+=,clap.context-menu/1,clap.context-menu.draft/0
  [ "$tag" = linux ] && extensions+=,clap.posix-fd-support
  timeout 300 "$@" >"$log" 2>"$logs/clap-info-$tag.stderr" || { cat "$logs/clap-info-$tag.stderr"; echo "clap-info: failed"; return 1; }
  python3 - "$log" "$extensions" "$tag" <<'EOF'
import json, sys
path, wanted, tag = sys.argv[1], set(sys.argv[2].split(",")), sys.argv[3]
doc = json.load(open(path))
expected = {"com.mardlow.zalt": 2, "com.mardlow.zalt.mono": 1}  # id: channels
gui_api = "x11" if tag == "linux" else "win32"
bad = []
seen = {p["descriptor"]["id"]: p for p in doc.get("plugins", [])}
if set(seen) != set(expected):
    bad.append(f"plug-ins {sorted(seen)}, want {sorted(expected)}")
for pid, channels in expected.items():
    p = seen.get(pid)
    if p is None:
        continue
    ext = p.get("extensions", {})
    have = {k for k, v in ext.items() if v.get("implemented")}
    if have != wanted:
        bad.append(f"{pid}: extensions missing {sorted(wanted - have)}, unexpected {sorted(have - wanted)}")
    params = ext.get("clap.params", {}).get("param-info", [])
    if len(params) != 12:
        bad.append(f"{pid}: {len(params)} parameters, want 12")
    if sum("bypass" in q.get("flags", []) for q in params) != 1:
        bad.append(f"{pid}: not exactly one parameter flagged bypass")
    for side in ("input", "output"):
        ports = ext.get("clap.audio-ports", {}).get(f"{side}-ports", [])
        if [q.get("channel-count") for q in ports] != [channels]:
            bad.append(f"{pid}: {side} ports {[q.get('channel-count') for q in ports]}, want [{channels}]")
    if gui_api not in ext.get("clap.gui", {}).get("api_supported", []):
        bad.append(f"{pid}: gui API {gui_api} not supported")
    if not ext.get("clap.state", {}).get("bytes-written", 0) > 0:
        bad.append(f"{pid}: the saved state is empty")
for b in bad:
    print("FAIL:", b)
if not bad:
    print(f"{len(seen)} plug-ins, 12 parameters each, extensions {','.join(sorted(wanted))}")
sys.exit(1 if bad else 0)
EOF
}

# plugin-torture feeds silence, impulses and extreme inputs and controls;
# -d makes any arithmetic on a denormal trap (SIGFPE, exit 2), --evil adds
# denormal inputs, which a host may well pass. Any non-zero exit fails.
torture() {  # uri [--evil]
  local uri=$1 log=$logs/plugin-torture-${1##*:}${2:-}.log rc=0
  shift
  LV2_PATH=$build/lv2-bundles timeout 600 "$checkers/plugin-torture" --lv2 -d "$@" --plugin "$uri" >"$log" 2>&1 ||
    rc=$?
  # Its findings, after the input it was feeding.
  awk '/^LOG: / {last = $0; next} {if (last) print last; last = ""; print}' "$log" | head -n 20
  [ "$rc" = 0 ] || { echo "plugin-torture $uri $*: exit $rc (log $log)"; return 1; }
}

# lv2bm at the minimum, default and maximum controls of both plug-ins, its
# outputs scanned for NaN, infinite and subnormal samples, after a signal
# that falls silent between its clicks (impulses) and one that never rests
# (noise). Each run ends in a summary line that must count no finding.
lv2bm_check() {
  local log=$logs/lv2bm.log rc=0 input
  : >"$log"
  for input in impulse white; do
    LV2_PATH=$build/lv2-bundles timeout 600 "$checkers/lv2bm" --check -i "$input" \
      urn:mardlow:zalt:stereo urn:mardlow:zalt:mono >>"$log" 2>&1 || rc=$?
  done
  grep -vE '^ *(TestName|MinValues|DefValues|MaxValues) ' "$log" | head -n 40
  local summaries clean
  summaries=$(grep -c '^CHECK summary:' "$log" || true)
  clean=$(grep -c '^CHECK summary: .* 0 with NaN/Inf output, 0 with subnormal output' "$log" || true)
  if [ "$rc" != 0 ] || [ "$summaries" != 4 ] || [ "$clean" != 4 ]; then
    echo "lv2bm --check: $clean of 4 runs clean ($summaries summaries), exit $rc (log $log)"
    return 1
  fi
}

# The window tree's sizes: the host's top-level window (a direct child of
# the root: no window manager runs) and the editor's own window.
window_sizes() {
  xwininfo -root -tree | awk '
    /^     0x/ && !top {match($0, /[0-9]+x[0-9]+\+/); top = substr($0, RSTART, RLENGTH - 1)}
    /ZaltEditorWindow/ {match($0, /[0-9]+x[0-9]+\+/); own = substr($0, RSTART, RLENGTH - 1)}
    END {print (top ? top : "none") " " (own ? own : "none")}'
}

# A fresh host process opening its first editor on a desktop scaled 2x
# through Xft.dpi (the host never sets a content scale on Linux): both the
# host's window and the editor must come up 608x832. The host resizes its
# window when the editor asks, so the sizes count once they held for 1 s.
editor_host_dpi() {
  local log=$logs/editorhost.log sizes="" last="" stable=0 top own own_id spread=""
  start_xvfb editorhost || return 1
  echo "Xft.dpi: 192" | xrdb -merge
  xrdb -query | grep -q 'Xft.dpi:.*192' || { echo "xrdb did not take Xft.dpi"; stop_xvfb; return 1; }
  "$checkers/vst3-editorhost" "$build/Zalt.vst3" >"$log" 2>&1 &
  host_pid=$!
  for _ in $(seq 150); do
    sleep 0.2
    kill -0 "$host_pid" 2>/dev/null || break
    sizes=$(window_sizes)
    [ "$sizes" = "none none" ] && continue
    if [ "$sizes" = "$last" ]; then stable=$((stable + 1)); else stable=0; last=$sizes; fi
    [ "$stable" -ge 5 ] && break
  done
  xwininfo -root -tree >"$logs/editorhost-windows.txt" 2>&1 || true
  # A window of the right size with the picture drawn at 1x would leave its
  # lower right quarter empty: that quarter must show some detail.
  own_id=$(awk '/ZaltEditorWindow/ {print $1; exit}' "$logs/editorhost-windows.txt")
  if [ -n "$own_id" ]; then
    import -window "$own_id" "$logs/editorhost.png" 2>/dev/null &&
      spread=$(convert "$logs/editorhost.png" -gravity SouthEast -crop 50%x50%+0+0 +repage \
        -format '%[fx:standard_deviation]' info:) || spread=""
  fi
  if kill -0 "$host_pid" 2>/dev/null; then
    kill "$host_pid"
    wait "$host_pid" 2>/dev/null || true
  else
    echo "the editor host exited early:"
    tail -n 20 "$log"
  fi
  host_pid=""
  stop_xvfb
  read -r top own <<<"${last:-none none}"
  echo "at Xft.dpi 192: host window $top, editor window $own (want 608x832)"
  if [ "$top" != 608x832 ] || [ "$own" != 608x832 ]; then
    echo "FAIL: the first editor at Xft.dpi 192 is not 608x832 (windows in $logs/editorhost-windows.txt)"
    return 1
  fi
  echo "spread of the lower right quarter: ${spread:-not captured} (picture in $logs/editorhost.png)"
  if ! awk -v s="${spread:-0}" 'BEGIN {exit !(s > 0.05)}'; then
    echo "FAIL: the editor's lower right quarter is empty: the picture is not drawn at 2x"
    return 1
  fi
}

# The editor host's window dragged to 1.5x and 2x (no window manager runs:
# xdotool resizes it as one would): the host asks checkSizeConstraint and
# calls onSize, and the editor's window must take each size and show the
# picture zalt-snapshot draws at that scale, pixel for pixel.
editor_host_resize() {
  local log=$logs/editorhost-resize.log snapshot=$build/tools/zalt-snapshot/zalt-snapshot
  local top_id="" own_id="" own="" size scale crop differing rc=0
  [ -x "$snapshot" ] || { echo "zalt-snapshot is missing at $snapshot; build it first"; return 1; }
  start_xvfb editorhost-resize || return 1
  "$checkers/vst3-editorhost" "$build/Zalt.vst3" >"$log" 2>&1 &
  host_pid=$!
  for _ in $(seq 50); do
    sleep 0.2
    own_id=$(xwininfo -root -tree | awk '/ZaltEditorWindow/ {print $1; exit}')
    [ -n "$own_id" ] && break
  done
  top_id=$(xwininfo -root -tree | awk '/^     0x/ {print $1; exit}')
  if [ -z "$own_id" ] || [ -z "$top_id" ]; then
    echo "FAIL: the editor host showed no editor window"
    rc=1
  fi
  for size in 456x624:1.5 608x832:2; do
    [ "$rc" = 0 ] || break
    scale=${size#*:}
    size=${size%:*}
    xdotool windowsize "$top_id" "${size%x*}" "${size#*x}"
    for _ in $(seq 25); do
      sleep 0.2
      own=$(xwininfo -id "$own_id" | awk '/-geometry/ {sub(/[+-].*/, "", $2); print $2}')
      [ "$own" = "$size" ] && break
    done
    sleep 0.5  # a few repaint ticks
    import -window "$own_id" "$logs/editorhost-$size.png" 2>/dev/null || true
    "$snapshot" --scale "$scale" "$logs/snapshot-$size.png" >/dev/null
    # The host's frame sits a pixel in from its window and hides our last
    # column and row: those are left out of the comparison.
    crop=$((${size%x*} - 1))x$((${size#*x} - 1))+0+0
    convert "$logs/editorhost-$size.png" -alpha off -crop "$crop" "$logs/editorhost-$size.ppm" 2>/dev/null || true
    convert "$logs/snapshot-$size.png" -alpha off -crop "$crop" "$logs/snapshot-$size.ppm"
    differing=$(compare -metric AE "$logs/editorhost-$size.ppm" "$logs/snapshot-$size.ppm" null: 2>&1) || true
    echo "host window resized to $size: editor window $own, $differing pixels differ from zalt-snapshot --scale $scale"
    if [ "$own" != "$size" ] || [ "$differing" != 0 ]; then
      echo "FAIL: the editor at $size (pictures in $logs)"
      rc=1
    fi
  done
  if kill -0 "$host_pid" 2>/dev/null; then
    kill "$host_pid"
    wait "$host_pid" 2>/dev/null || true
  else
    echo "the editor host exited early:"
    tail -n 20 "$log"
    rc=1
  fi
  host_pid=""
  stop_xvfb
  return "$rc"
}

echo "checkers from $checkers on $build and $win"
check "lv2lint stereo" lv2lint_one urn:mardlow:zalt:stereo
check "lv2lint mono" lv2lint_one urn:mardlow:zalt:mono
check "vst3-validator" validator linux "$checkers/vst3-validator" "$build/Zalt.vst3"
check "vst3-validator -e" validator linux-e "$checkers/vst3-validator" -e "$build/Zalt.vst3"
check "pluginval strictness 10" pluginval_run
check "clap-info" clap_info_run linux "$checkers/clap-info" "$build/Zalt.clap"
check "editor host at Xft.dpi 192" editor_host_dpi
check "editor host resized to 1.5x and 2x" editor_host_resize
for uri in urn:mardlow:zalt:stereo urn:mardlow:zalt:mono; do
  check "plugin-torture -d ${uri##*:}" torture "$uri"
  check "plugin-torture -d --evil ${uri##*:}" torture "$uri" --evil
done
check "lv2bm --check" lv2bm_check
if [ -d "$win/Zalt.vst3" ]; then
  check "vst3-validator-win" validator win "$checkers/vst3-validator-win" "$win/Zalt.vst3"
  check "vst3-validator-win -e" validator win-e "$checkers/vst3-validator-win" -e "$win/Zalt.vst3"
else
  echo "--- no Windows bundle in $win: the validator under Wine is skipped"
fi
if [ -f "$win/Zalt.clap" ]; then
  check "clap-info-win" clap_info_run win "$checkers/clap-info-win" "$win/Zalt.clap"
else
  echo "--- no Windows module in $win: clap-info under Wine is skipped"
fi

echo "--- summary"
printf '%s\n' "${summary[@]}"
((${#failed[@]})) || exit 0
echo "checkers failed: ${failed[*]}"
if [ "${ZALT_CHECKERS_ADVISORY:-0}" = 1 ]; then
  echo "ZALT_CHECKERS_ADVISORY=1: reported, not failing the step"
  exit 0
fi
exit 1
