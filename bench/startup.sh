#!/usr/bin/env bash
# Time from start to the main window shown: the program (which ends right
# after its first show when PARLORA_QUIT_AFTER_SHOW is set) against a bare
# Qt window program built in the same tree, printed as a ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPARLORA_BENCH=ON -DPARLORA_TESTS=OFF -DPARLORA_GUI=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target parlora bench_bare_window parlora_data >/dev/null

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export PARLORA_QUIT_AFTER_SHOW=1
out=$(mktemp -d)
# A sound server with a microphone, as on a user's desktop (without one the
# program stops at its message box).
source scripts/test-audio.sh
trap 'audio_stop; rm -rf "$out"' EXIT
audio_start "$out/audio" >/dev/null
hyperfine --warmup 3 --runs 30 --export-json "$out/startup.json" \
  -n parlora build-bench/bin/parlora -n bare-window build-bench/bin/bench_bare_window
/usr/bin/python3 - "$out/startup.json" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
ratio = results["parlora"] / results["bare-window"]
print(f"start-up to main window shown: parlora {results['parlora']*1000:.1f} ms, "
      f"bare Qt window {results['bare-window']*1000:.1f} ms, ratio {ratio:.2f}")
PY
