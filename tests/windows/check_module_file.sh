#!/bin/sh
# A Windows module imports only system DLLs, exports exactly its entry points
# (the third argument; the VST 3 module's three by default), and has no
# aligned 32-byte moves: GCC cannot align stack
# slots to 32 bytes on 64-bit Windows, so an aligned AVX load or store of a
# spilled register would fault whenever the slot happens to be misaligned.
set -eu
objdump=$1
dll=$2
expected=${3:-ExitDll GetPluginFactory InitDll}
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
[ "$exports" = "$expected " ] || { echo "FAIL: exports differ from: $expected"; status=1; }
code=$($objdump -d --no-show-raw-insn "$dll")
printf '%s\n' "$code" | grep -q 'ymm' || { echo "FAIL: no AVX code found (is the AVX build of the block loop missing?)"; status=1; }
aligned=$(printf '%s\n' "$code" | grep -E 'vmov(apd|aps|dqa|dqa64|ntpd|ntps|ntdq)[[:space:]].*ymm' || true)
[ -z "$aligned" ] || { echo "FAIL: aligned 32-byte moves:"; printf '%s\n' "$aligned" | head -5; status=1; }
[ $status -eq 0 ] && echo OK
exit $status
