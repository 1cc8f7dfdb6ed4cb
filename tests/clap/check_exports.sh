#!/bin/sh
# The CLAP module must export exactly one symbol: the data object clap_entry.
set -eu
so=$1
symbols=$(nm -D --defined-only "$so" | awk '{print $2 " " $3}' | sort | tr '\n' ' ' | sed 's/ $//')
echo "nm -D: $symbols"
[ "$symbols" = "D clap_entry" ] || [ "$symbols" = "R clap_entry" ] || { echo "FAIL: expected only the data object clap_entry"; exit 1; }
echo OK
