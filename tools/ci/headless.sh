#!/usr/bin/env bash
# The headless build: core, signal processing, the effect, zalt-render and
# their tests, without the editor, its pictures or any window system. Fails
# when the configuration even looks for X11 or libpng, when zalt-render needs
# either, or when a test fails. Usage: headless.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-headless}
jobs=$(nproc)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZALT_WERROR=ON -DZALT_HEADLESS=ON -DZALT_BENCH=OFF >/dev/null
if grep -E '^(X11|PNG)_' "$dir/CMakeCache.txt"; then
  echo "headless: the configuration looked for X11 or libpng" >&2
  exit 1
fi
cmake --build "$dir" -j"$jobs"
if readelf -d "$dir/tools/zalt-render/zalt-render" | grep -E 'NEEDED.*(libX11|libpng)'; then
  echo "headless: zalt-render needs X11 or libpng" >&2
  exit 1
fi
(cd "$dir" && ctest --output-on-failure -j"$jobs")
