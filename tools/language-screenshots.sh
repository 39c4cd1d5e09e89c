#!/usr/bin/env bash
# A page of screenshots of the main window in every shipped language, for a
# reviewer to see that no caption is cut or overlaps another. Each language
# runs the built program from a copy of its folder with that language
# chosen, on a private X server (Xvfb), and ffmpeg grabs the window.
#
#   tools/language-screenshots.sh [BUILD_DIR] [OUTPUT_DIR]
#
# BUILD_DIR defaults to build-test, OUTPUT_DIR to /tmp/parlora-language-shots.
# Writes one PNG per language, page.png (all of them, four to a row, each
# named) and index.html. Needs Xvfb, ffmpeg and PulseAudio
# (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/screenshots-common.sh

out=${2:-/tmp/parlora-language-shots}
# This much of the screen holds the window with room to spare.
crop_w=560 crop_h=400
shots_start "${1:-build-test}"

mkdir -p "$out"
rm -f "$out"/*.png "$out/index.html"
languages=()
for file in "$bin"/Languages/*.ini; do
  name=$(basename "$file" .ini)
  languages+=("$name")
  shots_folder "$work/$name" "$name.ini"
  shots_run "$work/$name" "$work/$name.log"
  raw="$work/$name-raw.png"
  shots_wait "$raw" $crop_w $crop_h
  shots_grab "$raw" $crop_w $crop_h
  ffmpeg -loglevel error -y -i "$raw" \
    -vf "pad=iw:ih+36:0:36:white,drawtext=text='$name':x=10:y=8:fontsize=20:fontcolor=black" "$out/$name.png"
  shots_stop
  echo "$name"
done

# All shots on one page, four to a row.
rows=$(( (${#languages[@]} + 3) / 4 ))
ffmpeg -loglevel error -y -framerate 1 -pattern_type glob -i "$out/*.png" \
  -vf "tile=4x${rows}:padding=8:color=white" -frames:v 1 "$work/page.png"
mv "$work/page.png" "$out/page.png"

{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Parlora in every language</title></head><body>'
  for name in "${languages[@]}"; do
    echo "<figure style=\"display:inline-block;margin:6px\"><img src=\"$name.png\" alt=\"$name\"><figcaption>$name</figcaption></figure>"
  done
  echo '</body></html>'
} >"$out/index.html"
echo "wrote $out/page.png and $out/index.html"
