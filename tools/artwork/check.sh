#!/bin/sh
# Regenerates the editor's artwork into a temporary folder and compares it
# byte for byte with the committed pictures, so art cannot drift from its
# generator. The generator is deterministic for a given cairo, zlib and
# font set (Debian 12's); exits 77 (skipped) when its Python modules are
# missing.
#
#   tools/artwork/check.sh [IMAGE_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
img=${1:-$here/../../resources/img}
python=/usr/bin/python3
if ! "$python" -c 'import cairo, numpy' 2>/dev/null; then
  echo "python3-cairo or python3-numpy is not installed (tools/install-deps.sh installs both)"
  exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$python" "$here/generate.py" --out "$out" >/dev/null
status=0
for f in "$img"/*.png; do
  name=$(basename "$f")
  cmp -s "$f" "$out/$name" || { echo "$name differs from what generate.py draws"; status=1; }
done
for f in "$out"/*.png; do
  name=$(basename "$f")
  [ -f "$img/$name" ] || { echo "generate.py draws $name, which is not committed"; status=1; }
done
exit $status
