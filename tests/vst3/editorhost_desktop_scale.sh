#!/bin/sh
# The SDK's Linux editor host never sets a content scale: on a desktop at
# 200 % (Xft.dpi 192 in the server's resource database) the editor it opens
# from a fresh process must find the scale itself and be 608 x 832.
# Usage: editorhost_desktop_scale.sh CHECKERS_DIR BUNDLE.vst3
# Exits 77 (skipped) when the checkers or the X tools are not there.
checkers=$1
bundle=$2
skip() {
    echo "SKIPPED: $1"
    exit 77
}
[ -x "$checkers/vst3-editorhost" ] || skip "no $checkers/vst3-editorhost (the outside checkers beside the repository)"
for tool in Xvfb xrdb xwininfo; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (Debian packages xvfb, x11-xserver-utils, x11-utils)"
done

work=$(mktemp -d)
server=
editor=
cleanup() {
    [ -n "$editor" ] && kill "$editor" 2>/dev/null && wait "$editor" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# -noreset: without it the server forgets the resource database as soon as
# xrdb, its only client, disconnects, and the editor would see no Xft.dpi.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
unset GDK_SCALE
echo "Xft.dpi: 192" | xrdb -nocpp -merge || { echo "FAIL: xrdb could not set Xft.dpi"; exit 1; }

"$checkers/vst3-editorhost" "$bundle" >"$work/host.log" 2>&1 &
editor=$!
# The editor's window carries our class hint; wait (up to 30 s on a busy
# machine) for it to be mapped.
size=
for _ in $(seq 300); do
    size=$(xwininfo -root -tree 2>/dev/null | sed -n 's/.*("Zalt" "ZaltEditorWindow")  *\([0-9]*x[0-9]*\)+.*/\1/p' | head -n 1)
    [ -n "$size" ] && break
    kill -0 "$editor" 2>/dev/null || break
    sleep 0.1
done
if [ "$size" != "608x832" ]; then
    echo "FAIL: the editor window is '${size:-missing}', expected 608x832 at Xft.dpi 192"
    cat "$work/host.log"
    exit 1
fi
echo "editor window 608x832 at Xft.dpi 192"
