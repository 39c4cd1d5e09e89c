#!/usr/bin/env bash
# The address dialog with large desktop books: 20,000, 80,000 and 100,000
# addresses read, freed of duplicates, sorted and listed (goal: 100,000 in
# under 2 s). Usage: bash bench/desktop_addresses.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPARLORA_BENCH=ON -DPARLORA_TESTS=OFF -DPARLORA_GUI=ON >/dev/null
cmake --build "$build" -j2 --target bench_desktop_addresses >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bin/bench_desktop_addresses" --benchmark_out="$out" --benchmark_out_format=json
python3 - "$out" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred"):
        print(f"{b['name']}: {b.get('error_message')}")
        continue
    addresses = b["name"].split("/")[1]
    seconds, cpu = b["real_time"] / 1000, b["cpu_time"] / 1000
    goal = "" if addresses != "100000" else f" ({'within' if seconds < 2 else 'beyond'} the 2 s goal)"
    print(f"{addresses} addresses: {seconds:.2f} s ({cpu:.2f} s of CPU){goal}")
PY
