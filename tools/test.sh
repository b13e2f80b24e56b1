#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once as built for
# users, once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash tools/setup.sh --tests

# Ninja and a compiler cache: what was compiled before, also in another clone
# of the project (paths are taken relative to it), is reused.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
configure() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"  # made by another generator before
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DBUILD_TESTING=ON "$@" >/dev/null
}

# Qt wants a private runtime folder; give the tests one when the session has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /tmp/kalvo-runtime-XXXXXX)
  export XDG_RUNTIME_DIR
fi
# Some tests run as the user nobody, who may not read this folder: the leak
# checker gets a copy of its suppressions that everyone can read.
suppressions=$(mktemp /tmp/kalvo-lsan-XXXXXX.supp)
trap 'rm -f "$suppressions"; case "$XDG_RUNTIME_DIR" in /tmp/kalvo-runtime-*) rm -rf "$XDG_RUNTIME_DIR";; esac' EXIT
cp tools/lsan.supp "$suppressions"
chmod 644 "$suppressions"

# A desktop session has a session bus. Without one, libdbus, which SDL's audio
# and Qt load, tries to start a bus itself, forking inside a threaded program;
# under the sanitizers' allocator that child can hang for good, taking the
# program's first play with it. The tests get a private bus, as users do.
session_bus=()
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  session_bus=(dbus-run-session --)
fi

# A failing test in the first build does not keep the sanitizers from
# running: both builds are tested, and the script fails at the end if either
# had a failure.
failed=()
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
"${session_bus[@]}" ctest --test-dir build --output-on-failure -j"$jobs" || failed+=(build)

configure build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKALVO_SANITIZE=ON -DKALVO_BENCH=OFF
cmake --build build-sanitize -j"$jobs"
LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" \
  "${session_bus[@]}" ctest --test-dir build-sanitize --output-on-failure -j"$jobs" || failed+=(build-sanitize)

if ((${#failed[@]} > 0)); then
  echo "Tests failed in: ${failed[*]} (see the output above)" >&2
  exit 1
fi
echo "Every test passed in build and build-sanitize."
