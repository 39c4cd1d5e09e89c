#!/usr/bin/env bash
# A private PulseAudio daemon for the tests: a null sink "speaker" as the
# default output, and a virtual microphone "mic" (a remap of the "micfeed"
# null sink's monitor) as the default input. Tests play speech into the
# microphone with: paplay -d micfeed speech.wav
#
#   source scripts/test-audio.sh; audio_start DIR; ...; audio_stop
# audio_start exports PULSE_SERVER, XDG_RUNTIME_DIR, PULSE_RUNTIME_PATH and
# PULSE_COOKIE so that every client started afterwards uses the daemon, and
# PARLORA_TEST_SPEECH, an 8000 Hz 16-bit mono speech file.

audio_start() {
  local dir=$1
  mkdir -p "$dir/runtime" "$dir/home"
  chmod 700 "$dir/runtime"
  export HOME_BEFORE_AUDIO="$HOME"
  export XDG_RUNTIME_DIR="$dir/runtime"
  export PULSE_RUNTIME_PATH="$dir/runtime/pulse"
  export PULSE_COOKIE="$dir/cookie"
  export PULSE_SERVER="unix:$dir/runtime/pulse/native"
  unset PULSE_SINK PULSE_SOURCE
  if pactl info >/dev/null 2>&1; then
    echo "test-audio: a daemon already answers in $dir" >&2
    return 1
  fi
  cat > "$dir/daemon.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/runtime/pulse/native
load-module module-null-sink sink_name=speaker sink_properties=device.description=Speaker
load-module module-null-sink sink_name=micfeed sink_properties=device.description=MicFeed
load-module module-remap-source source_name=mic master=micfeed.monitor channels=1 source_properties=device.description=Microphone
set-default-sink speaker
set-default-source mic
PA
  mkdir -p "$dir/runtime/pulse"
  HOME="$dir/home" pulseaudio -n -F "$dir/daemon.pa" --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --log-target=file:"$dir/pulse.log" &
  AUDIO_DAEMON_PID=$!
  local i
  for i in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "test-audio: the daemon did not start; see $dir/pulse.log" >&2
    return 1
  fi
  # A null sink without a low-latency client works in blocks of about 2 s;
  # one permanent stream of silence into each keeps capture in real time.
  # Until the streams have connected, a sink reports no configured latency
  # or its 2 s one, and it takes a while to drain what it queued meanwhile:
  # both figures must have come down. (mawk knows no "\s".)
  AUDIO_SILENCE_PIDS=()
  local sink
  for sink in speaker micfeed; do
    pacat --playback --latency-msec=20 -d "$sink" --rate=8000 --channels=1 --format=s16le < /dev/zero &
    AUDIO_SILENCE_PIDS+=($!)
  done
  for i in $(seq 1 100); do
    if pactl list sinks | awk '/^[ \t]*Latency:/ { if ($2 + 0 >= 100000 || $5 + 0 == 0 || $5 + 0 >= 100000) slow = 1 } END { exit slow }'; then
      break
    fi
    sleep 0.1
  done
  # Speech for the virtual microphone.
  export PARLORA_TEST_SPEECH="$dir/speech.wav"
  espeak-ng -w "$dir/speech-raw.wav" "This is a voice message recorded for the test suite. It should sound clear." 2>/dev/null
  sox "$dir/speech-raw.wav" -r 8000 -c 1 -b 16 "$PARLORA_TEST_SPEECH" norm -6
  export AUDIO_DAEMON_PID
}

audio_stop() {
  local pid
  for pid in "${AUDIO_SILENCE_PIDS[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
  done
  if [ -n "${AUDIO_DAEMON_PID:-}" ]; then
    kill "$AUDIO_DAEMON_PID" 2>/dev/null
    wait "$AUDIO_DAEMON_PID" 2>/dev/null
  fi
  AUDIO_DAEMON_PID=""
}
