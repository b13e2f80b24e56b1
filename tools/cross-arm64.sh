#!/usr/bin/env bash
# Cross-builds the engine, the pitch code and their tests for arm64 with
# Debian's cross compiler and runs the tests under qemu-user: the build works
# on a processor without the x86 vector kernels. Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo[@]}" dpkg --add-architecture arm64
fi
missing=()
for package in g++-aarch64-linux-gnu qemu-user libsleef-dev:arm64 libgtest-dev:arm64 ninja-build; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
fi

cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/aarch64-linux-gnu.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVO_GUI=OFF -DKALVO_CLI=OFF -DKALVO_BENCH=OFF >/dev/null
cmake --build build-arm64 -j"$(nproc)"
aarch64-linux-gnu-readelf -h build-arm64/tests/engine/engine_tests | grep -E "Class|Machine"
# Every gtest program runs under the emulator; the reader test starts the
# arm64 renderer from Python on the host, which only works with binfmt.
ctest --test-dir build-arm64 --output-on-failure -j"$(nproc)" -E independent_readers
