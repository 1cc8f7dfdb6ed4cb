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

# `apt-get source` needs a deb-src entry. Derive one from each binary entry the
# machine already has (same archive, suites, components and key), once, so the
# sources come from wherever this machine gets its packages.
derive_sources() { # deb822 files: every enabled stanza of Types deb, as deb-src
  awk '
    function flush() {
      if (n && binary && enabled) { print "Types: deb-src"; for (i = 1; i <= n; i++) print body[i]; print "" }
      n = 0; binary = 0; enabled = 1
    }
    BEGIN { enabled = 1 }
    /^[ \t]*$/ { flush(); next }
    /^#/ { next }
    {
      field = tolower($1)
      if (field == "types:") { for (i = 2; i <= NF; i++) if ($i == "deb") binary = 1; next }
      if (field == "enabled:") { enabled = tolower($2) != "no"; next }
      body[++n] = $0
    }
    END { flush() }' "$@"
}
derive_list() { # one-line files: every "deb [options] URI suite components" line, as deb-src
  sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$@"
}
src_dir=/etc/apt/sources.list.d
if ! apt-get source --print-uris libpng1.6 >/dev/null 2>&1; then
  if [ ! -f "$src_dir/zalt-deb-src.sources" ] && [ ! -f "$src_dir/zalt-deb-src.list" ]; then
    [ "$(id -u)" -eq 0 ] || { echo "need root to add deb-src entries under $src_dir" >&2; exit 1; }
    shopt -s nullglob
    deb822=()
    for f in "$src_dir"/*.sources; do [ "$(basename "$f")" = zalt-deb-src.sources ] || deb822+=("$f"); done
    oneline=()
    for f in /etc/apt/sources.list "$src_dir"/*.list; do
      [ -f "$f" ] && [ "$(basename "$f")" != zalt-deb-src.list ] && oneline+=("$f")
    done
    shopt -u nullglob
    derived=$(mktemp -d)
    [ ${#deb822[@]} -eq 0 ] || derive_sources "${deb822[@]}" >"$derived/zalt-deb-src.sources"
    [ ${#oneline[@]} -eq 0 ] || derive_list "${oneline[@]}" >"$derived/zalt-deb-src.list"
    for f in "$derived"/*; do [ ! -s "$f" ] || cp "$f" "$src_dir/"; done
    rm -rf "$derived"
    [ -f "$src_dir/zalt-deb-src.sources" ] || [ -f "$src_dir/zalt-deb-src.list" ] ||
      { echo "no binary package source configured in /etc/apt to derive a deb-src entry from" >&2; exit 1; }
  fi
  # A configured archive without source indices only warns here; the look-up
  # below decides whether the source package can be fetched.
  apt-get update -qq || echo "apt-get update reported errors; trying the source look-up anyway" >&2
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
