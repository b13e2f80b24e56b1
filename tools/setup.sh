#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config                # the build
  libgtest-dev libbenchmark-dev            # tests and benchmarks
  libsleef-dev                             # vectorized sine for the renderer
  python3 sox libsox-fmt-all time          # independent readers of our WAVE files, the sox comparison
  locales                                  # a comma locale for the tests (built in the build tree)
  qt6-base-dev qt6-qpa-plugins             # the window (Widgets; offscreen and X11 platforms)
  qt6-translations-l10n                    # Qt's own texts in Japanese (file dialog, buttons, menus)
  fonts-ipafont-gothic fonts-noto-cjk      # Japanese gothic fonts for the interface
  libsdl2-dev                              # audio output of the media player
  xvfb xauth python3-xlib                  # running the real program on a virtual screen in tests (XTEST input)
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
((${#missing[@]} == 0)) && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
