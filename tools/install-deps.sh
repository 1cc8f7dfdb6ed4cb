#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run Zalt.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev libpng-dev zlib1g-dev
  libx11-dev
  python3 python3-matplotlib sox
  xvfb xdotool x11-utils imagemagick
)
# The artwork generator (tools/artwork), which a test runs to prove the
# committed pictures are its output.
packages+=(python3-cairo python3-numpy fonts-dejavu-core)
# Ardour 7 is the real VST 3 host the tests load the module into.
packages+=(ardour)
# Audacity applies the LV2 plug-in over its scripting pipe in the tests.
packages+=(audacity)
# effect_compare_bench hosts a peer saturation plug-in through lilv.
packages+=(liblilv-dev calf-plugins)
# The LV2 bundle builds on Debian's LV2 headers; its tests host it through
# lilv and Debian's lv2apply and validate it with sord_validate.
packages+=(lv2-dev lilv-utils sordi)
# Qtractor, an independent CLAP and LV2 host, scans the CLAP module, restores
# and saves its state in a session, and plays a clip through both plug-ins on
# a JACK dummy server in the tests (jackd2 brings jack_rec and jack_transport).
packages+=(qtractor jackd2)
# More Debian hosts run the LV2 plug-in in the tests: ecasound renders
# through it, jalv and ecasound run it live on a JACK dummy server beside a
# JACK client of the tests' own.
packages+=(ecasound jalv libjack-jackd2-dev)
# The outside checkers (tools/ci/checkers.sh) beside the clone bring their
# own list of runtime libraries; xrdb sets the desktop scale for one of them.
checkers_packages=$(dirname "$0")/../../shared/checkers/packages.txt
if [ -f "$checkers_packages" ]; then
  # shellcheck disable=SC2207
  packages+=($(cat "$checkers_packages") x11-xserver-utils)
fi
# Sanitizer and fuzzing builds use clang's runtime (libFuzzer).
if [ "${1:-}" = "--hardening" ]; then
  packages=(clang-14 libclang-rt-14-dev llvm-14)
fi
# tools/package.sh and its CI check: Debian and Windows packages, lintian,
# Wine to try the installer.
if [ "${1:-}" = "--packaging" ]; then
  packages=(dpkg-dev lintian nsis zip unzip binutils-mingw-w64-x86-64 wine wine64 sox ardour)
fi
bash "$(dirname "$0")/ensure-packages.sh" "${packages[@]}"
