#!/usr/bin/env bash
# Wine prefixes for the tests of the Windows build.
#   scripts/wine-prefix.sh template DIR
#       a fresh prefix at DIR (made anew: wineboot, about 10 s), for one test run
#   scripts/wine-prefix.sh copy TEMPLATE DEST HOME
#       a prefix of its own for one program's runs, copied from the template
#       (the Windows folder as hard links: Wine never writes there), whose
#       user folders are HOME's: Roaming AppData is HOME/.config, Local
#       AppData HOME/.cache, Documents HOME/Documents. So a test finds the
#       Windows program's files where it finds the Linux program's.
# Headless: no display is needed; WINEDEBUG=-all keeps Wine quiet.
set -euo pipefail
WINE=${PRAVIK_WINE:-/usr/lib/wine/wine64}
WINESERVER=${PRAVIK_WINESERVER:-/usr/lib/wine/wineserver}
export WINEDEBUG=-all

case "${1:-}" in
template)
  dir=$2
  rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  # No menu entries or file associations on the host; no Mono or Gecko installers.
  WINEPREFIX="$dir" WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=" "$WINE" wineboot -i >/dev/null 2>&1
  # The files the program opens for the user go to the host's handler, as a
  # Windows desktop sends them to their programs: through the shell to
  # winebrowser, which hands them to xdg-open (the tests' stand-in).
  reg="$(mktemp "${TMPDIR:-/tmp}/pravik-files-XXXXXX.reg")"
  {
    printf 'REGEDIT4\r\n\r\n'
    for ext in .pdf .docx .csv .pravik; do
      printf '[HKEY_CLASSES_ROOT\\%s]\r\n@="PravikTestFile"\r\n\r\n' "$ext"
    done
    printf '[HKEY_CLASSES_ROOT\\PravikTestFile\\shell\\open\\command]\r\n'
    printf '@="C:\\\\windows\\\\system32\\\\winebrowser.exe \\"%%1\\""\r\n'
  } > "$reg"
  WINEPREFIX="$dir" "$WINE" regedit /S "$(echo "Z:$reg" | tr / '\\')" >/dev/null 2>&1
  rm -f "$reg"
  WINEPREFIX="$dir" "$WINESERVER" -w
  ;;
copy)
  template=$2 dest=$3 home=$4
  rm -rf "$dest"
  mkdir -p "$dest"
  cp -a "$template"/*.reg "$dest"/
  [ -e "$template/.update-timestamp" ] && cp -a "$template/.update-timestamp" "$dest/"
  mkdir -p "$dest/drive_c" "$dest/dosdevices"
  cp -a "$template/dosdevices/." "$dest/dosdevices/"
  for entry in "$template"/drive_c/*; do
    name=$(basename "$entry")
    if [ "$name" = windows ]; then cp -al "$entry" "$dest/drive_c/"; else cp -a "$entry" "$dest/drive_c/"; fi
  done
  # dosdevices/c: points at the template's drive_c: point it at ours.
  ln -sfn ../drive_c "$dest/dosdevices/c:"
  mkdir -p "$home/.config" "$home/.cache" "$home/Documents"
  for user in "$dest"/drive_c/users/*; do
    [ "$(basename "$user")" = Public ] && continue
    mkdir -p "$user/AppData"
    rm -rf "$user/AppData/Roaming" "$user/AppData/Local" "$user/Documents"
    ln -s "$home/.config" "$user/AppData/Roaming"
    ln -s "$home/.cache" "$user/AppData/Local"
    ln -s "$home/Documents" "$user/Documents"
  done
  ;;
*)
  echo "usage: $0 template DIR | copy TEMPLATE DEST HOME" >&2
  exit 2
  ;;
esac
