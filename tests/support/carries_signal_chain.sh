#!/bin/sh
# Usage: carries_signal_chain.sh yes|no FILE...
# Fails unless each binary holds (yes) or lacks (no) the effect's signal
# chain, told by the saturation engine among its symbols (test builds keep
# the symbol table).
want=$1
shift
status=0
for file in "$@"; do
  if nm -C "$file" 2>/dev/null | grep -q 'zalt::SaturationEngine::'; then has=yes; else has=no; fi
  if [ "$has" != "$want" ]; then
    echo "$file: signal chain linked in: $has, expected: $want" >&2
    status=1
  fi
done
exit $status
