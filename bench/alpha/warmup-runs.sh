#!/usr/bin/env bash
# Vyr Alpha's first frames (alpha_warmup_bench) with a cold and a warm shader cache, with the
# warm-up's slice and with every program made in the first frame (VYR_ALPHA_WARM_UP_MS=0, as
# before the warm-up), on Linux, and under Wine with the Windows build when it is there.
# A cold cache is Mesa's cache turned off; a warm one a cache of this script's own, filled by a
# run before the measured one.
#
#   bench/alpha/warmup-runs.sh [mode: 0 Person, 1 Background, 2 Person + Background]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
linux="${BUILD_DIR:-$root/build}/bench/alpha/alpha_warmup_bench"
build="${WINDOWS_BUILD_DIR:-$root/build-windows}"
mode="${1:-0}"
cache="$(mktemp -d)"
trap 'rm -rf "$cache"' EXIT

runs() {  # runs "label" command...
  local label="$1"; shift
  for slice in 4 0; do
    echo "== $label, cold cache, VYR_ALPHA_WARM_UP_MS=$slice"
    MESA_SHADER_CACHE_DISABLE=true VYR_ALPHA_WARM_UP_MS=$slice "$@" "$mode" | tail -n +2
    rm -rf "${cache:?}"/*
    MESA_SHADER_CACHE_DIR="$cache" VYR_ALPHA_WARM_UP_MS=$slice "$@" "$mode" >/dev/null
    echo "== $label, warm cache, VYR_ALPHA_WARM_UP_MS=$slice"
    MESA_SHADER_CACHE_DIR="$cache" VYR_ALPHA_WARM_UP_MS=$slice "$@" "$mode" | tail -n +2
  done
}

runs Linux "$linux"
if [ -x "$build/bench/alpha/alpha_warmup_bench.exe" ]; then
  source "$root/scripts/wine-session.sh"
  runs Wine "$build/wine-run.sh" "$build/bench/alpha/alpha_warmup_bench.exe"
fi
