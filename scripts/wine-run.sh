#!/usr/bin/env bash
# Runs one Windows program of the build under Wine, in a prefix of its own
# copied from PRAVIK_WINE_TEMPLATE (scripts/wine-prefix.sh), with a temporary
# home; both go when it ends, and so does the prefix's wineserver.
# The emulator of the Windows build's tests: scripts/wine-run.sh prog.exe args...
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
: "${PRAVIK_WINE_TEMPLATE:?the template prefix (scripts/wine-prefix.sh template DIR)}"
WINE=${PRAVIK_WINE:-/usr/lib/wine/wine64}
WINESERVER=${PRAVIK_WINESERVER:-/usr/lib/wine/wineserver}
run="$(mktemp -d "${TMPDIR:-/tmp}/pravik-wine-XXXXXX")"
export WINEPREFIX="$run/prefix" WINEDEBUG=-all HOME="$run/home" LANG=C.UTF-8
cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  rm -rf "$run"
}
trap cleanup EXIT
"$here/wine-prefix.sh" copy "$PRAVIK_WINE_TEMPLATE" "$WINEPREFIX" "$HOME"
set +e
"$WINE" "$@"
status=$?
set -e
exit $status
