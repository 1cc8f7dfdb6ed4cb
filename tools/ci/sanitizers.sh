#!/usr/bin/env bash
# Sanitizer builds. AddressSanitizer + UndefinedBehaviorSanitizer run every
# test (the CLAP test hosts included) except the ones that load the module
# into Ardour or another program (an instrumented module cannot be loaded
# into an uninstrumented host; the LV2 tests' own lilv host is instrumented
# and runs); ThreadSanitizer runs the concurrency tests, the CLAP module's
# among them. Any report fails. Usage: sanitizers.sh [asan|tsan]...
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
kinds=("$@")
((${#kinds[@]})) || kinds=(asan tsan)

configure() {  # dir flags
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZALT_BENCH=OFF \
    -DCMAKE_C_FLAGS="$2" -DCMAKE_CXX_FLAGS="$2" \
    -DCMAKE_EXE_LINKER_FLAGS="$2" -DCMAKE_SHARED_LINKER_FLAGS="$2" -DCMAKE_MODULE_LINKER_FLAGS="$2" >/dev/null
}

for kind in "${kinds[@]}"; do
  case "$kind" in
    asan)
      configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
      export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
      export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
      cmake --build build-asan -j"$jobs"
      (cd build-asan && ctest --output-on-failure -j"$jobs" -LE "ardour|audacity|ecasound|external-host|live|qtractor")
      ;;
    tsan)
      configure build-tsan "-fsanitize=thread -fno-omit-frame-pointer"
      export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
      cmake --build build-tsan -j"$jobs" --target concurrency_tests zalt_editor_concurrency_tests clap_module_host_tests
      (cd build-tsan && ctest --output-on-failure -R 'Concurrency')
      ;;
    *) echo "unknown sanitizer build: $kind" >&2; exit 2 ;;
  esac
done
