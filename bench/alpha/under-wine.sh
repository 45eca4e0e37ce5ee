#!/usr/bin/env bash
# Vyr Alpha's frame benchmark, the Windows build's, under Wine on an Xvfb display: the DLLs as
# a Windows host would load them, on Mesa's llvmpipe through WGL. Builds nothing: run
# scripts/build-windows.sh first.
#
#   bench/alpha/under-wine.sh [frames per measurement, default 20]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${WINDOWS_BUILD_DIR:-$root/build-windows}"
[ -x "$build/bench/alpha/alpha_bench.exe" ] || { echo "no $build/bench/alpha/alpha_bench.exe: run scripts/build-windows.sh" >&2; exit 1; }
source "$root/scripts/wine-session.sh"
"$build/wine-run.sh" "$build/bench/alpha/alpha_bench.exe" "${1:-20}"
