#!/usr/bin/env bash
# Steady-state frame audit: traces the plug-in's GL calls with apitrace and checks that, after
# the first frames, a frame creates no GL object, makes no call that waits for the GPU, and
# makes the same number of GL calls every frame. Prints the calls per steady frame.
#
#   frame_audit.sh APITRACE DRIVER MODULE WORKDIR SCENARIO...
#
# A scenario is "name|Parameter=value|...": a run of the module with those settings (by name or
# display name, options by label), traced on its own; "name|" runs the defaults.
#
# Exits with 77 (which CTest reports as skipped), after printing why, when APITRACE is not an
# executable (apitrace was not found when the build was configured) or the driver gets no GL
# context.
set -euo pipefail
apitrace="$1"; driver="$2"; module="$3"; work="$4"
shift 4
scenarios=("$@")
readonly kSkipped=77
if [[ ! -x "$apitrace" ]]; then
  echo "skipped: apitrace was not found when the build was configured ('$apitrace');" \
       "install it (Debian package apitrace) and configure again"
  exit $kSkipped
fi
mkdir -p "$work"

if ((${#scenarios[@]} == 0)); then
  echo "no scenario given"; exit 2
fi

status=0
for scenario in "${scenarios[@]}"; do
  IFS='|' read -r -a parts <<<"$scenario"
  name="${parts[0]}"
  settings=("${parts[@]:1}")
  trace="$work/$name.trace"
  rm -f "$trace"
  traced=0
  "$apitrace" trace --api gl --output "$trace" "$driver" "$module" "${settings[@]}" >"$work/$name.log" 2>&1 ||
    traced=$?
  if ((traced == kSkipped)); then
    echo "skipped: $(grep -m1 '^no GL context' "$work/$name.log")"
    exit $kSkipped
  elif ((traced != 0)); then
    echo "$name: the traced run failed"; cat "$work/$name.log"; status=1; continue
  fi
  "$apitrace" dump --color=never --call-nos=no "$trace" >"$work/$name.txt"
  # Frames lie between the driver's glLineWidth markers; the host's own calls
  # around the plug-in (time, framebuffer binding) are part of each frame and the same each time.
  # Shaders and programs count as created objects like any other: every program is compiled
  # when the instance starts or in its first frames, never in a steady one.
  report=$(awk -v name="$name" '
    /^glLineWidth\(/ { if (frame >= 1) { counts[frame] = n } frame++; n = 0; next }
    frame >= 1 {
      n++
      call = $0; sub(/\(.*/, "", call)
      if (call ~ /^gl(Gen|Create)/) created[frame] = created[frame] " " call
      if (call == "glFinish" || call == "glFlush") waits[frame] = waits[frame] " " call
      if (call == "glClientWaitSync" && $0 !~ /timeout = 0\)/) waits[frame] = waits[frame] " glClientWaitSync(timeout)"
      if (call == "glWaitSync") waits[frame] = waits[frame] " glWaitSync"
      if (call ~ /^glGetQueryObject/ && $0 ~ /GL_QUERY_RESULT[^_]/) waits[frame] = waits[frame] " " call "(GL_QUERY_RESULT)"
      if (call == "glReadPixels" && $0 !~ /pixels = (NULL|0)\)/) readbacks[frame] = readbacks[frame] " glReadPixels(client memory)"
      if (call == "glGetTexImage") readbacks[frame] = readbacks[frame] " glGetTexImage"
    }
    END {
      bad = 0; min = 1e9; max = 0
      for (f = 1; f < frame; f++) {
        if (counts[f] < min) min = counts[f]; if (counts[f] > max) max = counts[f]
        if (created[f] != "") { print name ": frame " f " creates:" created[f]; bad = 1 }
        if (waits[f] != "") { print name ": frame " f " waits:" waits[f]; bad = 1 }
        if (readbacks[f] != "") { print name ": frame " f " reads back:" readbacks[f]; bad = 1 }
      }
      printf "%s: %d steady frames, %d to %d GL calls per frame\n", name, frame - 1, min, max
      if (min != max) { print name ": the number of GL calls changes from frame to frame"; bad = 1 }
      exit bad
    }' "$work/$name.txt") || status=1
  echo "$report"
done
exit $status
