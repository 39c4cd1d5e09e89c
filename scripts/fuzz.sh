#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while over its
# corpus (fuzz/corpus/NAME). Inputs that ever crashed a target are kept in
# fuzz/regressions/NAME and are run first. Every run has a memory limit
# far below what a hostile input could make a reader allocate without its
# budgets, so that such an input counts as a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
memory_mb=${FUZZ_RSS_LIMIT_MB:-512}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLORA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)"

# fuzz_one TARGET: the kept regressions, then the timed run; prints what
# happened and fails if either found a fault.
fuzz_one() {
  local target=$1 name corpus regressions work status=0
  name=$(basename "$target")
  name=${name#fuzz_}
  corpus=fuzz/corpus/$name
  regressions=fuzz/regressions/$name
  mkdir -p "$corpus"
  work=$(mktemp -d)
  mapfile -t kept < <(find "$regressions" -type f ! -name '.keep' 2>/dev/null)
  if [ ${#kept[@]} -gt 0 ]; then
    "$target" -rss_limit_mb="$memory_mb" -runs=0 "${kept[@]}" >"$work/log" 2>&1 || { echo "fuzz $name: a kept regression input fails again"; cat "$work/log"; status=1; }
  fi
  if "$target" -rss_limit_mb="$memory_mb" -max_total_time="$seconds" -artifact_prefix="$work/" -print_final_stats=1 "$work" "$corpus" >"$work/log" 2>&1; then
    echo "fuzz $name: $(grep -E 'stat::number_of_executed_units' "$work/log" | awk '{print $2}') runs, no crash"
  else
    echo "fuzz $name: FAILED"; tail -40 "$work/log"
    mkdir -p "$regressions"; cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$regressions"/ 2>/dev/null || true
    status=1
  fi
  rm -rf "$work"
  return $status
}

# The targets run side by side, one per processor: each is single-threaded
# and timed, so running them one after another only adds up their times.
# Each one's report is printed whole, in the targets' order.
reports=$(mktemp -d)
running=0
for target in build-fuzz/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  {
    if fuzz_one "$target" >"$reports/$name.log" 2>&1; then echo 0; else echo 1; fi >"$reports/$name.status"
  } &
  running=$((running + 1))
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
status=0
for log in "$reports"/*.log; do
  [ -e "$log" ] || continue
  cat "$log"
  [ "$(cat "${log%.log}.status")" = 0 ] || status=1
done
rm -rf "$reports"
exit $status
