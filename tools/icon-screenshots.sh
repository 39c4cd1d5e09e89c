#!/usr/bin/env bash
# Screenshots of the main window and the codec dialog at 100 % and 200 %
# display scale with no icon theme at all, for a reviewer to see that the
# volume buttons and the title strip show the program's own icons, sharp at
# both scales, and no stand-in of the toolkit. The built program runs from a
# copy of its folder on a private X server (Xvfb), where no icon theme can
# be found (empty data folders), and ffmpeg grabs the screen's corner.
#
#   tools/icon-screenshots.sh [BUILD_DIR] [OUTPUT_DIR]
#
# BUILD_DIR defaults to build-test, OUTPUT_DIR to /tmp/parlora-icon-shots.
# Writes main-100.png, main-200.png, codec-100.png, codec-200.png and
# page.png (all four). Needs Xvfb, ffmpeg and PulseAudio
# (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/screenshots-common.sh

out=${2:-/tmp/parlora-icon-shots}
shots_start "${1:-build-test}"
# No icon theme anywhere: Qt looks for themes in the data folders and in
# ~/.icons.
mkdir -p "$work/no-data" "$work/home"
no_theme=(HOME="$work/home" XDG_DATA_HOME="$work/no-data" XDG_DATA_DIRS="$work/no-data" QT_QPA_PLATFORMTHEME=generic)

mkdir -p "$out"
rm -f "$out"/*.png
shots=()
for scale in 100 200; do
  factor=$((scale / 100))
  # The codec dialog opens centred over the main window: this much of the
  # screen holds both, at either scale.
  crop_w=$((640 * factor)) crop_h=$((440 * factor))
  for view in main codec; do
    name="$view-$scale"
    menu_item=()
    [ "$view" = codec ] && menu_item=(PARLORA_RUN_MENU_ITEM=SetCoedec1)
    shots_folder "$work/$name" English.ini
    shots_run "$work/$name" "$work/$name.log" "${no_theme[@]}" QT_SCALE_FACTOR="$factor" "${menu_item[@]}"
    shots_wait "$work/$name-raw.png" $crop_w $crop_h
    # The dialog comes up once the main window is painted.
    [ "$view" = codec ] && sleep 2
    shots_grab "$out/$name.png" $crop_w $crop_h
    shots_stop
    shots+=("$name")
    echo "$name"
  done
done

# The four side by side, each over its name, at the size they were taken.
inputs=() labels=""
for i in "${!shots[@]}"; do
  inputs+=(-i "$out/${shots[$i]}.png")
  labels+="[$i:v]pad=iw:ih+36:0:36:white,drawtext=text='${shots[$i]}':x=10:y=8:fontsize=20:fontcolor=black,pad=1280:916:0:0:white[s$i];"
done
ffmpeg -loglevel error -y "${inputs[@]}" \
  -filter_complex "${labels}[s0][s1][s2][s3]xstack=inputs=4:layout=0_0|w0_0|0_h0|w0_h0:fill=white" \
  -frames:v 1 "$out/page.png"
echo "wrote $out/page.png"
