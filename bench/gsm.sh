#!/usr/bin/env bash
# Compresses a 10-minute speech take (8000 Hz, 16-bit, mono) to GSM 6.10 in
# WAVE with parlora-convert, with sox (-e gsm-full-rate) and with ffmpeg
# (libgsm_ms), timed by hyperfine in one run, and prints our mean time as a
# ratio to each peer (below 1 means faster). Then it prints the peak memory
# of parlora-convert for takes of 1 and 10 minutes, which should not grow
# with the length of the take.
#
# usage: bench/gsm.sh [path/to/parlora-convert]
#   default: the first of build-bench/bin, build/bin under the source tree.
#   Build it with: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPARLORA_BENCH=ON
#                  cmake --build build-bench --target parlora-convert
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
convert=${1:-}
if [ -z "$convert" ]; then
  for candidate in "$here/build-bench/bin/parlora-convert" "$here/build/bin/parlora-convert"; do
    if [ -x "$candidate" ]; then convert=$candidate; break; fi
  done
fi
if [ -z "$convert" ] || [ ! -x "$convert" ]; then
  echo "parlora-convert not found; pass its path or build it (see the header of $0)" >&2
  exit 2
fi
for tool in hyperfine sox ffmpeg espeak-ng jq /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# About 30 s of speech, repeated to ten minutes.
text="Hello, this is a voice message for the whole team. The meeting moves to Thursday at ten, \
in the small room on the second floor. Please bring the figures for the last quarter, the \
draft of the budget and your ideas for the spring campaign. If you cannot come, call me back \
before Wednesday evening, the number is five five five, one two three four. Thank you, and \
see you on Thursday."
espeak-ng -w "$work/voice.wav" "$text"
sox -D -v 0.5 "$work/voice.wav" -r 8000 -c 1 -b 16 "$work/voice8k.wav" norm -6
sox "$work/voice8k.wav" "$work/take10.wav" repeat 40 trim 0 600
sox "$work/take10.wav" "$work/take1.wav" trim 0 60
echo "take: $(soxi -D "$work/take10.wav") s, $(stat -c %s "$work/take10.wav") bytes"

hyperfine -N --warmup 2 --runs 15 --export-json "$work/times.json" \
  -n parlora-convert "$convert $work/take10.wav $work/ours.wav --tag 49" \
  -n sox "sox $work/take10.wav -e gsm-full-rate $work/sox.wav" \
  -n ffmpeg "ffmpeg -nostdin -loglevel error -y -i $work/take10.wav -c:a libgsm_ms $work/ffmpeg.wav"

echo
# Ratios of the means, of the medians (steadier on a busy machine) and of
# the user CPU times.
jq -r '
  (.results | map({(.command): .}) | add) as $r
  | def ratio(peer; field): ($r["parlora-convert"][field] / $r[peer][field] * 1000 | round / 1000);
    "parlora-convert / sox    = \(ratio("sox"; "mean")) (median \(ratio("sox"; "median")), user CPU \(ratio("sox"; "user")))",
    "parlora-convert / ffmpeg = \(ratio("ffmpeg"; "mean")) (median \(ratio("ffmpeg"; "median")), user CPU \(ratio("ffmpeg"; "user")))"
' "$work/times.json"

peak() { /usr/bin/time -f %M "$convert" "$1" "$work/mem.wav" --tag 49 2>&1 >/dev/null | tail -1; }
echo "peak memory of parlora-convert: 1-minute take $(peak "$work/take1.wav") KiB, 10-minute take $(peak "$work/take10.wav") KiB"

# The three files hold the same blocks (all three use libgsm's WAV49 packing).
cmp -s <(tail -c +61 "$work/sox.wav" | head -c 1000) <(tail -c +49 "$work/ours.wav" | head -c 1000) \
  && echo "first 1000 bytes of GSM data: identical to sox's" \
  || echo "first 1000 bytes of GSM data: differ from sox's"
