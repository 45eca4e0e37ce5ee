#!/usr/bin/env bash
# Cross-builds for Windows (installing what is missing) and runs the Windows test programs
# under Wine, on an Xvfb display that this script starts and stops.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WINDOWS_BUILD_DIR:-$root/build-windows}"
bash "$root/scripts/build-windows.sh"

source "$root/scripts/wine-session.sh"
cd "$build"
ctest --output-on-failure -j2 --timeout 600
