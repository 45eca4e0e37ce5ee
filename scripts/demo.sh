#!/usr/bin/env bash
# Installs what is missing, builds, generates a synthetic clip of people with their matte,
# and renders it through the Vyr Tessivaline plug-in in the headless host (no GPU or display
# needed): once with the defaults and once on a white background. Writes videos and contact
# sheets under out/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$root/out"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
mkdir -p "$out"

host="$build/headless/ffglhost"
plugin="$build/plugins/Vyr_Tessivaline.so"

# 4 seconds of three people walking, turning and dancing, 640x360 at 30 fps, the matte in
# alpha (ProRes 4444), with every person's bounding box beside it.
"$host" synth --output "$out/people.mov" --size 640x360 --seconds 4 --fps 30 --people 3 --seed 1

"$host" info "$plugin"
echo
echo "Rendering with the defaults..."
"$host" render "$plugin" --input "$out/people.mov" \
  --output "$out/vyr_tessivaline_default.mp4" --sheet "$out/vyr_tessivaline_default_sheet.png"
echo "Rendering on a white background..."
"$host" render "$plugin" --input "$out/people.mov" --set "Background=White" \
  --output "$out/vyr_tessivaline_white.mp4" --sheet "$out/vyr_tessivaline_white_sheet.png"

echo
echo "Input clip:      $out/people.mov (boxes: $out/people.boxes.csv)"
echo "Defaults:        $out/vyr_tessivaline_default.mp4"
echo "                 $out/vyr_tessivaline_default_sheet.png (input left, output right)"
echo "White backdrop:  $out/vyr_tessivaline_white.mp4"
echo "                 $out/vyr_tessivaline_white_sheet.png"
echo
echo "On a desktop, to tune it live: $host preview $plugin -i $out/people.mov"
