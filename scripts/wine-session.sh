# Sourced by the scripts that run Windows programs under Wine: starts Xvfb on a free display
# (Mesa's llvmpipe gives Wine's programs a WGL OpenGL 4.x core context there), exports DISPLAY,
# creates the build's Wine prefix once, and stops both when the sourcing script exits.
#
#   build=/path/to/build-windows; source scripts/wine-session.sh
display=""
for number in $(seq 91 140); do
  if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then display=":$number"; break; fi
done
[ -n "$display" ] || { echo "no free X display number for Xvfb" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
stop_wine_session() {
  WINEPREFIX="$build/wine/prefix" /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap stop_wine_session EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display"

# A fresh prefix takes a few seconds to create; do it once, before programs run side by side.
# Waiting for the server to end lets the prefix's own services finish starting first.
"$build/wine-run.sh" wineboot --init >/dev/null 2>&1 || true
WINEPREFIX="$build/wine/prefix" timeout 60 /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true
