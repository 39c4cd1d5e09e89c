#!/usr/bin/env bash
# Runs a command as a program runs in a desktop session with a screen reader
# on: its own X server (Xvfb), its own session bus and the accessibility
# bus a screen reader listens on, with Qt's accessibility bridge turned on
# (it starts only when such a bus is there). Used by the tests that watch
# what the program announces.
#   screen-reader-session.sh COMMAND [ARGS...]
set -euo pipefail

dir=$(mktemp -d /tmp/parlora-screen-reader.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

# -displayfd: the server picks a free display number and writes it there.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
pids+=($!)
for _ in $(seq 1 100); do
  [ -s "$dir/display" ] && break
  sleep 0.1
done
[ -s "$dir/display" ] || { echo "screen-reader-session: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }

dbus-daemon --session --fork --nopidfile --print-address=4 --print-pid=5 4>"$dir/bus" 5>"$dir/bus.pid"
pids+=("$(cat "$dir/bus.pid")")

export DISPLAY=":$(cat "$dir/display")"
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus")
/usr/libexec/at-spi-bus-launcher >"$dir/at-spi.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null \
    | grep -q 'boolean true' && break
  sleep 0.1
done

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 PARLORA_SCREEN_READER_SESSION=1
"$@"
