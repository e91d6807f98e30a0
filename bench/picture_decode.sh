#!/usr/bin/env bash
# Runs the picture decode benchmark of one target's build in its Wine prefix:
# a 1200 x 800 picture (a catalogue's background) in each format that the
# service sends, made here with ImageMagick, decoded at its own size and as a
# 300 x 200 tile, each beside its decoder step alone timed in the same run:
#   bench/picture_decode.sh BUILD_FOLDER [ROUNDS]   (e.g. build/i686)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
rounds=${2:-20}
source "$top/scripts/wine.sh"
use_wine_of_build "$build"
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

cmake --build "$build" --target picture_decode_bench >/dev/null
pictures=$(mktemp -d "${TMPDIR:-/tmp}/picture-decode.XXXXXX")
trap 'rm -rf "$pictures"; "$WINESERVER" -k 2>/dev/null || true' EXIT
"$top/scripts/wineprefix.sh" "$WINEPREFIX"
make_pictures() { # folder
  local plasma=(-size 1200x800 -seed 7 plasma:fractal)
  convert "${plasma[@]}" -quality 90 "$1/baseline.jpg"
  convert "${plasma[@]}" -quality 90 -interlace JPEG "$1/progressive.jpg"
  convert "${plasma[@]}" -colorspace CMYK -quality 90 -interlace JPEG "$1/cmyk-progressive.jpg"
  convert "${plasma[@]}" -colorspace Gray -quality 90 "$1/grey.jpg"
  convert "${plasma[@]}" "$1/picture.png"
  convert "${plasma[@]}" "$1/picture.gif"
}
make_pictures "$pictures"
for picture in baseline.jpg progressive.jpg cmyk-progressive.jpg grey.jpg picture.png picture.gif; do
  for size in "1200 800" "300 200"; do
    # shellcheck disable=SC2086
    "$CALVERIN_WINE" "$build/bench/picture_decode_bench.exe" "$pictures/$picture" $size "$rounds" ||
      true
  done
done
