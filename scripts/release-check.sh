#!/usr/bin/env bash
# Checks what users install. From a Release build folder (the test command's
# build-release, built here when missing):
#  1. cmake --install into a scratch prefix; the installed program starts
#     under Xvfb with a fresh HOME and seeds its per-user program folder;
#  2. cpack -G DEB makes the package, lintian finds no error in it;
#  3. the package installs with apt, the program starts from its menu entry,
#     parlora-convert --help works, and the package uninstalls cleanly
#     (this step needs root or sudo).
# Usage: scripts/release-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLORA_SANITIZE=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target parlora parlora-convert parlora_data parlora_packaging_files >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
app_id=$(sed -n 's/^PARLORA_APP_ID:STRING=//p' "$build/CMakeCache.txt")

work=$(mktemp -d /tmp/parlora-release.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "release-check: $*" >&2; exit 1; }

# start_program EXE NAME: runs the program under Xvfb as a user who never
# ran it (HOME of its own, no XDG folders set) until its window is on screen.
start_program() {
  local home="$work/home-$2"
  mkdir -p "$home"
  env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u QT_QPA_PLATFORM HOME="$home" \
    PARLORA_QUIT_AFTER_SHOW=1 timeout 120 xvfb-run -a "$1" || fail "$1 did not start and show its window"
  local config="$home/.local/share/parlora/Config.ini"
  [ -f "$config" ] || fail "$1 did not seed $home/.local/share/parlora"
  grep -q "^Version=$version" "$config" || fail "$config does not carry version $version"
  [ -f "$home/.local/share/parlora/Languages/English.ini" ] || fail "$1 did not seed the language files"
}

echo "== install into a scratch prefix"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/parlora bin/parlora-convert share/parlora/Config.ini share/parlora/00.Wav share/parlora/Languages/English.ini \
         "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$app_id.svg" "share/icons/hicolor/48x48/apps/$app_id.png" \
         share/man/man1/parlora-convert.1.gz share/doc/parlora/copyright share/doc/parlora/changelog.Debian.gz; do
  [ -e "$prefix/$f" ] || fail "cmake --install left out $f"
done
start_program "$prefix/bin/parlora" prefix
[ ! -e "$prefix/bin/Config.ini" ] || fail "the installed program wrote beside its executable"
"$prefix/bin/parlora-convert" --help | grep -q '^usage: parlora-convert' || fail "parlora-convert --help"

echo "== Debian package"
rm -f "$build"/parlora_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/parlora_"$version"-*.deb)
echo "$(basename "$deb")"
lintian --fail-on error "$deb"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || { echo "release-check: no root, package not installed"; exit 0; }
  sudo="sudo -n"
fi
apt_get() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }
echo "== install, start and remove the package"
if dpkg-query -W -f='${Status}' parlora 2>/dev/null | grep -q 'install ok installed'; then
  fail "parlora is installed on this machine already; not touching it"
fi
apt_get install --no-install-recommends "$(realpath "$deb")" >/dev/null
trap 'apt_get purge parlora >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
desktop="/usr/share/applications/$app_id.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$(command -v "$exec_line")" = /usr/bin/parlora ] || fail "the menu entry starts '$exec_line', not /usr/bin/parlora"
start_program "$exec_line" package
parlora-convert --help | grep -q '^usage: parlora-convert' || fail "installed parlora-convert --help"
apt_get purge parlora >/dev/null
trap 'rm -rf "$work"' EXIT
for f in /usr/bin/parlora /usr/bin/parlora-convert /usr/share/parlora "$desktop"; do
  [ ! -e "$f" ] || fail "$f is left after removing the package"
done
echo "release-check: all good"
