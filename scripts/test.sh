#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs the whole suite against a private
# sound server, then the fuzz targets for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DPARLORA_SANITIZE=ON -DPARLORA_TESTS=ON >/dev/null
cmake --build build-test -j "$jobs"

work=$(mktemp -d /tmp/parlora-test.XXXXXX)
source scripts/test-audio.sh
cleanup() { audio_stop; rm -rf "$work"; }
trap cleanup EXIT
audio_start "$work/audio"

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
export QT_QPA_PLATFORM=offscreen
export QTEST_FUNCTION_TIMEOUT=120000
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
ctest --test-dir build-test --output-on-failure -j "$jobs" || status=1

# The fuzz targets: a clang build of the Qt-free libraries, each target run
# over its corpus and then for a short while.
if [ -d fuzz ] && [ -f fuzz/CMakeLists.txt ]; then
  bash scripts/fuzz.sh "${PARLORA_FUZZ_SECONDS:-30}" || status=1
fi
exit $status
