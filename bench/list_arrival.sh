#!/usr/bin/env bash
# Runs the list arrival benchmark of one target's build in its Wine prefix
# inside Xvfb, against a reference web service started here, case by case:
#   - the sign-in's three lists (categories, own categories, accelerators) as
#     long as the client reads, every entry with the service's own pictures;
#   - a game list as long as the client reads, on a tile's game page;
#   - tiles whose pictures are small files that declare huge canvases;
#   - one tile whose five pictures trickle in at 4 bytes a second;
#   - own categories of a million empty entries, far past what the client
#     reads;
#   - the signed-in window with the service's own catalogue;
#   - six tiles of progressive JPEGs of a thousand scans, six of GIFs whose
#     frame is far larger than their canvas, forty of distinct 2048x2048
#     PNGs, and a hundred and twenty of those with the wheel turned over
#     them;
#   - a category list failure whose message is 500,000 characters;
#   - the game pages of twenty tiles opened one after another, each page's
#     slide a distinct 30-frame 800x600 GIF (as are its tile's and its other
#     pictures), watched for twice as long;
#   - the applications' page opened on accelerators whose icons' file names
#     carry draw settings after their digest.
# For each it prints the longest time the main window did not answer, the
# longest time it was disabled, and the client's private bytes:
#   bench/list_arrival.sh BUILD_FOLDER [SECONDS [CLIENT_BUILD]]
# CLIENT_BUILD (default: BUILD_FOLDER) is the build whose client runs, with
# the service at that build's listeners: an earlier commit's build then runs
# the same cases, measured by this build's program.
set -euo pipefail
# All cases under one X server, which the prefix's Wine keeps for the run.
if [ -z "${LIST_ARRIVAL_DISPLAY:-}" ]; then
  LIST_ARRIVAL_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-30}
client_build=$(cd "${3:-$build}" && pwd)
source "$top/scripts/wine.sh"
source "$top/scripts/service-settings.sh"
use_wine_of_build "$build"
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
# The program reads the client's skin from this build, as the tests do.
export CALVERIN_SOURCE_DIR=$top CALVERIN_BINARY_DIR=$build

# The reference service's first demo user.
token=5f0c2a9e7b1d4c38a6e2f9d1b0c7a345
username=13800138000
entries=$(sed -n 's/.*kLongestList = \([0-9]*\);.*/\1/p' "$top/client/services/RequestProtocol.h")

cmake --build "$build" --target list_arrival_bench >/dev/null
export_service_listeners_of_build "$client_build"
state=$build/bench-cache/list-arrival-$CALVERIN_SERVICE_PORT
service=https://127.0.0.1:$CALVERIN_SERVICE_PORT
mkdir -p "$state"
"$top/scripts/refservice.sh" start "$state" >/dev/null
trap '"$WINESERVER" -k 2>/dev/null || true; "$top/scripts/refservice.sh" stop "$state" || true' EXIT
"$top/scripts/wineprefix.sh" "$WINEPREFIX"

control() {
  curl -sk --data-binary "${2:-{\}}" "$service/__control/$1" >/dev/null
}
fault() {
  control fault "$1"
}
# The service's own pictures, by the names its catalogue lists them under.
picture_path() {
  echo "/files/$1/$(md5sum "$top/tests/refservice/files/$1/$2" | cut -d' ' -f1).png"
}
picture() {
  echo "$service$(picture_path "$@")"
}
long_list() {
  fault "$(python3 -c 'import json, sys; print(json.dumps({"path": sys.argv[1], "kind": "long_list_result",
    "entries": int(sys.argv[2]), "entry": sys.argv[3]}))' "$@")"
}
# A case: its title, the watch's mode, and the seconds when not the run's.
run_case() {
  echo "== $1"
  "$CALVERIN_WINE" "$build/bench/list_arrival_bench.exe" "$2" "$client_build/client/calverinapp.exe" "$token" \
    "$username" "${3:-$seconds}" || echo "(no figures for this case)"
}

echo "client: $client_build; cases watched for $seconds s each"

