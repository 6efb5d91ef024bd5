#!/usr/bin/env bash
# Installs every Debian and npm package that the build and the tests need.
# Safe to run again: it does nothing when everything is there.
set -euo pipefail
cd "$(dirname "$0")/.."

# Build: compiler, CMake and the libraries.
BUILD_PKGS=(build-essential cmake pkg-config git
  libboost-dev rapidjson-dev libsimdjson-dev libzip-dev libcurl4-openssl-dev libssl-dev libre2-dev
  libgtest-dev libgmock-dev libbenchmark-dev nodejs npm)
# Running: the desktop helpers (xdg-open, the message box).
RUN_PKGS=(xdg-utils zenity)
# Tests: a real browser, real document readers, fonts for Hebrew output.
TEST_PKGS=(chromium chromium-driver poppler-utils libreoffice-writer-nogui python3-docx
  libxml2-utils fonts-noto-core fonts-noto-color-emoji culmus zip unzip imagemagick
  desktop-file-utils ca-certificates openssl)
# The Windows build and its tests: the MinGW-w64 cross compiler, zlib for it,
# Wine to run the program, NSIS for the installer, dpkg-dev for apt-get source
# (libzip and simdjson are cross-built from Debian's sources by
# scripts/windows-deps.sh).
WINDOWS_PKGS=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 nsis dpkg-dev)

# Fuzzing (scripts/install-deps.sh --fuzz): libFuzzer needs clang 16 for libstdc++ 12's std::expected.
FUZZ_PKGS=(clang-16 libclang-rt-16-dev)

want=("${BUILD_PKGS[@]}" "${RUN_PKGS[@]}")
if [ "${1:-}" != "--run-only" ]; then want+=("${TEST_PKGS[@]}" "${WINDOWS_PKGS[@]}"); fi
if [ "${1:-}" = "--fuzz" ]; then want+=("${FUZZ_PKGS[@]}"); fi

missing=()
for p in "${want[@]}"; do
  # node and npm may come from elsewhere than Debian's packages; keep those.
  if [ "$p" = nodejs ] && command -v node >/dev/null; then continue; fi
  if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" != "--run-only" ]; then
  # The Node side of the tests (Playwright's driver, axe-core, document readers).
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund
  fi
fi
