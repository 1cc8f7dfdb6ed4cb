#!/bin/bash
# Debian's Qtractor, an independent CLAP host, scans the module with its own
# plug-in scanner (the helper program Qtractor runs on every plug-in file it
# finds): it must list both plug-ins with their audio ports, no MIDI ports,
# twelve parameters (eleven and the host bypass) and an editor.
# usage: qtractor_scan.sh ZALT_CLAP WORKDIR   (exit 77 = skipped)
set -euo pipefail
module=$(realpath "$1") work=$2
scanner=""
for dir in /usr/lib/x86_64-linux-gnu/qtractor /usr/lib/qtractor; do
  [ -x "$dir/qtractor_plugin_scan" ] && scanner=$dir/qtractor_plugin_scan
done
[ -n "$scanner" ] || { echo "SKIP: Qtractor is not installed (qtractor)"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
# A home of its own: the scanner may keep settings there.
echo "CLAP:$module" | HOME=$work QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" > "$work/scan.txt" 2> "$work/scan.log" || true
# One line per plug-in: CLAP|name|audio in:out|midi in:out|params in:out|modes|file|index|unique id
cut -d'|' -f1-5,7-8 "$work/scan.txt" | grep '^CLAP|' | sort > "$work/found.txt" || true
cat > "$work/expected.txt" <<LIST
CLAP|Zalt Mono|1:1|0:0|12:0|$module|1
CLAP|Zalt|2:2|0:0|12:0|$module|0
LIST
if ! cmp -s "$work/found.txt" "$work/expected.txt"; then
  echo "FAIL: Qtractor's scanner listed:"; cat "$work/scan.txt" "$work/scan.log"
  echo "expected:"; cat "$work/expected.txt"
  exit 1
fi
if grep '^CLAP|' "$work/scan.txt" | cut -d'|' -f6 | grep -qv 'GUI'; then
  echo "FAIL: Qtractor's scanner sees no editor:"; cat "$work/scan.txt"; exit 1
fi
echo "OK: $(grep -c '^CLAP|' "$work/scan.txt") plug-ins listed by $scanner"
