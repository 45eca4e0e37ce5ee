#!/usr/bin/env bash
# Installs what is missing (MinGW-w64, Wine, GLEW's source), then cross-builds the plug-ins,
# the headless host, ffglhost.exe and the Windows test programs into build-windows/ (or
# $WINDOWS_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WINDOWS_BUILD_DIR:-$root/build-windows}"
bash "$root/scripts/install-deps.sh" --windows
cache="${VYR_DEPS_CACHE:-$HOME/.cache/vyr-tessivaline}"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" -DVYR_BUILD_BENCH=OFF \
  -DVYR_GLEW_SOURCE_DIR="$cache/glew-2.2.0" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
