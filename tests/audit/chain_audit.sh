#!/usr/bin/env bash
# A chain keeps its frames on the GPU: traced with apitrace, `ffglhost render A B` reads back
# from GL exactly what the plug-in alone does (the output, once a frame), and makes its GL
# objects once: a render of twice the frames makes no more of them.
#
#   chain_audit.sh APITRACE FFGLHOST PLUGIN WORKDIR
#
# Exits with 77 (which CTest reports as skipped), after printing why, when APITRACE is not an
# executable or no GL context can be made.
set -euo pipefail
apitrace="$1"; host="$2"; plugin="$3"; work="$4"
readonly kSkipped=77
if [[ ! -x "$apitrace" ]]; then
  echo "skipped: apitrace was not found when the build was configured ('$apitrace')"
  exit $kSkipped
fi
rm -rf "$work"; mkdir -p "$work"
"$host" synth -q -o "$work/in.png" -s 64x36 -n 1 >/dev/null 2>&1 || true
if ! "$host" render "$plugin" -q -i "$work/in.png" -o "$work/probe.png" >"$work/probe.log" 2>&1; then
  if grep -q 'context' "$work/probe.log"; then echo "skipped: $(head -1 "$work/probe.log")"; exit $kSkipped; fi
  cat "$work/probe.log"; exit 1
fi

# Calls in a trace: "readbacks" (glReadPixels into client memory, glGetTexImage) or "made"
# (glGen*, glCreate*).
count() {
  "$apitrace" dump --color=never --call-nos=no "$1" | awk -v what="$2" '
    { call = $0; sub(/\(.*/, "", call) }
    what == "readbacks" && ((call == "glReadPixels" && $0 !~ /pixels = (NULL|0)\)/) || call == "glGetTexImage") { n++ }
    what == "made" && call ~ /^gl(Gen|Create)/ { n++ }
    END { print n + 0 }'
}

run() {  # name frames plug-in...
  local name="$1" frames="$2"; shift 2
  # The host makes its contexts with EGL, which apitrace follows as the "egl" API.
  "$apitrace" trace --api egl --output "$work/$name.trace" "$host" render "$@" -q -i "$work/in.png" \
    -o "$work/${name}_%d.png" -n "$frames" >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; exit 1; }
}

run single 4 "$plugin"
run chain 4 "$plugin" "$plugin"
run longer 8 "$plugin" "$plugin"
single=$(count "$work/single.trace" readbacks)
chain=$(count "$work/chain.trace" readbacks)
made=$(count "$work/chain.trace" made)
madeLonger=$(count "$work/longer.trace" made)
echo "read back from GL: alone $single calls, in a chain of two $chain calls (4 frames)"
echo "GL objects made by a chain of two: $made for 4 frames, $madeLonger for 8"
status=0
if ((chain != single)); then echo "the chain reads frames back between its plug-ins"; status=1; fi
if ((made != madeLonger)); then echo "the chain makes GL objects frame by frame"; status=1; fi
exit $status
