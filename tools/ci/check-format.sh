#!/usr/bin/env bash
# Fails when a tracked C or C++ file is not laid out the way .clang-format
# says; prints the offending places. Fix with `clang-format -i FILE...`.
set -euo pipefail
cd "$(dirname "$0")/../.."
clang_format=${CLANG_FORMAT:-clang-format}
mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
((${#files[@]})) || { echo "no C or C++ files tracked" >&2; exit 1; }
if ! "$clang_format" --dry-run -Werror "${files[@]}"; then
  echo "format check: the files above differ from .clang-format's layout" >&2
  exit 1
fi
echo "format check: ${#files[@]} files laid out as .clang-format says ($("$clang_format" --version))"
