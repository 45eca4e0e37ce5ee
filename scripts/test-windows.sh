#!/usr/bin/env bash
# Cross-builds for Windows (installing what is missing), runs the Windows test programs under
# Wine, on an Xvfb display that this script starts and stops, then checks that the release's
# DLLs come out the same when built again elsewhere (scripts/check-windows-reproducible.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WINDOWS_BUILD_DIR:-$root/build-windows}"
bash "$root/scripts/build-windows.sh"

(
  source "$root/scripts/wine-session.sh"
  cd "$build"
  ctest --output-on-failure -j2 --timeout 600
)
bash "$root/scripts/check-windows-reproducible.sh" "$build"
