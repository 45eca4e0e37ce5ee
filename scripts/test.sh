#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Linux build, then the Windows
# build's tests under Wine (scripts/test-windows.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh" --windows
bash "$root/scripts/build.sh"
(cd "${BUILD_DIR:-$root/build}" && ctest --output-on-failure -j2 --timeout 600)
bash "$root/scripts/test-windows.sh"
