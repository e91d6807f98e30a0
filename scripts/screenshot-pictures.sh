#!/usr/bin/env bash
# Screenshots of a catalogue whose pictures come in the ordinary formats a web
# service sends (the reference service's ordinary_pictures fault: one format
# per category), taken while the driver runs the real client program
# (calverinapp.exe) against the service under Xvfb, acting on it only from
# outside:
#   scripts/screenshot-pictures.sh [TARGET]   (x86_64 by default, or i686)
# writes build/screenshots/pictures-road/: 01-tiles (six tiles, one format
# each), then each category's game page with its logo, slide and background:
# 02-page-progressive-jpeg, 03-page-cmyk-jpeg, 04-page-grey-jpeg,
# 05-page-gif-30, 06-page-gif-100 and 07-page-apng.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
root=${CALVERIN_BUILD_DIR:-$top/build}
exec "$here/drive-and-screenshot.sh" "${1:-x86_64}" driver_PicturesRoad_test "$root/screenshots/pictures-road"
