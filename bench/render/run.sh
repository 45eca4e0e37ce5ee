#!/usr/bin/env bash
# Render-tool overhead: a 1280x720, 10-second H.264 clip rendered through the pass-through
# plug-in to H.264, against ffmpeg decoding and encoding the same clip alone with the same
# encoder settings, measured back to back (best of RUNS each). Prints both times and the ratio;
# the goal is a ratio of at most 1.5.
#   bash bench/render/run.sh            (BUILD_DIR defaults to build/, RUNS to 3)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
runs="${RUNS:-3}"
host="$build/headless/ffglhost"
plugin="$build/plugins/Vyr_Passthrough.so"
work="$(mktemp -d /tmp/render-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

for needed in "$host" "$plugin"; do
  [ -e "$needed" ] || { echo "missing $needed: build first (scripts/build.sh)" >&2; exit 1; }
done

echo "Generating a 1280x720, 10 s, 30 fps H.264 clip of synthetic people..."
"$host" synth -o "$work/clip.mp4" -s 1280x720 --seconds 10 --fps 30 --people 4 --background textured -q

# The encoder settings ffglhost uses for .mp4 (headless/tool/VideoEncoder.cpp).
encoder=(-c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p)

seconds() { local start end; start=$(date +%s.%N); "$@"; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

ffmpeg_times=()
render_times=()
for ((run = 1; run <= runs; ++run)); do
  ffmpeg_times+=("$(seconds ffmpeg -v error -nostdin -y -i "$work/clip.mp4" "${encoder[@]}" "$work/ffmpeg.mp4")")
  render_times+=("$(seconds "$host" render "$plugin" -i "$work/clip.mp4" -o "$work/render.mp4" -q)")
  printf 'run %d: ffmpeg alone %.2f s, ffglhost render %.2f s, ratio %.2f\n' "$run" "${ffmpeg_times[-1]}" \
    "${render_times[-1]}" "$(echo "${render_times[-1]} / ${ffmpeg_times[-1]}" | bc -l)"
done
ffmpeg_best=$(best "${ffmpeg_times[@]}")
render_best=$(best "${render_times[@]}")
printf 'ffmpeg decode+encode: %.2f s\nffglhost render:      %.2f s\nratio:                %.2f (goal: at most 1.5)\n' \
  "$ffmpeg_best" "$render_best" "$(echo "$render_best / $ffmpeg_best" | bc -l)"
