#!/usr/bin/env bash
# Cross-builds the two libraries the Windows program needs beyond headers and
# zlib: libzip and simdjson, from Debian's own source packages at the versions
# bookworm ships (the same as the Linux build links). The sources come through
# apt-get source with a deb-src entry of our own, kept with the apt lists in
# the build folder, so the machine's apt configuration is left alone.
# Usage: scripts/windows-deps.sh [prefix]   (default build/windows-deps)
# Does nothing when the prefix already holds these versions.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
prefix="${1:-$root/build/windows-deps}"
prefix="$(mkdir -p "$prefix" && cd "$prefix" && pwd)"

LIBZIP=1.7.3-1
SIMDJSON=3.0.1-1
stamp="$prefix/.versions"
want="libzip=$LIBZIP simdjson=$SIMDJSON"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then exit 0; fi

work="$prefix/.work"
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
cat > "$work/apt/sources.list" <<SRC
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
SRC
apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" -o "APT::Sandbox::User=root")
apt-get "${apt_opts[@]}" -qq update
# apt checks each file against the signed index; dpkg-source applies Debian's patches.
(cd "$work/src" && apt-get "${apt_opts[@]}" -qq source --download-only \
  "libzip=$LIBZIP" "simdjson=$SIMDJSON")
(cd "$work/src" && dpkg-source --no-check -x "libzip_$LIBZIP.dsc" libzip >/dev/null &&
  dpkg-source --no-check -x "simdjson_$SIMDJSON.dsc" simdjson >/dev/null)

toolchain="$root/cmake/mingw-w64.cmake"
jobs="$(nproc)"
[ "$jobs" -gt 6 ] && jobs=6
log="$prefix/build.log"
: > "$log"
quiet() { "$@" >>"$log" 2>&1 || { tail -40 "$log"; echo "windows-deps: failed, see $log" >&2; exit 1; }; }
common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -Wno-dev)

# libzip: Deflate through zlib (libz-mingw-w64-dev), nothing else: no other
# compression, no encryption, no tools.
quiet cmake -S "$work/src/libzip" -B "$work/build-libzip" "${common[@]}" \
  -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF \
  -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
quiet cmake --build "$work/build-libzip" -j"$jobs"
quiet cmake --install "$work/build-libzip"

quiet cmake -S "$work/src/simdjson" -B "$work/build-simdjson" "${common[@]}" \
  -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON
quiet cmake --build "$work/build-simdjson" -j"$jobs"
quiet cmake --install "$work/build-simdjson"

rm -rf "$work"
echo "$want" > "$stamp"
echo "windows-deps: $want in $prefix"
