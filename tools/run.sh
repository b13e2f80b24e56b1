#!/usr/bin/env bash
# Installs what building and running need, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKALVO_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target kalvo kalvo-render
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "The program is built: $PWD/build/ui/kalvo" >&2
  echo "It needs a graphical session (X11 or Wayland); start it from a terminal of one." >&2
  exit 1
fi
exec build/ui/kalvo
