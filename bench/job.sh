#!/usr/bin/env bash
# The compression job on a 10-minute take with each codec, against the
# codec's own work done by a peer command on the same take:
#   GSM 6.10         sox -e gsm-full-rate, ffmpeg -c:a libgsm_ms
#   DSP TrueSpeech   parlora-convert --tag 34 (no other encoder exists)
#   MP3 LQ/MQ/HQ     lame alone, with the job's arguments
#   Opus (voice)     opusenc (opus-tools) at the job's 11 kbit/s VBR
# Prints each job time as a ratio to its peer's (goal: at most 1.10).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPARLORA_BENCH=ON -DPARLORA_TESTS=OFF -DPARLORA_GUI=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target bench_compression_job parlora-convert >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
espeak-ng -w "$work/voice.wav" "Hello, this is a voice message for the whole team. The meeting moves to Thursday at ten, in the small room on the second floor. Please bring the figures for the last quarter and call me back before Wednesday evening."
sox "$work/voice.wav" -r 8000 -c 1 -b 16 "$work/voice8k.wav" norm -6
sox "$work/voice8k.wav" "$work/take.wav" repeat 60 trim 0 600
echo "take: $(soxi -D "$work/take.wav") s"

runs=5
# Mean wall time of a command over the runs, in seconds.
mean_of() {
  hyperfine -N --warmup 1 --runs $runs --export-json "$work/t.json" "$1" >/dev/null 2>&1
  /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$work/t.json"
}
# Mean of the job's own time, as the job binary reports it.
job_mean() {
  local total=0 t
  for _ in $(seq $runs); do
    t=$(build-bench/bin/bench_compression_job "$1" "$work/take.wav")
    total=$(/usr/bin/python3 -c "print($total + $t)")
  done
  /usr/bin/python3 -c "print($total / $runs)"
}
report() {
  /usr/bin/python3 -c "import sys; j, p = float(sys.argv[2]), float(sys.argv[4]); print(f'{sys.argv[1]:15s} job {j:7.3f} s   {sys.argv[3]:28s} {p:7.3f} s   ratio {j / p:5.2f}')" "$@"
}

gsm=$(job_mean "GSM 6.10")
report "GSM 6.10" "$gsm" "sox gsm-full-rate" "$(mean_of "sox $work/take.wav -e gsm-full-rate $work/sox.wav")"
report "GSM 6.10" "$gsm" "ffmpeg libgsm_ms" "$(mean_of "ffmpeg -nostdin -loglevel error -y -i $work/take.wav -c:a libgsm_ms $work/ff.wav")"
report "DSP TrueSpeech" "$(job_mean "DSP TrueSpeech")" "parlora-convert --tag 34" \
  "$(mean_of "build-bench/bin/parlora-convert $work/take.wav $work/ts.wav --tag 34")"
for q in "LQ:-b 8 -m m --resample 11.025" "MQ:-b 16 -m m --resample 11.025" "HQ:-b 24 -m m --resample 22.050"; do
  name=${q%%:*} args=${q#*:}
  report "MP3 $name" "$(job_mean "MP3 $name")" "lame $args" "$(mean_of "lame --quiet $args $work/take.wav $work/l.mp3")"
done
report "Opus (voice)" "$(job_mean "Opus (voice)")" "opusenc --bitrate 11 --speech" \
  "$(mean_of "opusenc --quiet --bitrate 11 --vbr --speech $work/take.wav $work/o.opus")"
