# Shared by the screenshot tools (source it from the checkout's root): a
# private X server (Xvfb) and sound server, a copy of the built program's
# folder per shot, and grabs of the screen's top left corner, where the
# program's window sits (there is no window manager).
#
#   shots_start BUILD_DIR   checks the program, starts both servers; sets
#                           $bin, $work (scratch, removed at exit), $display
#   shots_folder FOLDER LANGUAGE [Config.ini lines...]
#                           a copy of the program folder in FOLDER with that
#                           language chosen and the window at 0,0
#   shots_run FOLDER LOG [VAR=VALUE...]
#                           starts the program of FOLDER on the display with
#                           the extra environment; sets $program (its pid)
#   shots_wait RAW W H      waits until the grabbed corner shows a window,
#                           then a moment more for painting to end
#   shots_grab FILE W H     the corner, W by H pixels, as a PNG
#   shots_stop              ends the program started last

shots_start() {
  bin="$1/bin"
  [ -x "$bin/parlora" ] || { echo "no program in $bin: build the parlora target first" >&2; exit 1; }
  display=:$((90 + RANDOM % 400))
  work=$(mktemp -d /tmp/parlora-shots.XXXXXX)
  xvfb_pid=""
  program=""
  # A private sound server, so that the program finds a microphone and
  # shows no notice over its window.
  source scripts/test-audio.sh
  trap shots_cleanup EXIT
  audio_start "$work/audio" >/dev/null
  Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
  done
}

shots_cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  audio_stop >/dev/null 2>&1 || true
  rm -rf "$work"
}

shots_folder() {
  local folder=$1 language=$2
  shift 2
  mkdir -p "$folder"
  # The program keeps its settings beside itself: each shot gets its own
  # copy of the program folder.
  cp -r "$bin/parlora" "$bin/Languages" "$bin/00.Wav" "$bin/beep.wav" "$folder/"
  [ -d "$bin/help" ] && cp -r "$bin/help" "$folder/"
  [ -d "$bin/PRL-Photo" ] && cp -r "$bin/PRL-Photo" "$folder/"
  {
    printf '[PRL]\nVersion=shots\nUserLanguage=%s\n[Position]\nLeft=0\nTop=0\n' "$language"
    printf '[Compressor]\nCodec=DSP TrueSpeech\n[Controls]\nMic=1\n'
    printf '%s\n' "$@"
  } >"$folder/Config.ini"
}

shots_run() {
  local folder=$1 log=$2
  shift 2
  env DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@" "$folder/parlora" >"$log" 2>&1 &
  program=$!
}

shots_grab() {
  ffmpeg -loglevel error -y -f x11grab -video_size "$2x$3" -i "$display+0,0" -frames:v 1 "$1"
}

shots_wait() {
  # An empty (black) screen compresses to a few bytes.
  for _ in $(seq 1 60); do
    sleep 0.5
    shots_grab "$1" "$2" "$3"
    [ "$(stat -c %s "$1")" -gt 6000 ] && break
  done
  sleep 1
}

shots_stop() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  program=""
}
