#!/usr/bin/env bash
# Builds everything and runs every test: the warnings-as-errors build with the
# whole suite, then the sanitizer build with the C++ and server tests.
# FAST=1 skips the browser and document-reader tests and the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

cmake --preset ci >/dev/null
cmake --build --preset ci -j"$jobs"
if [ "${FAST:-}" = 1 ]; then
  ctest --test-dir build/ci --output-on-failure -j"$jobs" -LE slow
  exit 0
fi
ctest --test-dir build/ci --output-on-failure -j"$(( jobs > 4 ? 4 : jobs ))"

cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan --output-on-failure -j"$(( jobs > 4 ? 4 : jobs ))" -L "unit|server"
