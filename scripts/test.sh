#!/usr/bin/env bash
# Builds everything and runs every test: the warnings-as-errors build with the
# whole suite, then the sanitizer build with the C++ and server tests, then
# the Windows build with its C++ and server tests under Wine.
# FAST=1 skips the browser and document-reader tests, the sanitizer build and
# the Windows build.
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

# Windows: the libraries cross-built once (kept in build/windows-deps), the
# program and its tests cross-compiled, and run under Wine.
scripts/windows-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"
ctest --test-dir build/windows --output-on-failure -j"$(( jobs > 3 ? 3 : jobs ))"
