#!/usr/bin/env bash
# Installs the Debian packages that are missing: what building and running the
# program need; with --package what making its Debian package needs too, and
# with --tests that and what testing and benchmarking it need.
# Quiet when everything is there; otherwise says what it installs and shows
# apt's progress.
set -euo pipefail

packages=(
  cmake g++ make pkg-config                # the build
  qt6-base-dev qt6-qpa-plugins             # the window (Widgets; X11, Wayland and offscreen platforms)
  qt6-translations-l10n                    # Qt's own texts in Japanese (file dialog, buttons, menus)
  fonts-noto-cjk fonts-ipafont-gothic      # Japanese gothic fonts for the interface
  libsdl2-dev                              # audio output of the media player where no sound server answers
  libpulse-dev                             # playing straight to a PulseAudio or PipeWire server (headers; loaded at run time)
  gettext                                  # kalvo-render's message catalogues, compiled at build time (msgfmt)
  libtomlplusplus-dev                      # settings files (.kalvo) are TOML, read and written with toml++
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(
    ninja-build ccache                       # faster builds of the two test configurations
    libgtest-dev libbenchmark-dev            # tests and benchmarks
    libsleef-dev                             # SLEEF's sines: the comparison kernels of tests and benchmarks
    python3 sox libsox-fmt-all time          # independent readers of our WAVE files, the sox comparison
    python3-numpy                            # the noises' spectra, read back by band
    locales                                  # comma, Japanese and English locales for the tests (built in the build tree)
    xvfb xauth python3-xlib                  # the real program on a virtual screen (XTEST input)
    pulseaudio pulseaudio-utils              # a private sound server whose sink is recorded (parec) while we play
    pipewire pipewire-pulse wireplumber      # the same tests on a private PipeWire, which today's desktops play through
    dbus-daemon                              # a private session bus, as a desktop session has (dbus-run-session)
    at-spi2-core python3-pyatspi             # the accessibility bus, and a screen reader's view of the window
    desktop-file-utils appstream             # validators of the installed menu entry and metainfo
    shared-mime-info libxml2-utils           # the settings files' type: its database built (update-mime-database), its XML checked (xmllint)
    groff-base                               # the manual pages formatted as man shows them
    lintian                                  # the Debian package checked as Debian checks packages
    bash-completion                          # the loader that must find kalvo-render's completion
  )
fi
if [ "${1:-}" = "--package" ] || [ "${1:-}" = "--tests" ]; then
  packages+=(
    file dpkg-dev                            # cpack's DEB generator: file types, and dpkg-shlibdeps for the dependencies
  )
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
((${#missing[@]} == 0)) && exit 0

# Root installs directly; others through sudo, if it can be used here.
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null || { ! sudo -n true 2>/dev/null && ! [ -t 0 ]; }; then
    echo "These Debian packages are missing, and installing them needs root:" >&2
    echo "  ${missing[*]}" >&2
    echo "Ask an administrator to run this, then start again:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
echo "On a fresh machine this downloads a few hundred megabytes and takes one to a few minutes."
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
