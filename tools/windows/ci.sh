#!/usr/bin/env bash
# CI for the Windows x64 module on a Debian 12 machine, as root: installs the
# MinGW-w64 cross compiler, Debian's MinGW zlib, Wine and Xvfb; builds libpng
# (from Debian's source package) and GoogleTest for Windows; builds the Linux
# half of the cross-platform comparisons into BUILD/native; cross-builds the
# module and its tests into BUILD; runs them under Wine with ctest.
#
#   bash tools/windows/ci.sh            (BUILD = build-win)
#   ZALT_WIN_BUILD=dir JOBS=n bash tools/windows/ci.sh
#   ZALT_WIN_TESTS=0 bash tools/windows/ci.sh   (build only, as packaging needs)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$(realpath -m "${ZALT_WIN_BUILD:-build-win}")
jobs=${JOBS:-2}
start=$SECONDS
step() { echo "=== $* ($((SECONDS - start)) s)"; }

step "packages"
packages=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 dpkg-dev
  xvfb xdotool cmake build-essential pkg-config libgtest-dev
  libpng-dev zlib1g-dev libx11-dev libsndfile1-dev
)
bash tools/ensure-packages.sh "${packages[@]}"

step "libpng and GoogleTest for Windows"
mkdir -p "$build"
JOBS=$jobs tools/windows/build-libpng.sh "$build/deps"
JOBS=$jobs tools/windows/build-googletest.sh "$build/deps"

step "Linux module, renderer and snapshot tool for the comparisons"
cmake -S "$root" -B "$build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZALT_TEST_FOLDERS=windows -DZALT_BENCH=OFF >"$build/native-configure.log"
cmake --build "$build/native" -j"$jobs" --target zalt_module zalt-module-render zalt-snapshot >"$build/native-build.log" ||
  { tail -40 "$build/native-build.log"; exit 1; }

step "cross build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZALT_WIN_DEPS="$build/deps" -DZALT_NATIVE_BUILD="$build/native" \
  -DZALT_TESTS=ON -DZALT_TEST_FOLDERS=windows -DZALT_BENCH=OFF >"$build/configure.log"
cmake --build "$build" -j"$jobs" >"$build/build.log" || { tail -40 "$build/build.log"; exit 1; }
echo "modules: $build/Zalt.vst3/Contents/x86_64-win/Zalt.vst3 $build/Zalt.clap"

if [ "${ZALT_WIN_TESTS:-1}" = 0 ]; then
  step "done (tests not run)"
  exit 0
fi
step "tests under Wine and Xvfb"
tools/windows/run-tests.sh "$build" -j"$jobs"
step "done"
