#!/usr/bin/env bash
# The effect's frame with "Pose" at "Network" against "Box", the Windows build's, under Wine on
# an Xvfb display (Mesa's llvmpipe through WGL). Builds nothing: run
# BUILD_TARGETS=pose_frame_bench scripts/build-windows.sh first.
#
#   bench/pose/under-wine.sh [frames per measurement, default 30]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${WINDOWS_BUILD_DIR:-$root/build-windows}"
[ -x "$build/bench/pose/pose_frame_bench.exe" ] || { echo "no $build/bench/pose/pose_frame_bench.exe: build it with scripts/build-windows.sh" >&2; exit 1; }
source "$root/scripts/wine-session.sh"
"$build/wine-run.sh" "$build/bench/pose/pose_frame_bench.exe" "${1:-30}"
