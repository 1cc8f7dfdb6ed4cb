#!/usr/bin/env bash
# Writes the factory presets listed in factory-presets.txt as .vstpreset files.
#   make-presets.sh ZALT_RENDER OUTDIR          write them into OUTDIR
#   make-presets.sh ZALT_RENDER --check         compare with the committed ones
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
render=$1
out=$2
check=0
if [ "$out" = --check ]; then
  check=1
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"
count=0
while IFS= read -r line; do
  case $line in '#'* | '') continue ;; esac
  IFS='|' read -r -a fields <<<"$line"
  name=$(echo "${fields[0]}" | sed 's/^ *//; s/ *$//')
  args=()
  for field in "${fields[@]:1}"; do
    args+=(--set "$(echo "$field" | sed 's/^ *//; s/ *$//')")
  done
  "$render" "${args[@]}" --save-preset "$out/$name.vstpreset"
  count=$((count + 1))
done <"$here/factory-presets.txt"
if [ $check = 1 ]; then
  status=0
  for f in "$out"/*.vstpreset; do
    name=$(basename "$f")
    if ! cmp -s "$f" "$here/$name"; then
      echo "presets/$name differs from what the table gives (run: $0 ZALT_RENDER presets)"
      status=1
    fi
  done
  committed=$(find "$here" -name '*.vstpreset' | wc -l)
  if [ "$committed" != "$count" ]; then
    echo "presets/ holds $committed preset files, the table lists $count"
    status=1
  fi
  exit $status
fi
echo "wrote $count presets into $out"
