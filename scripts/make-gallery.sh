#!/usr/bin/env bash
# Makes the settings gallery, docs/settings.md: for every parameter of Vyr Tessivaline and Vyr
# Alpha, as `ffglhost info` lists them, its range, its default, what it does (hand-written in
# docs/gallery/meanings.tsv) and a strip of pictures of one frame at its minimum, default and
# maximum (an option: every choice; an event: before and after it is pressed). The pictures go
# to docs/gallery/<plug-in>/, made anew on every run.
#
#   BUILD_DIR       the build to take the programs from (default: build/)
#   FFGLHOST        the headless host (default: $BUILD_DIR/headless/ffglhost)
#   VYR_PLUGIN_DIR  the folder that holds Vyr_Tessivaline.so and Vyr_Alpha.so
#                   (default: $BUILD_DIR/plugins)
#   OPENCV_SAMPLES  Debian opencv-doc's sample folder, for messi5.jpg and vtest.avi
#   GALLERY_JOBS    renders run at once (default: the number of processors)
#
# ffglhost render tells the plug-ins that it renders offline: the shader clock follows the
# host's time, Vyr Alpha makes all of its programs in the first frame (every picture is a
# complete frame), and every run gives the same pictures, byte for byte. Needs ffmpeg (scaling,
# the checkerboard under transparent parts, JPEG).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
host="${FFGLHOST:-$build/headless/ffglhost}"
plugin_dir="${VYR_PLUGIN_DIR:-$build/plugins}"
samples="${OPENCV_SAMPLES:-/usr/share/doc/opencv-doc/examples/data}"
docs="$root/docs"
gallery="$docs/gallery"
meanings="$gallery/meanings.tsv"
page="$docs/settings.md"
jobs="${GALLERY_JOBS:-$(nproc)}"

for needed in "$host" "$plugin_dir/Vyr_Tessivaline.so" "$plugin_dir/Vyr_Alpha.so" "$samples/messi5.jpg" \
  "$samples/vtest.avi" "$meanings"; do
  if [ ! -e "$needed" ]; then
    echo "make-gallery.sh: $needed is missing (build first; the samples come with Debian's opencv-doc," \
      "which scripts/install-deps.sh installs)" >&2
    exit 1
  fi
done
command -v ffmpeg >/dev/null || { echo "make-gallery.sh: ffmpeg is needed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
started=$SECONDS

# ---------------------------------------------------------------- the inputs
# performers: frames 20 to 45 of a 46-frame clip of the synthetic performers (seed 1), so that
#             the tracker has found everyone by the last frame, which the pictures show.
# photo:      messi5.jpg, 8 frames of the still (the matte settles in the first few).
# street:     vtest.avi's first 90 frames (9 s at 10 fps: the background is learnt by then),
#             cropped to the path where people walk.
# photo-alpha, street-alpha: the same through Vyr Alpha in front (its defaults), which hands the
#             plug-in the people with their matte; the plug-in's settings then go to the second
#             plug-in of the chain.
mkdir -p "$work/performers_all" "$work/performers"
"$host" synth -q -y -o "$work/performers_all/p_%04d.png" --size 240x135 --frames 46 --people 3 --seed 1
for frame in $(seq 20 45); do
  cp "$work/performers_all/p_$(printf %04d "$frame").png" "$work/performers/p_$(printf %04d $((frame - 20))).png"
done

input_file() {
  case "$1" in
    performers) echo "$work/performers/p_%04d.png" ;;
    photo | photo-alpha) echo "$samples/messi5.jpg" ;;
    street | street-alpha) echo "$samples/vtest.avi" ;;
  esac
}
input_frames() {
  case "$1" in performers) echo 26 ;; photo | photo-alpha) echo 8 ;; street | street-alpha) echo 90 ;; esac
}
# ffmpeg filter that brings a rendered frame to the gallery's size.
input_framing() {
  case "$1" in
    performers) echo "scale=240:135:flags=area" ;;
    photo | photo-alpha) echo "scale=240:150:flags=area" ;;
    street | street-alpha) echo "crop=480:270:150:40,scale=240:135:flags=area" ;;
  esac
}
# The frame an event is pressed at, for each input: the strip shows the frame before it, the
# frame after it and the last frame.
press_frame() {
  case "$1" in performers) echo 15 ;; photo | photo-alpha) echo 4 ;; street | street-alpha) echo 80 ;; esac
}

