#!/usr/bin/env bash
# Render-tool overhead: clips rendered through the pass-through plug-in to H.264, against
# ffmpeg decoding and encoding the same clip alone with the same encoder settings, measured
# back to back (best of RUNS each), for both colour paths:
#   rgba    ffmpeg converts YUV to RGBA and back (what the default does on a software rasterizer)
#   planar  YUV planes through the pipes, colour converted in GL
# Clips:
#   readme   the README's: 1280x720, 10 s at 30 fps, synthetic people on a textured backdrop
#   second   ffmpeg's testsrc2 (gradients, colour bars, moving text) at 1920x1080, 5 s at 30 fps
# Prints each run, then per clip the best times and the ratios to ffmpeg alone.
#   bash bench/render/run.sh            (BUILD_DIR defaults to build/, RUNS to 3, CLIPS to "readme second")
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
runs="${RUNS:-3}"
clips="${CLIPS:-readme second}"
host="$build/headless/ffglhost"
plugin="$build/plugins/Vyr_Passthrough.so"
work="$(mktemp -d /tmp/render-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

for needed in "$host" "$plugin"; do
  [ -e "$needed" ] || { echo "missing $needed: build first (scripts/build.sh)" >&2; exit 1; }
done

# The encoder settings ffglhost uses for .mp4 (headless/media/VideoEncoder.cpp).
encoder=(-c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p)

seconds() { local start end; start=$(date +%s.%N); "$@"; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
best() { printf '%s\n' "$@" | sort -g | head -1; }
ratio() { echo "$1 / $2" | bc -l; }

make_clip() {
  case "$1" in
    readme)
      echo "Clip readme: 1280x720, 10 s, 30 fps H.264 of synthetic people on a textured backdrop"
      "$host" synth -y -o "$work/readme.mp4" -s 1280x720 --seconds 10 --fps 30 --people 4 --background textured -q ;;
    second)
      echo "Clip second: 1920x1080, 5 s, 30 fps H.264 of ffmpeg's testsrc2"
      ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -t 5 "${encoder[@]}" "$work/second.mp4" ;;
    *) echo "unknown clip $1 (readme or second)" >&2; exit 1 ;;
  esac
}

summary=()
for clip in $clips; do
  make_clip "$clip"
  input="$work/$clip.mp4"
  ffmpeg_times=() rgba_times=() planar_times=()
  for ((run = 1; run <= runs; ++run)); do
    ffmpeg_times+=("$(seconds ffmpeg -v error -nostdin -y -i "$input" "${encoder[@]}" "$work/ffmpeg.mp4")")
    rgba_times+=("$(seconds "$host" render "$plugin" -i "$input" -o "$work/rgba.mp4" --colour-path rgba -q -y)")
    planar_times+=("$(seconds "$host" render "$plugin" -i "$input" -o "$work/planar.mp4" --colour-path planar -q -y)")
    printf '%s run %d: ffmpeg alone %.2f s, render rgba %.2f s (%.2f), render planar %.2f s (%.2f)\n' "$clip" "$run" \
      "${ffmpeg_times[-1]}" "${rgba_times[-1]}" "$(ratio "${rgba_times[-1]}" "${ffmpeg_times[-1]}")" \
      "${planar_times[-1]}" "$(ratio "${planar_times[-1]}" "${ffmpeg_times[-1]}")"
  done
  f=$(best "${ffmpeg_times[@]}") r=$(best "${rgba_times[@]}") p=$(best "${planar_times[@]}")
  summary+=("$(printf '%-7s ffmpeg alone %6.2f s | render rgba %6.2f s, ratio %.2f | render planar %6.2f s, ratio %.2f' \
    "$clip" "$f" "$r" "$(ratio "$r" "$f")" "$p" "$(ratio "$p" "$f")")")
done
echo "Best of $runs (goal: a ratio of at most 1.4 on readme, 1.5 on second):"
printf '%s\n' "${summary[@]}"
