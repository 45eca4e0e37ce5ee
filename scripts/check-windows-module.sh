#!/usr/bin/env bash
# Checks built plug-in DLLs as a Windows host would meet them: exactly the exports plugMain and
# SetLogCallback, undecorated, and imports only from DLLs that every Windows has (no MinGW
# runtime DLL, no shell32: that one is loaded at run time). Prints what it finds; exits 1 on
# the first DLL that breaks a rule.
set -euo pipefail
objdump="${OBJDUMP:-x86_64-w64-mingw32-objdump}"
allowed='^(KERNEL32|USER32|GDI32|OPENGL32|msvcrt|ADVAPI32)\.dll$'
status=0
for dll in "$@"; do
  header="$("$objdump" -p "$dll")"
  exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$header" | awk '/\[ *[0-9]+\]/ {print $NF}' | sort | tr '\n' ' ')"
  imports="$(awk '/DLL Name:/ {print $3}' <<<"$header" | sort -u | tr '\n' ' ')"
  echo "$(basename "$dll"): exports: ${exports% }; imports: ${imports% }"
  if [ "${exports% }" != "SetLogCallback plugMain" ]; then
    echo "  wrong exports: expected exactly plugMain and SetLogCallback" >&2
    status=1
  fi
  for import in $imports; do
    if ! grep -qiE "$allowed" <<<"$import"; then
      echo "  imports $import, which not every Windows has" >&2
      status=1
    fi
  done
done
exit $status
