#!/usr/bin/env bash
# Address book storage benchmark: saves and loads 10,000 contacts in each
# table format, packs and restores a backup, and compares the packing speed
# with gzip -9 over the same files. Usage: bash bench/addressbook.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench-plain}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPARLORA_BENCH=ON -DPARLORA_TESTS=OFF -DPARLORA_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target bench_addressbook >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bin/bench_addressbook" --benchmark_out="$out" --benchmark_out_format=json
python3 - "$out" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
pack, gzip = runs["PackArchive"], runs["Gzip9"]
ratio = pack["bytes_per_second"] / gzip["bytes_per_second"]
print(f"packing speed: {pack['bytes_per_second'] / 1e6:.1f} MB/s, gzip -9: {gzip['bytes_per_second'] / 1e6:.1f} MB/s, "
      f"ratio {ratio:.2f}; sizes {int(pack['archive_bytes'])} vs {int(gzip['archive_bytes'])} bytes")
PY
