#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --run-only
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target pravik
exec build/release/src/pravik