control reset
icon=$(picture category ironharbor_icon.png)
big=$(picture category ironharbor_big.png)
program=$(picture icons ostrel.png)
category='{"category_id":"9{n}","name":"类别{n}","server":"一区","icon":"'$icon'","big_icon":"'$big'"}'
long_list /Box/Game/getGamesCategory "$entries" "$category"
long_list /Box/Game/ownerGamesCategory "$entries" "$category"
long_list /Box/Game/getSoftwares "$entries" \
  '{"software_id":"9{n}","name":"加速器{n}","detail":"说明","size":"1048576","type":"0","icon":"'$program'"}'
run_case "sign-in lists of $entries entries each (categories, own categories, accelerators)" watch

control reset
long_list /Box/Game/getGames "$entries" \
  '{"game_id":"9{n}","name":"游戏{n}","detail":"说明","size":"1048576","server":"一区","version":"正式版","icon":"'$(picture icons ironharbor.png)'"}'
run_case "a game list of $entries entries, a tile clicked" tile

control reset
fault '{"path": "/Box/Game/getGamesCategory", "kind": "huge_pictures", "picture": "gif"}'
run_case "tiles whose pictures are 34-byte GIFs that declare 23000x23000" watch

control reset
pictures=()
for part in icon big slide logo bg; do
  pictures+=("$(picture_path category "yunmeng_$part.png")")
  fault '{"path": "'"${pictures[-1]}"'", "kind": "throttle", "rate": 4}'
done
one_category=$(python3 -c 'import json, sys; print(json.dumps([dict(category_id="3", name="云梦山海", server="一区",
  icon=sys.argv[1] + sys.argv[2], big_icon=sys.argv[1] + sys.argv[3], slide_url=sys.argv[1] + sys.argv[4],
  logo=sys.argv[1] + sys.argv[5], bg_img=sys.argv[1] + sys.argv[6])]))' "$service" "${pictures[@]}")
fault "$(python3 -c 'import json, sys; print(json.dumps({"path": "/Box/Game/getGamesCategory", "kind": "result",
  "text": sys.argv[1]}))' "$one_category")"
run_case "one tile whose five pictures trickle at 4 bytes a second" watch

control reset
long_list /Box/Game/ownerGamesCategory 1000000 '{}'
run_case "own categories of 1000000 empty entries" watch

# Tiles whose pictures are within the picture limit but dear to decode, each
# tile's its own (tests/refservice/heavy_pictures.py).
heavy_tiles() {
  fault '{"path": "/Box/Game/getGamesCategory", "kind": "heavy_tiles", "picture": "'"$1"'", "entries": '"$2"'}'
}

control reset
run_case "the signed-in window with the service's own catalogue (the memory the next cases compare with)" watch

control reset
heavy_tiles progressive_jpeg 6
run_case "six tiles of progressive 2048x2048 JPEGs of about 1000 one-byte scans" watch

control reset
heavy_tiles overhanging_gif 6
run_case "six tiles of 64x64 GIFs whose one interlaced frame declares about 65535x65535" watch

control reset
heavy_tiles distinct_png 40
run_case "forty tiles of distinct flat 2048x2048 PNGs" watch

control reset
heavy_tiles distinct_png 120
run_case "one hundred and twenty such tiles, the wheel turned over them" scroll

control reset
fault '{"path": "/Box/Game/getGamesCategory", "kind": "long_message", "code": 10020, "message": "长", "characters": 500000}'
run_case "a category list failure whose message is 500000 characters" watch

control reset
heavy_tiles animation 20
run_case "the game pages of twenty tiles opened one after another, each slide a distinct 30-frame 800x600 GIF" \
  pages $((seconds * 2))

control reset
# The service's picture under its digest followed by draw settings: a
# destination far outside the row and a one-pixel source tiled over it.
settings_name="$(md5sum "$top/tests/refservice/files/icons/ostrel.png" | cut -d' ' -f1).a='b' dest='-30000,-30000,30,30' source='0,0,1,1' xtiled='true' ytiled='true'.png"
curl -sk --data-binary @"$top/tests/refservice/files/icons/ostrel.png" \
  "$service/__control/file?name=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$settings_name")" >/dev/null
long_list /Box/Game/getSoftwares 3 \
  '{"software_id":"9{n}","name":"加速器{n}","detail":"说明","size":"1048576","type":"0","icon":"'"$service/files/$settings_name"'"}'
run_case "the applications' page opened on three accelerators whose icon names carry draw settings" apps
