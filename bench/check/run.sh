#!/usr/bin/env bash
# How long `ffglhost check` takes: on our two plug-ins, the pass-through, the clean check
# fixture (frames that cost nothing) and the fixture whose frames take 200 ms each, best of
# RUNS each. The clean fixture's time is mostly the second the check waits, at 30 frames a
# second, for the GL objects to settle; a plug-in's time is roughly that plus about 55 of its
# frames plus its warm-up and shader compilation for each instance; the slow fixture's excess
# over the clean one shows how many frames.
#   bash bench/check/run.sh            (BUILD_DIR defaults to build/, RUNS to 3)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
runs="${RUNS:-3}"
host="$build/headless/ffglhost"
plugins=(
  "$build/plugins/Vyr_Tessivaline.so"
  "$build/plugins/Vyr_Alpha.so"
  "$build/plugins/Vyr_Passthrough.so"
  "$build/tests/headless/check_fault_none.so"
  "$build/tests/headless/check_fault_slow_frames.so"
)
for needed in "$host" "${plugins[@]}"; do
  [ -e "$needed" ] || { echo "missing $needed: build first (scripts/build.sh, with the tests)" >&2; exit 1; }
done

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

declare -A fastest
for plugin in "${plugins[@]}"; do
  times=()
  for _ in $(seq "$runs"); do times+=("$(seconds "$host" check -q "$plugin")"); done
  fastest[$plugin]="$(best "${times[@]}")"
  printf '%-32s %6.2f s\n' "$(basename "$plugin")" "${fastest[$plugin]}"
done
clean="${fastest[$build/tests/headless/check_fault_none.so]}"
slow="${fastest[$build/tests/headless/check_fault_slow_frames.so]}"
printf 'slow fixture / clean fixture: %.1f (frames of 200 ms add %.1f s, about %.0f frames)\n' \
  "$(echo "$slow / $clean" | bc -l)" "$(echo "$slow - $clean" | bc -l)" "$(echo "($slow - $clean) / 0.2" | bc -l)"
