#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (+ AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time from its seed
# corpus. Any crash, leak or sanitizer report fails. Usage: fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZALT_FUZZ=ON \
  -DZALT_BENCH=OFF -DZALT_TEST_FOLDERS=fuzz \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
targets=(state host_calls png render lv2 clap_calls)
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  work="build-fuzz/corpus-$t"
  mkdir -p "$work" "build-fuzz/findings-$t"
  echo "== fuzz_$t for ${seconds}s"
  build-fuzz/tests/fuzz/fuzz_$t -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=8192 \
    -artifact_prefix="build-fuzz/findings-$t/" -print_final_stats=1 "$work" "tests/fuzz/corpus/$t" \
    > "build-fuzz/fuzz-$t.log" 2>&1 || { tail -n 60 "build-fuzz/fuzz-$t.log"; echo "fuzz_$t found a failure"; exit 1; }
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "build-fuzz/fuzz-$t.log" || true
done
