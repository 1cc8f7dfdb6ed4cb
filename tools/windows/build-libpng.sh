#!/usr/bin/env bash
# Builds a static libpng for Windows x64 from Debian's own libpng1.6 source
# package (Debian ships no MinGW build of it) and installs it under PREFIX.
# zlib comes from Debian's libz-mingw-w64-dev. A finished PREFIX is reused.
#
#   tools/windows/build-libpng.sh PREFIX [WORKDIR]
set -euo pipefail
prefix=$(realpath -m "${1:?usage: build-libpng.sh PREFIX [WORKDIR]}")
work=$(realpath -m "${2:-$prefix/../libpng-src}")
triple=x86_64-w64-mingw32

stamp=$prefix/.libpng-built
if [ -f "$stamp" ] && [ -f "$prefix/lib/libpng16.a" ]; then
  echo "libpng for $triple already in $prefix ($(cat "$stamp"))"
  exit 0
fi

# `apt-get source` needs a deb-src entry; add one for the suites the machine
# already uses, once.
src_list=/etc/apt/sources.list.d/zalt-deb-src.sources
if ! apt-get source --print-uris libpng1.6 >/dev/null 2>&1; then
  if [ ! -f "$src_list" ]; then
    [ "$(id -u)" -eq 0 ] || { echo "need root to add $src_list" >&2; exit 1; }
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    cat >"$src_list" <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fi
  apt-get update -qq
fi

rm -rf "$work"
mkdir -p "$work"
# Newest version first; a mirror that lacks one version's files (the security
# archive sometimes does) falls back to the next.
fetched=""
for v in $(apt-cache showsrc libpng1.6 | sed -n 's/^Version: //p' | sort -rV | uniq); do
  if (cd "$work" && apt-get source -qq "libpng1.6=$v" >>apt-source.log 2>&1); then fetched=$v; break; fi
  rm -rf "$work"/libpng1.6[-_]*
done
[ -n "$fetched" ] || { cat "$work/apt-source.log" >&2; exit 1; }
srcdir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)
[ -n "$srcdir" ] || { echo "no libpng1.6 source tree in $work" >&2; exit 1; }
version=$(basename "$srcdir")

build=$work/build
mkdir -p "$build"
cd "$build"
# The posix-thread compiler is the one the project builds with; the C runtime
# parts of libpng need no threads, but one compiler keeps the archives alike.
"$srcdir/configure" --host=$triple --prefix="$prefix" \
  CC=$triple-gcc-posix AR=$triple-ar RANLIB=$triple-ranlib \
  CFLAGS="-O2" \
  --disable-shared --enable-static \
  >configure.log 2>&1 || { tail -40 configure.log >&2; exit 1; }
make -j"${JOBS:-2}" libpng16.la >make.log 2>&1 || { tail -40 make.log >&2; exit 1; }
make install-libLTLIBRARIES install-pkgincludeHEADERS install-nodist_pkgincludeHEADERS \
  install-pkgconfigDATA install-header-links install-library-links >install.log 2>&1 ||
  make install >install.log 2>&1 || { tail -40 install.log >&2; exit 1; }
[ -f "$prefix/lib/libpng16.a" ] || { echo "libpng16.a was not installed" >&2; exit 1; }
echo "$version" >"$stamp"
echo "built $version for $triple into $prefix"
