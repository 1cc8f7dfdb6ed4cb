#!/usr/bin/env bash
# Runs one Windows program under Wine in the prefix named by WINEPREFIX (see
# run-tests.sh), with a time limit, and Wine's output going to a file first:
# Wine's background server would otherwise hold a caller's pipe open.
set -u
: "${WINEPREFIX:?set WINEPREFIX to a prefix made by tools/windows/wine-prefix.sh}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
out=$(mktemp "${TMPDIR:-/tmp}/zalt-wine-run.XXXXXX")
timeout --kill-after=10 "${ZALT_WINE_TIMEOUT:-300}" wine "$@" >"$out" 2>&1 </dev/null
status=$?
# Wine notes that there is no 32-bit part; nothing here needs one.
grep -v -e 'wine32 is missing' -e 'multiarch needs to be enabled' -e 'dpkg --add-architecture' \
  -e 'apt-get install wine32' -e 'execute "dpkg' "$out" || true
rm -f "$out"
exit $status
