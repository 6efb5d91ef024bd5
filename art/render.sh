#!/bin/sh
# Renders the two badges from their SVG sources:
#   art/logo.svg       -> web/logo.png (192x192), packaging/icons/pravik-{256,64,48,32}.png
#   art/logo-small.svg -> packaging/icons/pravik-{24,16}.png (simplified for tiny sizes)
#   art/emblem.svg     -> web/emblem.png (192x192)
# The PNGs are committed, so a build never needs rsvg-convert; run this after
# editing a source. Every PNG is checked: exact size, 8-bit RGBA, transparent
# corners (outside the round badge) and an opaque centre.
set -eu

root=$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)
art="$root/art"
web="$root/web"
icons="$root/packaging/icons"

for tool in rsvg-convert identify; do
  command -v "$tool" >/dev/null 2>&1 || { echo "render.sh: $tool is missing" >&2; exit 1; }
done

fail() { echo "render.sh: $*" >&2; exit 1; }

# check <png> <size>
check() {
  png=$1 size=$2
  [ -s "$png" ] || fail "$png was not written"
  # IHDR: bit depth at byte 24, colour type at byte 25 (6 = RGBA)
  depth_type=$(od -An -tu1 -j24 -N2 "$png" | tr -s ' ' | sed 's/^ //; s/ $//')
  [ "$depth_type" = "8 6" ] || fail "$png is not 8-bit RGBA (depth/type: $depth_type)"
  last=$((size - 1)) mid=$((size / 2))
  got=$(identify -format '%w %h %[fx:p{0,0}.a] %[fx:p{'"$last"','"$last"'}.a] %[fx:p{'"$mid"','"$mid"'}.a]' "$png")
  [ "$got" = "$size $size 0 0 1" ] || fail "$png: want ${size}x${size}, clear corners, opaque centre; got '$got'"
}

# render <svg> <png> <size>
render() {
  rsvg-convert --width "$3" --height "$3" --format png --output "$2" "$1"
  check "$2" "$3"
  echo "$2 (${3}x${3})"
}

mkdir -p "$icons"
render "$art/logo.svg" "$web/logo.png" 192
render "$art/emblem.svg" "$web/emblem.png" 192
for size in 256 64 48 32; do
  render "$art/logo.svg" "$icons/pravik-$size.png" "$size"
done
for size in 24 16; do
  render "$art/logo-small.svg" "$icons/pravik-$size.png" "$size"
done
