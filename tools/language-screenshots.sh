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

build=${1:-build-test}
out=${2:-/tmp/parlora-language-shots}
bin="$build/bin"
[ -x "$bin/parlora" ] || { echo "no program in $bin: build the parlora target first" >&2; exit 1; }

# The window sits at the screen's top left corner (there is no window
# manager); this much of the screen holds it with room to spare.
crop_w=560 crop_h=400
display=:$((90 + RANDOM % 400))

work=$(mktemp -d /tmp/parlora-shots.XXXXXX)
xvfb_pid=""
# A private sound server, so that the program finds a microphone and shows
# no notice over its window.
source scripts/test-audio.sh
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  audio_stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
audio_start "$work/audio" >/dev/null

Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

# grab FILE: the screen's top left corner as a PNG.
grab() {
  ffmpeg -loglevel error -y -f x11grab -video_size "${crop_w}x${crop_h}" -i "$display+0,0" -frames:v 1 "$1"
}

mkdir -p "$out"
rm -f "$out"/*.png "$out/index.html"
languages=()
for file in "$bin"/Languages/*.ini; do
  name=$(basename "$file" .ini)
  languages+=("$name")
  folder="$work/$name"
  mkdir -p "$folder"
  # The program keeps its settings beside itself: each language gets its
  # own copy of the program folder.
  cp -r "$bin/parlora" "$bin/Languages" "$bin/00.Wav" "$bin/beep.wav" "$folder/"
  [ -d "$bin/help" ] && cp -r "$bin/help" "$folder/"
  [ -d "$bin/PRL-Photo" ] && cp -r "$bin/PRL-Photo" "$folder/"
  printf '[PRL]\nVersion=shots\nUserLanguage=%s.ini\n[Position]\nLeft=0\nTop=0\n[Compressor]\nCodec=DSP TrueSpeech\n[Controls]\nMic=1\n' \
    "$name" >"$folder/Config.ini"

  DISPLAY=$display QT_QPA_PLATFORM=xcb "$folder/parlora" >"$work/$name.log" 2>&1 &
  program=$!
  # An empty (black) screen compresses to a few bytes: wait for the window,
  # then a moment more for it to finish painting.
  raw="$work/$name-raw.png"
  for _ in $(seq 1 60); do
    sleep 0.5
    grab "$raw"
    [ "$(stat -c %s "$raw")" -gt 6000 ] && break
  done
  sleep 1
  grab "$raw"
  ffmpeg -loglevel error -y -i "$raw" \
    -vf "pad=iw:ih+36:0:36:white,drawtext=text='$name':x=10:y=8:fontsize=20:fontcolor=black" "$out/$name.png"
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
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
