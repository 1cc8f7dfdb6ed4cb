#!/usr/bin/env bash
# Builds GoogleTest for Windows x64 from the sources Debian's libgtest-dev
# ships in /usr/src/googletest and installs it under PREFIX, so the cross
# build's find_package(GTest) finds it. A finished PREFIX is reused.
#
#   tools/windows/build-googletest.sh PREFIX [WORKDIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(realpath -m "${1:?usage: build-googletest.sh PREFIX [WORKDIR]}")
work=$(realpath -m "${2:-$prefix/../googletest-build}")
src=/usr/src/googletest

stamp=$prefix/.googletest-built
if [ -f "$stamp" ] && [ -f "$prefix/lib/libgtest.a" ]; then
  echo "GoogleTest for Windows already in $prefix"
  exit 0
fi
[ -f "$src/CMakeLists.txt" ] || { echo "$src missing: install libgtest-dev" >&2; exit 1; }

cmake -S "$src" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/toolchain-mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF \
  -Dgtest_disable_pthreads=OFF >"$prefix.googletest-configure.log" 2>&1 ||
  { tail -30 "$prefix.googletest-configure.log" >&2; exit 1; }
cmake --build "$work" -j"${JOBS:-2}" >/dev/null
cmake --install "$work" >/dev/null
dpkg-query -W -f='${Version}\n' googletest >"$stamp" 2>/dev/null || echo unknown >"$stamp"
echo "built GoogleTest for Windows into $prefix"
