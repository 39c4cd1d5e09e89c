#!/usr/bin/env bash
# Runs the tests that use the sound server many times in a row on a busy
# machine, to find tests that depend on timing. Not part of CI: it takes a
# while (about RUNS times the sound tests' own time, longer under the load).
#
#   bash scripts/stress-sound-tests.sh [RUNS] [REGEX]
#
# RUNS defaults to 20; REGEX (ctest -R, on test names such as
# "MainWindowAudioTest.RecDuringPlayKeepsTheRecordingStatus") narrows the
# tests to run. The load is
# one busy loop per core, or a parallel build of the Release tree with
# PARLORA_STRESS_LOAD=build, or none of ours with PARLORA_STRESS_LOAD=none
# (when the machine is busy with other work already). Uses the sanitizer tree
# build-test, or the plain Release tree with PARLORA_STRESS_TREE=build-release;
# the tree is built first unless PARLORA_STRESS_BUILD=0 (when its test
# programs are already built).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-20}
regex=${2:-}

tree=${PARLORA_STRESS_TREE:-build-test}
case "$tree" in
  build-test) options=(-DCMAKE_BUILD_TYPE=Debug -DPARLORA_SANITIZE=ON) ;;
  build-release) options=(-DCMAKE_BUILD_TYPE=Release -DPARLORA_SANITIZE=OFF) ;;
  *) echo "PARLORA_STRESS_TREE is build-test or build-release, not $tree" >&2; exit 2 ;;
esac
if [ "${PARLORA_STRESS_BUILD:-1}" != 0 ]; then
  source scripts/ccache-launcher.sh
  generator=()
  [ -f "$tree/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S . -B "$tree" "${generator[@]}" "${options[@]}" -DPARLORA_TESTS=ON "${launcher[@]}" >/dev/null
  cmake --build "$tree" -j "$(nproc)"
fi

work=$(mktemp -d /tmp/parlora-stress.XXXXXX)
source scripts/test-audio.sh
load_pids=()
cleanup() {
  local pid
  for pid in "${load_pids[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
  done
  audio_stop
  # The logs stay when a run failed.
  [ "${failed:-0}" -gt 0 ] || rm -rf "$work"
}
trap cleanup EXIT
audio_start "$work/audio"

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
export QT_QPA_PLATFORM=offscreen
export QTEST_FUNCTION_TIMEOUT=120000
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The load runs for the whole series.
if [ "${PARLORA_STRESS_LOAD:-busy}" = build ]; then
  ( while :; do
      cmake -S . -B "$work/load-build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLORA_TESTS=ON >/dev/null 2>&1
      cmake --build "$work/load-build" -j "$(nproc)" >/dev/null 2>&1
      rm -rf "$work/load-build"
    done ) &
  load_pids+=($!)
elif [ "${PARLORA_STRESS_LOAD:-busy}" != none ]; then
  for _ in $(seq "$(nproc)"); do
    ( while :; do :; done ) &
    load_pids+=($!)
  done
fi

selection=(-L sound)
[ -n "$regex" ] && selection+=(-R "$regex")
failed=0
for run in $(seq 1 "$runs"); do
  log="$work/run-$run.log"
  if ctest --test-dir "$tree" "${selection[@]}" --output-on-failure >"$log" 2>&1 &&
     ! grep -q 'No tests were found' "$log"; then
    echo "run $run: passed ($(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | grep -Eo '[0-9]+$') tests," \
      "$(grep -Eo 'Total Test time \(real\) = *[0-9.]+ sec' "$log" | grep -Eo '[0-9.]+ sec'), load $(cut -d' ' -f1-3 /proc/loadavg))"
  else
    failed=$((failed + 1))
    echo "run $run: FAILED, log kept in $log (load $(cut -d' ' -f1-3 /proc/loadavg))"
    grep -E '\((Failed|Timeout|Subprocess aborted|SEGFAULT)\)|No tests were found' "$log" | sed 's/^/    /' || true
  fi
done
echo "$failed of $runs runs failed"
[ "$failed" -eq 0 ]
