#!/usr/bin/env bash
# Installs what is missing, builds, and renders a demo picture through the Vyr Tessivaline
# plug-in in the headless host (no GPU or display needed). Results go to out/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$root/out"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
mkdir -p "$out/demo"

# A generated picture: a test pattern cut out by a person-shaped alpha matte (head and body).
input="$out/demo_input.png"
ffmpeg -v error -y -f lavfi \
  -i "testsrc2=size=1280x720:rate=1,format=gbrap,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='255*max(lt(hypot((X-640)/180\,(Y-400)/290)\,1)\,lt(hypot((X-640)/90\,(Y-120)/90)\,1))'" \
  -frames:v 1 "$input"

"$build/headless/ffglhost" info "$build/plugins/Vyr_Tessivaline.so"
"$build/headless/ffglhost" render "$build/plugins/Vyr_Tessivaline.so" \
  --input "$input" --output "$out/demo/frame_%04d.png" --frames 30 --fps 30
cp "$out/demo/frame_0029.png" "$out/vyr_tessivaline_demo.png"
echo
echo "Input:  $input"
echo "Output: $out/vyr_tessivaline_demo.png (all frames in $out/demo/)"
