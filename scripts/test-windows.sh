#!/usr/bin/env bash
# Cross-builds for Windows (installing what is missing) and runs the Windows test programs
# under Wine, on an Xvfb display that this script starts and stops.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WINDOWS_BUILD_DIR:-$root/build-windows}"
bash "$root/scripts/build-windows.sh"

display=""
for number in $(seq 91 140); do
  if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then display=":$number"; break; fi
done
[ -n "$display" ] || { echo "no free X display number for Xvfb" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
stop() {
  WINEPREFIX="$build/wine/prefix" /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap stop EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display"

# A fresh prefix takes a few seconds to create; do it once, before tests run side by side.
# Waiting for the server to end lets the prefix's own services finish starting first.
"$build/wine-run.sh" wineboot --init >/dev/null 2>&1 || true
WINEPREFIX="$build/wine/prefix" timeout 60 /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true
cd "$build"
ctest --output-on-failure -j2 --timeout 600
