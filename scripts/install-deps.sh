#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need and
# that this machine lacks. Uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev clang-format-14
  libgsm1-dev libsoxr-dev libpulse-dev zlib1g-dev libjpeg-dev libcurl4-openssl-dev
  libsqlite3-dev libebook1.2-dev libedataserver1.2-dev
  libopus-dev libopusenc-dev libxcb1-dev
  # the message clean-up: noise suppression, loudness
  libspeexdsp-dev libebur128-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # install and package: icon sizes, checks of the desktop entry, AppStream data and package
  librsvg2-bin appstream lintian dpkg-dev
  # run
  pulseaudio pulseaudio-utils lame xdg-utils desktop-file-utils
  evolution-data-server dbus-daemon
  qt6-qpa-plugins libqt6svg6
  # Qt's own texts (message box and file dialog buttons) in the chosen language
  qt6-translations-l10n
  # test peers and tools
  espeak-ng sox libsox-fmt-all ffmpeg xvfb xauth hyperfine jq python3-aiosmtpd procps
  # a desktop session with a screen reader's bus, where Qt sends its
  # accessibility events (tests/support/screen-reader-session.sh)
  at-spi2-core dbus-bin
  # the window properties the X11 start-up test reads
  x11-utils
  # a running Thunderbird in the address book tests: a sqlite3 process holding its books in the middle of a change
  sqlite3
  # the sandbox that stands in for Flatpak's and Snap's in the mail tests
  bubblewrap
  # the file manager stand-in on a private session bus, and a reader of the X11 clipboard
  python3-dbus python3-gi xclip
  # the desktop's Email portal, which a sandboxed program sends through
  xdg-desktop-portal xdg-desktop-portal-gtk
  # Opus files: decoded by the tests (libopusfile), checked and timed against opus-tools
  libopusfile-dev opus-tools
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
