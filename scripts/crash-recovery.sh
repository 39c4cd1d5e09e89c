#!/usr/bin/env bash
# Kills a recording with SIGKILL 5 s in and checks that the next start offers
# the take back, at least 4 s long and holding the speech the virtual
# microphone played; RUNS times in a row (10 by default), stopping at the
# first failure. Not part of CI, which runs the same test once with the
# rest of the suite (CrashRecoveryTest in app_tests).
#
#   bash scripts/crash-recovery.sh [RUNS] [BUILD_DIR]
#
# BUILD_DIR defaults to build-test (built first, only the targets needed).
# Each run prints the restored length and its correlation with the speech.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
build=${2:-build-test}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARLORA_SANITIZE=ON -DPARLORA_TESTS=ON >/dev/null
fi
cmake --build "$build" --target app_tests app_crash_recorder

work=$(mktemp -d /tmp/parlora-crash.XXXXXX)
source scripts/test-audio.sh
cleanup() { audio_stop; rm -rf "$work"; }
trap cleanup EXIT
audio_start "$work/audio"
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"

for run in $(seq 1 "$runs"); do
  echo "== run $run of $runs"
  status=0
  output=$("$build/bin/app_tests" --gtest_filter="CrashRecoveryTest.*" 2>&1) || status=$?
  grep -E "^restored" <<<"$output" || true
  if [ "$status" -ne 0 ]; then
    echo "$output" >&2
    echo "run $run failed" >&2
    exit 1
  fi
done
echo "all $runs runs passed"
