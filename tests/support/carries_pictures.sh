#!/bin/sh
# Usage: carries_pictures.sh yes|no FILE...
# Fails unless each binary holds (yes) or lacks (no) the editor's pictures.
# They are embedded as PNG files, so their signature marks them: 0x89 "PNG"
# CR, then LF (grep stops at the line end).
want=$1
shift
status=0
for file in "$@"; do
  if LC_ALL=C grep -qaP '\x89PNG\r$' "$file"; then has=yes; else has=no; fi
  if [ "$has" != "$want" ]; then
    echo "$file: pictures embedded: $has, expected: $want" >&2
    status=1
  fi
done
exit $status
