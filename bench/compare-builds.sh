#!/usr/bin/env bash
# Frame cost of two builds measured in one sitting: the pipeline bench (whole frames and the
# fields stage), its crowd mode (the main pass with twelve tracked people against "Max Blobs"
# 1) and the debris bench, each run from the first build and then from the second, back to
# back, so that both see the same machine in the same state. Prints every table under the
# build it came from.
#   bash bench/compare-builds.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR
# Each build needs the targets pipeline_bench and debris_bench (and the plug-ins they load).
# The crowd mode is run from the second build's bench (an older bench may not have it), once
# with each build's plug-in.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BEFORE_BUILD_DIR AFTER_BUILD_DIR" >&2
  exit 2
fi
before="$(cd "$1" && pwd)"
after="$(cd "$2" && pwd)"
for build in "$before" "$after"; do
  for bench in bench/pipeline/pipeline_bench bench/debris/debris_bench; do
    [ -x "$build/$bench" ] || { echo "missing $build/$bench: build the benchmarks first" >&2; exit 1; }
  done
done

run() {
  local label="$1" build="$2"
  shift 2
  echo "---- $label ($build): $*"
  "$build/$@" || echo "(failed or not available in this build)"
}

echo "machine: $(nproc) cores, $(uname -r); $(date -u '+%Y-%m-%d %H:%M UTC')"
run before "$before" bench/pipeline/pipeline_bench
run after "$after" bench/pipeline/pipeline_bench
# The crowd mode takes the plug-in file, so the second build's bench measures both plug-ins.
run before "$after" bench/pipeline/pipeline_bench crowd 3 "$before/plugins/Vyr_Tessivaline.so"
run after "$after" bench/pipeline/pipeline_bench crowd 3 "$after/plugins/Vyr_Tessivaline.so"
run before "$before" bench/debris/debris_bench
run after "$after" bench/debris/debris_bench
