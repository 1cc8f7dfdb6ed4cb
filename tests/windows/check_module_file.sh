#!/bin/sh
# The Windows module imports only system DLLs and exports exactly its three
# entry points.
set -eu
objdump=$1
dll=$2
dump=$($objdump -p "$dll")
imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort -u | tr '\n' ' ')
exports=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort | tr '\n' ' ')
echo "imports: $imports"
echo "exports: $exports"
status=0
[ -n "$imports" ] || { echo "FAIL: no import table found"; status=1; }
for d in $imports; do
  case $d in
    KERNEL32.DLL | USER32.DLL | GDI32.DLL | MSVCRT.DLL) ;;
    *) echo "FAIL: imports $d"; status=1 ;;
  esac
done
[ "$exports" = "ExitDll GetPluginFactory InitDll " ] || { echo "FAIL: exports differ"; status=1; }
[ $status -eq 0 ] && echo OK
exit $status
