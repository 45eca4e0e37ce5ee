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

# The DLLs as a host meets them: two exports, only system imports.
bash "$root/scripts/check-windows-module.sh" "$build/plugins/Vyr_Tessivaline.dll" "$build/plugins/Vyr_Passthrough.dll" \
  "$build/plugins/Vyr_Alpha.dll"

# What a Windows user downloads: the effect's DLL and Vyr Alpha's beside it, the README's
# Windows section, and the licence texts of what is linked into them (GLEW; the MinGW-w64
# runtime with winpthreads; the segmentation models compiled into Vyr Alpha, Apache-2.0, with a
# notice of where they come from; GCC's runtime libraries are under the GCC Runtime Library
# Exception and need no notice).
dist="$root/dist"
stage="$build/dist/Vyr_Tessivaline"
rm -rf "$stage" && mkdir -p "$stage" "$dist"
cp "$build/plugins/Vyr_Tessivaline.dll" "$build/plugins/Vyr_Alpha.dll" "$stage/"
sed -n '/^<!-- windows-users -->$/,/^<!-- \/windows-users -->$/p' "$root/README.md" | sed '1d;$d' >"$stage/README-Windows.txt"
cp "$cache/glew-2.2.0/LICENSE.txt" "$stage/LICENSE-GLEW.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/LICENSE-MinGW-w64-runtime.txt"
cp /usr/share/common-licenses/Apache-2.0 "$stage/LICENSE-selfie-segmentation-models.txt"
cat >"$stage/NOTICE-selfie-segmentation-models.txt" <<'NOTICE'
Vyr_Alpha.dll contains a person-segmentation model of MediaPipe Selfie Segmentation
(https://google.github.io/mediapipe/solutions/selfie_segmentation), selfie_segmentation.tflite,
taken from the npm package @mediapipe/selfie_segmentation, version 0.1.1675465747 (whose
selfie_segmentation_landscape.tflite the project's tests also use).

Its operations and weights are compiled into Vyr_Alpha.dll as constants when it is built;
the DLL reads no model file at run time. The models are licensed under the Apache License,
Version 2.0; its text is in LICENSE-selfie-segmentation-models.txt.
NOTICE
rm -f "$dist/Vyr_Tessivaline-windows-x64.zip"
(cd "$build/dist" && zip -qr -X "$dist/Vyr_Tessivaline-windows-x64.zip" Vyr_Tessivaline)
echo "Windows build: $build/plugins/Vyr_Tessivaline.dll, $build/plugins/Vyr_Alpha.dll"
echo "Package:       $dist/Vyr_Tessivaline-windows-x64.zip"
