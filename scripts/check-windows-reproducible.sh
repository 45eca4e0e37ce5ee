#!/usr/bin/env bash
# CI's reproducibility check: builds the release's two DLLs once more, from a copy of the
# source at another path, in a build folder at another path, with another umask, and compares
# them byte for byte with an existing Windows build (scripts/build-windows.sh's, which has the
# same flags). On a difference it prints the file and its first differing byte.
#
#   check-windows-reproducible.sh [REFERENCE_BUILD]   (default build-windows/ or $WINDOWS_BUILD_DIR)
#
# The second build compiles everything again (no compiler cache): a cached object would hide a
# compiler's output that depends on where or when it runs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
reference="${1:-${WINDOWS_BUILD_DIR:-$root/build-windows}}"
again="$(mktemp -d "${TMPDIR:-/tmp}/vyr-windows-again.XXXXXX")"
trap 'rm -rf "$again"' EXIT

# The files of the working tree that git knows or would add (a developer's uncommitted work
# included, so the two builds see the same source).
mkdir -p "$again/source-elsewhere"
(cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 -r sh -c \
  'for f; do [ -f "$f" ] && printf "%s\0" "$f"; done' sh | tar --null -T - -cf -) | tar -xf - -C "$again/source-elsewhere"

started=$SECONDS
(
  umask 077
  unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
  WINDOWS_BUILD_DIR="$again/build-at-another-path" BUILD_TARGETS="Vyr_Tessivaline Vyr_Alpha" \
    bash "$again/source-elsewhere/scripts/build-windows.sh" -DVYR_BUILD_TESTS=OFF >"$again/build.log" 2>&1
) || { cat "$again/build.log" >&2; echo "the second Windows build failed" >&2; exit 1; }
echo "Second Windows build: $((SECONDS - started)) s"

if bash "$root/scripts/compare-builds.sh" "$reference/plugins" "$again/build-at-another-path/plugins" \
  Vyr_Tessivaline.dll Vyr_Alpha.dll; then
  echo "Windows DLLs reproducible: the second build gave the same bytes"
else
  echo "Windows DLLs differ between two builds of the same source (see above)" >&2
  exit 1
fi
