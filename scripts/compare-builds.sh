#!/usr/bin/env bash
# Compares files of two builds byte for byte:
#
#   compare-builds.sh FOLDER_A FOLDER_B NAME...
#
# NAME is a path inside both folders. Prints one line per file, "same" or where it first
# differs (the byte offset counted from 0, in decimal and hex); for a .zip or .tar.gz that
# differs it also names the first member that differs and where. Exits 1 when any file differs
# or is missing.
set -euo pipefail
a="$1" b="$2"
shift 2
status=0

# "first difference at byte N (0xN)", or nothing when the files are the same.
first_difference() {
  local line offset
  line="$(cmp -- "$1" "$2" 2>&1 || true)"
  [ -n "$line" ] || return 0
  offset="$(sed -n 's/.* differ: \(byte\|char\) \([0-9]*\).*/\2/p' <<<"$line")"
  if [ -n "$offset" ]; then
    printf 'first difference at byte %d (0x%x)' "$((offset - 1))" "$((offset - 1))"
  else
    printf '%s' "$line"  # EOF on one of them: one is a prefix of the other
  fi
}

# The members of two archives that differ, and where (the archive's own bytes may differ only
# in its headers, so this line may be absent).
compare_members() {
  local name="$1" unpacked member where
  unpacked="$(mktemp -d)"
  mkdir -p "$unpacked/a" "$unpacked/b"
  case "$name" in
    *.zip) unzip -qq "$a/$name" -d "$unpacked/a" && unzip -qq "$b/$name" -d "$unpacked/b" ;;
    *.tar.gz) tar -xzf "$a/$name" -C "$unpacked/a" && tar -xzf "$b/$name" -C "$unpacked/b" ;;
  esac
  while read -r member; do
    if [ ! -f "$unpacked/b/$member" ]; then
      echo "  member $member: only in $a"
    else
      where="$(first_difference "$unpacked/a/$member" "$unpacked/b/$member")"
      [ -z "$where" ] || echo "  member $member: $where"
    fi
  done < <(cd "$unpacked/a" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  rm -rf "$unpacked"
}

for name in "$@"; do
  if [ ! -f "$a/$name" ] || [ ! -f "$b/$name" ]; then
    echo "$name: missing in $([ -f "$a/$name" ] && echo "$b" || echo "$a")"
    status=1
    continue
  fi
  where="$(first_difference "$a/$name" "$b/$name")"
  if [ -z "$where" ]; then
    echo "$name: same ($(stat -c %s "$a/$name") bytes, sha256 $(sha256sum "$a/$name" | cut -d' ' -f1))"
  else
    echo "$name: differs: $where"
    case "$name" in *.zip | *.tar.gz) compare_members "$name" ;; esac
    status=1
  fi
done
exit $status
