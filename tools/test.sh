#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once as built for
# users, once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash tools/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKALVO_SANITIZE=ON -DKALVO_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$jobs"
# Some tests run as the user nobody, who may not read this folder: the leak
# checker gets a copy of its suppressions that everyone can read.
suppressions=$(mktemp /tmp/kalvo-lsan-XXXXXX.supp)
trap 'rm -f "$suppressions"' EXIT
cp tools/lsan.supp "$suppressions"
chmod 644 "$suppressions"
LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