# ---------------------------------------------------------------- reading `ffglhost info`
# One line per parameter: name, display name, type, default, minimum, maximum and the option
# labels joined by "|", separated by tabs. The table's columns are found from its header.
parameters_of() {
  "$host" info "$1" | awk '
    function trim(text) { sub(/^ +/, "", text); sub(/ +$/, "", text); return text }
    /^Parameters \(/ { table = 1; next }
    table && /^ *# +Name +Display name/ {
      name = index($0, "Name"); display = index($0, "Display name"); type = index($0, "Type")
      default_ = index($0, "Default"); range = index($0, "Range"); notes = index($0, "Notes")
      next
    }
    table && name && NF {
      low = ""; high = ""
      span = trim(notes ? substr($0, range, notes - range) : substr($0, range))
      split(span, ends, / \.\. /)
      labels = ""
      if (notes) {
        note = trim(substr($0, notes))
        if (note ~ /^options: /) {
          labels = substr(note, 10) ", "
          gsub(/ \([0-9]+\), /, "|", labels)
          sub(/\|$/, "", labels)
        }
      }
      printf "%s\t%s\t%s\t%s\t%s\t%s\t%s\n", trim(substr($0, name, display - name)),
        trim(substr($0, display, type - display)), trim(substr($0, type, default_ - type)),
        trim(substr($0, default_, range - default_)), ends[1], ends[2], labels
    }'
}

plugin_name_of() { "$host" info "$1" | awk '/^Plug-in / { sub(/^Plug-in +/, ""); print; exit }'; }

# ---------------------------------------------------------------- pictures
slug() {
  local text="$1"
  text="${text//%/pc}"
  text="${text//+/plus}"
  [[ "$text" == -* ]] && text="minus${text#-}"
  echo "$text" | tr 'A-Z' 'a-z' | sed -E 's/[^a-z0-9_]+/-/g; s/^-+//; s/-+$//'
}

