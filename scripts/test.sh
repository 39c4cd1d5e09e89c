#!/usr/bin/env bash
# Installs what is missing, builds three configurations and runs the suite
# in each against a private sound server, runs the fuzz targets for a short
# while and checks the code style of what changed since the tree was
# formatted (scripts/check-format.sh). The configurations:
#   build-test     Debug with AddressSanitizer and UndefinedBehaviorSanitizer
#   build-release  plain Release, what users run: some faults (reads of
#                  freed memory inside uninstrumented libraries) only show here
#   build-tsan     ThreadSanitizer over the Qt-free libraries (files, audio)
#                  and their tests only, where the thread stages live; any
#                  report fails the run
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

jobs=$(nproc)
source scripts/ccache-launcher.sh

# configure_and_build DIR BUILD_TYPE SANITIZE [CMAKE OPTIONS...]
configure_and_build() {
  local dir=$1 type=$2 sanitize=$3
  shift 3
  local generator=()
  [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE="$type" -DPARLORA_SANITIZE="$sanitize" \
    -DPARLORA_TESTS=ON "$@" "${launcher[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
# Line tables are all the sanitizers' reports need; full debug information
# made the sanitizer build's test files about a third slower to compile.
configure_and_build build-test Debug ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
configure_and_build build-release Release OFF
configure_and_build build-tsan RelWithDebInfo OFF -DPARLORA_SANITIZE_THREAD=ON

work=$(mktemp -d /tmp/parlora-test.XXXXXX)
source scripts/test-audio.sh
cleanup() { audio_stop; rm -rf "$work"; }
trap cleanup EXIT
audio_start "$work/audio"

export QT_QPA_PLATFORM=offscreen
export QTEST_FUNCTION_TIMEOUT=120000
# Without the dynamic-TLS tracking: after a library with thread-local data
# is unloaded, its stale slot ("DTLS ... at 0x2e6d-...") crashed
# LeakSanitizer's tracer at the exit of a passing window test, in 4 runs of
# 12 (0 of 12 without the tracking; the whole sanitizer suite passes so).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# run_suite BUILD_DIR [COMMAND PREFIX...]: the whole suite of that build with
# fresh per-user folders, so that one run's settings never leak into the
# other.
run_suite() {
  local dir=$1
  shift
  local home="$work/$(basename "$dir")"
  export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
  echo "== suite in $dir"
  "$@" ctest --test-dir "$dir" --output-on-failure -j "$jobs" && return 0
  # One more run of the tests that failed, one at a time, for a crash of a
  # sanitizer's own runtime at the exit of a passing test (LeakSanitizer's
  # tracer, "Tracer caught signal 11", before intercept_tls_get_addr=0 above).
  # A test that fails twice fails the stage; both failures stay in the log.
  echo "== rerunning the failed tests of $dir once"
  "$@" ctest --test-dir "$dir" --output-on-failure --rerun-failed
}

# Only the end of a long log may be read, so what failed is said again there.
failures=()
failed() { failures+=("$1"); }
report_failures() {
  [ ${#failures[@]} -eq 0 ] && return 0
  echo "== FAILED: ${failures[*]}"
  local dir log
  for dir in build-test build-release build-tsan; do
    log="$dir/Testing/Temporary/LastTestsFailed.log"
    [[ " ${failures[*]} " == *" $dir "* && -s $log ]] || continue
    echo "   failed tests in $dir:"
    sed 's/^/     /' "$log"
  done
  return 1
}

run_suite build-test || failed build-test
run_suite build-release || failed build-release
# ThreadSanitizer maps its shadow memory at fixed places that a randomised
# address space can occupy; without randomisation it always starts.
run_suite build-tsan setarch "$(uname -m)" -R || failed build-tsan

# What users install: the Release build installed, packaged, started.
bash scripts/release-check.sh build-release || failed release-check

# The fuzz targets: a clang build of the Qt-free libraries, each target run
# over its corpus and then for a short while.
if [ -d fuzz ] && [ -f fuzz/CMakeLists.txt ]; then
  bash scripts/fuzz.sh "${PARLORA_FUZZ_SECONDS:-30}" || failed fuzz
fi
# The code style of what changed since the tree was formatted.
bash scripts/check-format.sh || failed format
report_failures
