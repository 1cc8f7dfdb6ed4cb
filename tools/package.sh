#!/usr/bin/env bash
# Builds every package of Zalt into OUTDIR and writes nothing else there:
#   zalt_VERSION_amd64.deb                 Debian 12 package
#   zalt_VERSION_windows_x64.exe           Windows installer (silent: /S)
#   zalt_VERSION_windows_x64.zip           the installer's files
#
#   bash tools/package.sh OUTDIR
#
# Packages are release builds of their own, without tests, benchmarks or the
# test hooks (so the modules write nothing to a host's log): build-release/
# for Linux and build-win-release/ for Windows, whose static libpng is the
# one tools/windows/ci.sh builds into build-win/deps (built here when missing).
# Only what packages hold is built.
set -euo pipefail
out=$(realpath -m "${1:?usage: tools/package.sh OUTDIR}")
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-2}
version=$(sed -n 's/^project(Zalt VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
changelog_version=$(sed -n '1s/^zalt (\([^)]*\)).*/\1/p' packaging/debian/changelog)
if [ "$changelog_version" != "$version" ]; then
  echo "packaging/debian/changelog starts at $changelog_version, the project is $version: add an entry" >&2
  exit 1
fi

bash tools/install-deps.sh --packaging

# Every package holds every format: a build tree configured without one of
# them (lv2-dev missing, say) is an error, not a smaller package.
require_targets() {
  local build=$1 t all
  shift
  all=$(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
  for t in "$@"; do
    grep -qx "$t" <<<"$all" || { echo "$build has no target $t: configure it again after tools/install-deps.sh" >&2; exit 1; }
  done
}

release_options=(-DCMAKE_BUILD_TYPE=Release -DZALT_TESTS=OFF -DZALT_BENCH=OFF -DZALT_TEST_HOOKS=OFF)
launchers=()
if command -v ccache >/dev/null; then
  launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

echo "=== Linux release build"
rel=build-release
cmake -S . -B "$rel" "${release_options[@]}" -DZALT_WERROR=ON "${launchers[@]}" >/dev/null
targets=(zalt_module zalt-render zalt-snapshot zalt_lv2_dsp zalt_lv2_ui_module zalt_lv2_ttl_files zalt_clap_module)
require_targets "$rel" "${targets[@]}"
cmake --build "$rel" -j"$jobs" --target "${targets[@]}"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zalt-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

# ------------------------------------------------------------------ Debian
echo "=== Debian package"
stage=$tmp/deb
strip_elf() { strip --strip-unneeded --remove-section=.comment --remove-section=.note "$@"; }
install -d "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/lib/vst3" "$stage/usr/lib/lv2" "$stage/usr/lib/clap" \
  "$stage/usr/share/man/man1" \
  "$stage/usr/share/doc/zalt" "$stage/usr/share/vst3/presets/Mardlow/Zalt"
cp -r "$rel/Zalt.vst3" "$stage/usr/lib/vst3/"
strip_elf "$stage"/usr/lib/vst3/Zalt.vst3/Contents/*-linux/Zalt.so
chmod 644 "$stage"/usr/lib/vst3/Zalt.vst3/Contents/*-linux/Zalt.so
cp -r "$rel/lv2-bundles/Zalt.lv2" "$stage/usr/lib/lv2/"
strip_elf "$stage"/usr/lib/lv2/Zalt.lv2/*.so
chmod 644 "$stage"/usr/lib/lv2/Zalt.lv2/*.so
install -m 644 "$rel/Zalt.clap" "$stage/usr/lib/clap/"
strip_elf "$stage/usr/lib/clap/Zalt.clap"
for tool in zalt-render zalt-snapshot; do
  install -m 755 "$rel/tools/$tool/$tool" "$stage/usr/bin/"
  strip_elf "$stage/usr/bin/$tool"
  sed "s/@VERSION@/$version/" "packaging/man/$tool.1" | gzip -9n >"$stage/usr/share/man/man1/$tool.1.gz"
done
install -m 644 presets/*.vstpreset "$stage/usr/share/vst3/presets/Mardlow/Zalt/"
install -m 644 packaging/debian/copyright "$stage/usr/share/doc/zalt/"
gzip -9n <packaging/debian/changelog >"$stage/usr/share/doc/zalt/changelog.gz"

# Library dependencies as dpkg-shlibdeps finds them in the ELF files.
mkdir -p "$tmp/shlibs/debian"
printf 'Source: zalt\n\nPackage: zalt\nArchitecture: amd64\n' >"$tmp/shlibs/debian/control"
mapfile -t elves < <(find "$stage/usr" -type f -exec sh -c 'head -c4 "$1" | grep -q ELF' _ {} \; -print)
depends=$(cd "$tmp/shlibs" && dpkg-shlibdeps -O "${elves[@]/#/-e}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }
find "$stage" -type d -exec chmod 755 {} +
size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" packaging/debian/control.in \
  >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
deb=$out/zalt_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb (depends: $depends)"

# ------------------------------------------------------------------ Windows
echo "=== Windows release build"
bash tools/ensure-packages.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
JOBS=$jobs tools/windows/build-libpng.sh "$root/build-win/deps"  # at once when built before
winrel=build-win-release
cmake -S . -B "$winrel" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
  -DZALT_WIN_DEPS="$root/build-win/deps" "${release_options[@]}" -DZALT_WERROR=ON "${launchers[@]}" >/dev/null
require_targets "$winrel" zalt_module zalt_clap_module
cmake --build "$winrel" -j"$jobs" --target zalt_module zalt_clap_module

echo "=== Windows installer and zip"
win=$tmp/win
mkdir -p "$win/VST3" "$win/CLAP" "$win/Presets"
cp -r "$winrel/Zalt.vst3" "$win/VST3/"
x86_64-w64-mingw32-strip --strip-unneeded "$win"/VST3/Zalt.vst3/Contents/x86_64-win/Zalt.vst3
cp "$winrel/Zalt.clap" "$win/CLAP/"
x86_64-w64-mingw32-strip --strip-unneeded "$win/CLAP/Zalt.clap"
cp presets/*.vstpreset "$win/Presets/"
# What the installer writes and the uninstaller removes, file by file.
{
  echo '!macro ZaltPresetFiles'
  for f in presets/*.vstpreset; do echo "  File \"$win/Presets/$(basename "$f")\""; done
  echo '!macroend'
  echo '!macro ZaltDeletePresetFiles'
  for f in presets/*.vstpreset; do echo "  Delete \"\$ZaltPresetDir\\$(basename "$f")\""; done
  echo '!macroend'
} >"$tmp/files.nsh"
setup=$out/zalt_${version}_windows_x64.exe
makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$win" -DFILES="$tmp/files.nsh" -DOUTFILE="$setup" \
  "$root/packaging/windows/zalt.nsi"
echo "$setup"
zip=$out/zalt_${version}_windows_x64.zip
rm -f "$zip"
(cd "$win" && zip -qr -X "$zip" .)
echo "$zip"
