#!/bin/sh
# The generated description checked against Debian's LV2 specification
# bundles by lv2_validate (lv2-dev, with sord_validate from sordi).
# usage: validate_bundle.sh BUNDLE_DIR   (exit 77 = skipped)
set -eu
command -v lv2_validate > /dev/null || { echo "SKIP: lv2_validate is not installed (lv2-dev)"; exit 77; }
command -v sord_validate > /dev/null || { echo "SKIP: sord_validate is not installed (sordi)"; exit 77; }
lv2_validate "$1"/*.ttl 2>&1 | grep -v '^Skipping file' | tee "${TMPDIR:-/tmp}/zalt-lv2-validate.$$"
status=0
grep -q "^Found 0 errors" "${TMPDIR:-/tmp}/zalt-lv2-validate.$$" || status=1
rm -f "${TMPDIR:-/tmp}/zalt-lv2-validate.$$"
exit $status
