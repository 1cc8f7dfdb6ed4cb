#!/bin/sh
# The module must export exactly its three entry points, nothing else.
set -eu
so=$1
expected="GetPluginFactory ModuleEntry ModuleExit"
from_nm=$(nm -D --defined-only "$so" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
from_objdump=$(objdump -T "$so" | grep -v '\*UND\*' | awk '$1 ~ /^[0-9a-f]+$/ && NF >= 6 {print $NF}' | sort | tr '\n' ' ' | sed 's/ $//')
echo "nm -D:      $from_nm"
echo "objdump -T: $from_objdump"
[ "$from_nm" = "$expected" ] || { echo "FAIL: nm -D lists other exports"; exit 1; }
[ "$from_objdump" = "$expected" ] || { echo "FAIL: objdump -T lists other exports"; exit 1; }
echo OK
