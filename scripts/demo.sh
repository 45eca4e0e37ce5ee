#!/usr/bin/env bash
# Installs what is missing, builds, generates a synthetic clip of people with their matte,
# and renders it through the Vyr Tessivaline plug-in in the headless host (no GPU or display
# needed): once with the defaults and once on a white background. Then ordinary footage with no
# matte (a street clip and a photograph from Debian's opencv-doc): Vyr Alpha finds the people
# and writes them into alpha, and the effect renders what it wrote. Writes videos, pictures and
# contact sheets under out/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$root/out"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
mkdir -p "$out"

host="$build/headless/ffglhost"
plugin="$build/plugins/Vyr_Tessivaline.so"
alpha="$build/plugins/Vyr_Alpha.so"
samples=/usr/share/doc/opencv-doc/examples/data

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


echo "Ordinary footage: Vyr Alpha (Background) on a street clip, then the effect..."
"$host" render "$alpha" --input "$samples/vtest.avi" --frames 120 --set "Mode=Background" \
  --output "$out/street_alpha.mov"
"$host" render "$plugin" --input "$out/street_alpha.mov" \
  --output "$out/street_vyr_tessivaline.mp4" --sheet "$out/street_vyr_tessivaline_sheet.png"
echo "...and the effect alone on the same clip, for comparison"
"$host" render "$plugin" --input "$samples/vtest.avi" --frames 120 \
  --output "$out/street_effect_alone.mp4" --sheet "$out/street_effect_alone_sheet.png"
echo "Ordinary footage: Vyr Alpha (Person) on a photograph, then the effect..."
"$host" render "$alpha" --input "$samples/messi5.jpg" --output "$out/photo_alpha.png"
"$host" render "$plugin" --input "$out/photo_alpha.png" --output "$out/photo_vyr_tessivaline.png"

echo
echo "Input clip:      $out/people.mov (boxes: $out/people.boxes.csv)"
echo "Defaults:        $out/vyr_tessivaline_default.mp4"
echo "                 $out/vyr_tessivaline_default_sheet.png (input left, output right)"
echo "White backdrop:  $out/vyr_tessivaline_white.mp4"
echo "                 $out/vyr_tessivaline_white_sheet.png"
echo "Street clip:     $out/street_alpha.mov (Vyr Alpha: the people in alpha)"
echo "                 $out/street_vyr_tessivaline.mp4, $out/street_vyr_tessivaline_sheet.png"
echo "                 $out/street_effect_alone.mp4 (the effect without Vyr Alpha)"
echo "Photograph:      $out/photo_alpha.png, $out/photo_vyr_tessivaline.png"
echo
echo "On a desktop, to tune it live: $host preview $plugin -i $out/people.mov"
