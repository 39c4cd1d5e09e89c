#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it (under Xvfb
# when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPARLORA_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target parlora parlora-convert parlora_data
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a build/bin/parlora "$@"
fi
exec build/bin/parlora "$@"
