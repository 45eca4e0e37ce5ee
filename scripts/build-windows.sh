#!/usr/bin/env bash
# Installs what is missing (MinGW-w64, Wine, GLEW's source), then cross-builds the plug-ins,
# the headless host, ffglhost.exe and the Windows test programs into build-windows/ (or
# $WINDOWS_BUILD_DIR); BUILD_TARGETS="a b" builds only those targets (the release builds
# "Vyr_Tessivaline Vyr_Alpha"); further arguments go to CMake. Every build made here has the
# same flags, so the release's DLLs and CI's are the same bytes (scripts/check-windows-reproducible.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WINDOWS_BUILD_DIR:-$root/build-windows}"
bash "$root/scripts/install-deps.sh" --windows
cache="${VYR_DEPS_CACHE:-$HOME/.cache/vyr-tessivaline}"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" -DVYR_BUILD_BENCH=OFF \
  -DVYR_GLEW_SOURCE_DIR="$cache/glew-2.2.0" \
  -DVYR_SEGMENTATION_MODELS_DIR="$cache/selfie_segmentation-0.1.1675465747/package" \
  -DVYR_POSE_MODELS_DIR="$cache/pose-0.5.1675469404/package" "$@" >/dev/null
targets=()
for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"

# The DLLs as a host meets them: two exports, only system imports.
modules=()
for name in Vyr_Tessivaline Vyr_Passthrough Vyr_Alpha; do
  if [ -f "$build/plugins/$name.dll" ]; then modules+=("$build/plugins/$name.dll"); fi
done
bash "$root/scripts/check-windows-module.sh" "${modules[@]}"
echo "Windows build: $build/plugins/Vyr_Tessivaline.dll, $build/plugins/Vyr_Alpha.dll"
