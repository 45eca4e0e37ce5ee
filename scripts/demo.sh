#!/usr/bin/env bash
# The main job: installs what is missing, builds the two plug-ins and the headless host (not
# the tests), and renders ordinary footage with no matte anywhere through the chain a VJ
# stacks: Vyr Alpha finds the people and writes them into alpha, Vyr Tessivaline turns them
# into its bodies. Debian's opencv-doc gives the footage: a street clip (vtest.avi, Vyr Alpha
# learning the background) and a photograph of a person (messi5.jpg as a short still clip, Vyr
# Alpha's person network). The effect alone on the street clip shows what the matte brings;
# the synthetic performers, which carry their own matte, are the quick third case. No GPU or
# display needed. Writes videos and contact sheets under out/, replacing earlier ones.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$root/out"

bash "$root/scripts/install-deps.sh"
BUILD_TARGETS="ffglhost Vyr_Tessivaline Vyr_Alpha" bash "$root/scripts/build.sh"
mkdir -p "$out"

host="$build/headless/ffglhost"
plugin="$build/plugins/Vyr_Tessivaline.so"
alpha="$build/plugins/Vyr_Alpha.so"
samples=/usr/share/doc/opencv-doc/examples/data

"$host" info "$alpha"
"$host" info "$plugin"
echo
echo "Street clip: Vyr Alpha (Background) then Vyr Tessivaline..."
"$host" render "$alpha" "$plugin" -y --input "$samples/vtest.avi" --frames 120 --set "Mode=Background" \
  --output "$out/street_vyr_tessivaline.mp4" --sheet "$out/street_vyr_tessivaline_sheet.png"
echo "...and the effect alone on the same clip, with its defaults, for comparison"
"$host" render "$plugin" -y --input "$samples/vtest.avi" --frames 120 \
  --output "$out/street_effect_alone.mp4" --sheet "$out/street_effect_alone_sheet.png"

echo "Photograph as a 2-second still clip: Vyr Alpha (Person) then Vyr Tessivaline..."
"$host" render "$alpha" "$plugin" -y --input "$samples/messi5.jpg" --frames 60 --set "Mode=Person" \
  --output "$out/photo_vyr_tessivaline.mp4" --sheet "$out/photo_vyr_tessivaline_sheet.png" --sheet-rows 2

echo "Synthetic performers (their matte in alpha): the effect with its defaults..."
"$host" synth -y --output "$out/people.mov" --size 640x360 --seconds 4 --fps 30 --people 3 --seed 1
"$host" render "$plugin" -y --input "$out/people.mov" \
  --output "$out/vyr_tessivaline_default.mp4" --sheet "$out/vyr_tessivaline_default_sheet.png"

echo
echo "Street clip:     $out/street_vyr_tessivaline.mp4 (Vyr Alpha > Vyr Tessivaline)"
echo "                 $out/street_vyr_tessivaline_sheet.png (input left, output right)"
echo "                 $out/street_effect_alone.mp4, $out/street_effect_alone_sheet.png (the effect alone)"
echo "Photograph:      $out/photo_vyr_tessivaline.mp4, $out/photo_vyr_tessivaline_sheet.png"
echo "Performers:      $out/people.mov (boxes: $out/people.boxes.csv)"
echo "                 $out/vyr_tessivaline_default.mp4, $out/vyr_tessivaline_default_sheet.png"
echo
echo "On a desktop, to tune the chain live:"
echo "  $host preview $alpha $plugin -i $samples/vtest.avi --set Mode=Background"