# The picture's file name (under docs/gallery/) for a plug-in, an input and settings.
picture_name() {
  local folder="$1" input="$2"
  shift 2
  local name="$input" setting
  for setting in "$@"; do name="$name-$(slug "${setting%%=*}")-$(slug "${setting#*=}")"; done
  [ $# -eq 0 ] && name="$name-default"
  echo "$folder/$name.jpg"
}

# A grey checkerboard of 6-pixel squares the size of the picture, under its transparent parts.
square='if(mod(floor(X/6)+floor(Y/6)\,2)\,72\,52)'
checkerboard="geq=r='$square':g='$square':b='$square':a=255"

# Renders one strip's frames: render PLUGIN INPUT "FRAME=PICTURE ..." [NAME=VALUE ...]. Each
# picture is the frame flattened over a grey checkerboard and stored as a small JPEG. Runs in
# the background, $jobs renders at a time; a render that fails leaves a mark that ends the
# script once all have finished.
declare -A made=()
renders=0
render() {
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  local out="$work/render$renders"
  renders=$((renders + 1))
  mkdir -p "$out"
  render_now "$out" "$@" || { echo "make-gallery.sh: failed: render $*" >&2; touch "$work/failed"; } &
}
render_now() {
  local out="$1" plugin="$2" input="$3" wanted="$4"
  shift 4
  local sets=() setting plugins=("$plugin") prefix=""
  if [[ "$input" == *-alpha ]]; then plugins=("$plugin_dir/Vyr_Alpha.so" "$plugin"); prefix="2:"; fi
  for setting in "$@"; do sets+=(--set "$prefix$setting"); done
  "$host" render "${plugins[@]}" -q -y -i "$(input_file "$input")" -n "$(input_frames "$input")" \
    -o "$out/f_%04d.png" "${sets[@]}" </dev/null
  local pair frame picture
  for pair in $wanted; do
    frame="${pair%%=*}"
    picture="${pair#*=}"
    mkdir -p "$(dirname "$gallery/$picture")"
    ffmpeg -nostdin -loglevel error -y -i "$out/f_$(printf %04d "$frame").png" -filter_complex \
      "[0]$(input_framing "$input"),format=rgba,split[picture][size];[size]$checkerboard[board];[board][picture]overlay=format=auto,format=rgb24" \
      -frames:v 1 -q:v 3 "$gallery/$picture"
  done
  rm -rf "$out"
}

# ---------------------------------------------------------------- the meanings
declare -A meaning=() strip_input=() strip_setup=()
while IFS=$'\t' read -r plugin name input setup text; do
  [[ -z "$plugin" || "$plugin" == \#* ]] && continue
  meaning["$plugin/$name"]="$text"
  strip_input["$plugin/$name"]="$input"
  strip_setup["$plugin/$name"]="$setup"
done <"$meanings"

same_number() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 == b + 0) }'; }

# ---------------------------------------------------------------- one plug-in's section of the page
# Writes the summary table to $work/summary and the strips to $work/strips.
describe_plugin() {
  local stem="$1" folder="$2"
  local file="$plugin_dir/$stem.so"
  : >"$work/summary"
  : >"$work/strips"
  printf '| Setting | Range | Default | What it does |\n| --- | --- | --- | --- |\n' >>"$work/summary"
  local -A listed=()
  local name display type default low high labels
  while IFS=$'\t' read -r name display type default low high labels; do
    listed["$name"]=1
    local key="$stem/$name"
    if [ -z "${meaning[$key]+set}" ]; then
      echo "make-gallery.sh: $stem has a parameter $name that $meanings does not describe" >&2
      exit 1
    fi
    local input="${strip_input[$key]}" setup=() range shown_default
    if [ "${strip_setup[$key]}" != "-" ]; then IFS=';' read -r -a setup <<<"${strip_setup[$key]}"; fi

    # The strip: a label and the settings (or event frames) of each picture.
    local values=() captions=() alts=()
    case "$type" in
      standard)
        range="$low .. $high"
        shown_default="$default"
        if same_number "$default" "$low"; then
          values=("$low" "$high"); captions=("$low (min, default)" "$high (max)")
        elif same_number "$default" "$high"; then
          values=("$low" "$high"); captions=("$low (min)" "$high (max, default)")
        else
          values=("$low" "$default" "$high"); captions=("$low (min)" "$default (default)" "$high (max)")
        fi
        ;;
      option)
        range="${labels//|/, }"
        shown_default="$default"
        IFS='|' read -r -a values <<<"$labels"
        local label
        for label in "${values[@]}"; do
          if [ "$label" = "$default" ]; then captions+=("$label (default)"); else captions+=("$label"); fi
        done
        ;;
      boolean)
        range="off, on"
        shown_default="$([ "$default" = 1 ] && echo on || echo off)"
        values=(off on); captions=("off" "on")
        [ "$default" = 1 ] && captions[1]="on (default)" || captions[0]="off (default)"
        ;;
      event)
        range="button"
        shown_default="—"
        ;;
      *)
        echo "make-gallery.sh: $stem's $name is a $type parameter, which the gallery cannot show yet" >&2
        exit 1
        ;;
    esac

    local pictures=() value setting
    if [ "$type" = event ]; then
      local press last
      press="$(press_frame "$input")"
      last=$(($(input_frames "$input") - 1))
      local stem_name
      stem_name="$(picture_name "$folder" "$input" "${setup[@]}" "$name=pressed")"
      stem_name="${stem_name%-pressed.jpg}"
      pictures=("$stem_name-before.jpg" "$stem_name-after.jpg" "$stem_name-later.jpg")
      captions=("before pressing (frame $((press - 1)))" "just after (frame $((press + 1)))"
        "$((last - press)) frames after (frame $last)")
      alts=("$display, before pressing" "$display, just after pressing" "$display, $((last - press)) frames after pressing")
      render "$file" "$input" "$((press - 1))=${pictures[0]} $((press + 1))=${pictures[1]} $last=${pictures[2]}" \
        "${setup[@]}" "$name=off:$((press - 1)),on:$press,off:$((press + 1))"
    else
      # Several inputs ("photo-alpha+street-alpha"): each value on each, the input named under
      # the picture.
      local inputs=() strip_values=() strip_captions=() each i
      IFS='+' read -r -a inputs <<<"$input"
      for each in "${inputs[@]}"; do
        for i in "${!values[@]}"; do
          strip_values+=("$each=${values[$i]}")
          if [ ${#inputs[@]} -gt 1 ]; then strip_captions+=("${captions[$i]}, ${each%-alpha}"); else strip_captions+=("${captions[$i]}"); fi
        done
      done
      captions=("${strip_captions[@]}")
      local pair
      for pair in "${strip_values[@]}"; do
        input="${pair%%=*}"
        value="${pair#*=}"
        local settings=("${setup[@]}")
        if [ "$type" = option ] && [ "$value" = "$default" ]; then :
        elif [ "$type" = standard ] && same_number "$value" "$default"; then :
        elif [ "$type" = boolean ] && [ "$value" = "$shown_default" ]; then :
        else settings+=("$name=$value"); fi
        alts+=("$display = $value")
        local picture
        picture="$(picture_name "$folder" "$input" "${settings[@]}")"
        pictures+=("$picture")
        if [ -z "${made[$picture]+set}" ]; then
          made["$picture"]=1
          render "$file" "$input" "$(($(input_frames "$input") - 1))=$picture" "${settings[@]}"
        fi
      done
    fi

    printf '| %s | %s | %s | %s |\n' "$display" "$range" "$shown_default" "${meaning[$key]}" >>"$work/summary"

    {
      printf '\n### %s\n\n' "$display"
      if [ "$type" = event ]; then
        printf '`%s` · a button\n\n%s\n' "$name" "${meaning[$key]}"
      else
        printf '`%s` · %s · default %s\n\n%s\n' "$name" "$range" "$shown_default" "${meaning[$key]}"
      fi
      if [ ${#setup[@]} -gt 0 ]; then
        local shown=() entry
        for entry in "${setup[@]}"; do shown+=("${entry%%=*} = ${entry#*=}"); done
        printf '\nShown with %s.\n' "$(IFS=,; echo "${shown[*]}" | sed 's/,/, /g; s/_/ /g')"
      fi
      # Rows of at most four pictures: the first row's captions are the table's header, the
      # later ones a row of their own in bold above their pictures.
      local count=${#pictures[@]} start=0 columns
      columns=$((count < 4 ? count : 4))
      while [ $start -lt "$count" ]; do
        local row_captions="|" row_pictures="|" i
        for ((i = start; i < start + columns; i++)); do
          if [ $i -lt "$count" ]; then
            if [ $start -eq 0 ]; then row_captions+=" ${captions[$i]} |"; else row_captions+=" **${captions[$i]}** |"; fi
            row_pictures+=" ![${alts[$i]}](gallery/${pictures[$i]}) |"
          else
            row_captions+=" |"
            row_pictures+=" |"
          fi
        done
        if [ $start -eq 0 ]; then
          printf '\n%s\n|' "$row_captions"
          for ((i = 0; i < columns; i++)); do printf ' --- |'; done
          printf '\n'
        else
          printf '%s\n' "$row_captions"
        fi
        printf '%s\n' "$row_pictures"
        start=$((start + columns))
      done
    } >>"$work/strips"
  done < <(parameters_of "$file")

  local key
  for key in "${!meaning[@]}"; do
    if [[ "$key" == "$stem/"* && -z "${listed[${key#*/}]+set}" ]]; then
      echo "make-gallery.sh: $meanings describes ${key#*/}, which $stem does not have" >&2
      exit 1
    fi
  done
}

# ---------------------------------------------------------------- the page
rm -rf "$gallery/tessivaline" "$gallery/alpha"
{
  cat <<'TEXT'
# Settings

Every setting of the two plug-ins: its range, its default, what it does, and pictures of one
frame at the setting's minimum, default and maximum (an option: every choice; a button: before
and after it is pressed). The other settings stay at their defaults unless a strip says
otherwise. Transparent parts show as a grey checkerboard. Names in `code` are the parameters'
own names, which `ffglhost render --set` also takes; hosts show the names in the headings.

Back to the [README](../README.md).
TEXT
  printf '\n## %s\n\n' "$(plugin_name_of "$plugin_dir/Vyr_Tessivaline.so")"
  cat <<'TEXT'
The pictures show the last of 26 frames rendered from the synthetic performers (`ffglhost synth
--size 240x135 --frames 46 --people 3 --seed 1`, frames 20 to 45), which carry their matte in
alpha, as Vyr Alpha's output does.

TEXT
} >"$work/page"
describe_plugin Vyr_Tessivaline tessivaline
cat "$work/summary" "$work/strips" >>"$work/page"
{
  printf '\n## %s\n\n' "$(plugin_name_of "$plugin_dir/Vyr_Alpha.so")"
  cat <<'TEXT'
The pictures show the 8th frame rendered from the photograph `messi5.jpg`, or, for the settings
that act over time, the 90th frame of the street clip `vtest.avi` (10 frames a second), cropped
to the path where people walk, in the Background mode and the Matte view. Both come with
Debian's opencv-doc. On a still photograph the Background mode keys nothing: there is no
background apart from the picture itself.

TEXT
} >>"$work/page"
describe_plugin Vyr_Alpha alpha
cat "$work/summary" "$work/strips" >>"$work/page"
cat >>"$work/page" <<'TEXT'

---

This page and its pictures are made by `scripts/make-gallery.sh` from the plug-ins' own
parameter tables (`ffglhost info`) and the meanings in `docs/gallery/meanings.tsv`; edit those
and run it again rather than this page. The CTest test `SettingsGallery`
(`tests/docs/check_settings_gallery.py`) fails when the page falls behind the plug-ins.
TEXT
wait
if [ -e "$work/failed" ]; then exit 1; fi
mv "$work/page" "$page"
size="$(du -sk "$gallery" | cut -f1)"
echo "make-gallery.sh: $page, $renders renders, pictures ${size} KB, $((SECONDS - started)) s"
