#!/usr/bin/env bash
# The address book window: opening it and turning pages with 1,000 contacts
# against a small book (goal: within 20 %). Usage:
#   bash bench/addressbook_window.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPARLORA_BENCH=ON -DPARLORA_TESTS=OFF -DPARLORA_GUI=ON >/dev/null
cmake --build "$build" -j2 --target bench_addressbook_window >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bin/bench_addressbook_window" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json
python3 - "$out" <<'PY'
import json, sys
medians = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"] if b["aggregate_name"] == "median"}
for big, small in (("OpenWindow/1000", "OpenWindow/10"), ("TurnPage/1000", "TurnPage/20")):
    ratio = medians[big] / medians[small]
    print(f"{big}: {medians[big]:.2f} ms, {small}: {medians[small]:.2f} ms, ratio {ratio:.2f} ({'within' if ratio <= 1.2 else 'beyond'} 20 %)")
PY
