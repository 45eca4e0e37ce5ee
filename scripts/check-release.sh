#!/usr/bin/env bash
# Builds the release twice with scripts/release.sh, in two different folders (different paths
# and path lengths), one after the other, under different umasks and time zones, and compares
# the results byte for byte: on a difference it prints the file (and the archive's member) and
# the first differing byte, and fails. When both agree the first run's archives go to dist/
# (or --out DIR). The forge's release workflow runs this on a version tag.
#
#   check-release.sh [--tag TAG] [--out DIR]    (--tag as for release.sh)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/dist"
release_arguments=()
while (($#)); do
  case "$1" in
    --tag) release_arguments+=(--tag "$2"); shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "check-release.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

# Both runs build the same commit, whatever happens to the checkout meanwhile.
release_arguments+=(--commit "$(git -C "$root" rev-parse --verify HEAD)")

first="$(mktemp -d "${TMPDIR:-/tmp}/vyr-release-first.XXXXXX")"
second="$(mktemp -d "${TMPDIR:-/tmp}/vyr-release-second-in-a-longer-path.XXXXXX")/and/deeper"
trap 'rm -rf "$first" "${second%/and/deeper}"' EXIT
mkdir -p "$second"

started=$SECONDS
(umask 022 && TZ=UTC bash "$root/scripts/release.sh" "${release_arguments[@]}" --work "$first/work" --out "$first/dist")
echo "First release build: $((SECONDS - started)) s"
started=$SECONDS
(umask 077 && TZ=Pacific/Auckland bash "$root/scripts/release.sh" "${release_arguments[@]}" \
  --work "$second/work" --out "$second/dist")
echo "Second release build: $((SECONDS - started)) s"

names=()
while read -r name; do names+=("$name"); done < <(cd "$first/dist" && ls)
echo "Comparing the two releases:"
if ! bash "$root/scripts/compare-builds.sh" "$first/dist" "$second/dist" "${names[@]}"; then
  echo "check-release.sh: the two release builds differ (see above)" >&2
  exit 1
fi
mkdir -p "$out"
for name in "${names[@]}"; do cp "$first/dist/$name" "$out/$name"; done
echo "The two release builds are byte-identical; the archives are in $out"
