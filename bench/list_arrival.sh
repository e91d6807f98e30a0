#!/usr/bin/env bash
# Runs the list arrival benchmark of one target's build in its Wine prefix
# inside Xvfb, against a reference web service started here at this build's
# listeners, whose category, own-category and accelerator lists hold as many
# entries as the client reads, each entry with the service's own pictures:
#   bench/list_arrival.sh BUILD_FOLDER [SECONDS [CLIENT_EXE]]
# CLIENT_EXE (default: the build's own) lets another client that calls the
# same listeners run against the same lists, e.g. a copy of an earlier build.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-30}
client=${3:-$build/client/calverinapp.exe}
source "$top/scripts/wine.sh"
source "$top/scripts/service-settings.sh"
use_wine_of_build "$build"
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

# The reference service's first demo user.
token=5f0c2a9e7b1d4c38a6e2f9d1b0c7a345
username=13800138000
entries=$(sed -n 's/.*kLongestList = \([0-9]*\);.*/\1/p' "$top/client/services/RequestProtocol.h")

cmake --build "$build" --target list_arrival_bench >/dev/null
export_service_listeners_of_build "$build"
state=$build/bench-cache/list-arrival
service=https://127.0.0.1:$CALVERIN_SERVICE_PORT
mkdir -p "$state"
"$top/scripts/refservice.sh" start "$state" >/dev/null
trap '"$WINESERVER" -k 2>/dev/null || true; "$top/scripts/refservice.sh" stop "$state" || true' EXIT

# The service's own pictures, by the names its catalogue lists them under.
picture() {
  echo "$service/files/$1/$(md5sum "$top/tests/refservice/files/$1/$2" | cut -d' ' -f1).png"
}
icon=$(picture category ironharbor_icon.png)
big=$(picture category ironharbor_big.png)
program=$(picture icons ostrel.png)
long_list() {
  python3 -c 'import json, sys; print(json.dumps({"path": sys.argv[1], "kind": "long_list_result",
    "entries": int(sys.argv[2]), "entry": sys.argv[3]}))' "$@" |
    curl -sk --data-binary @- "$service/__control/fault" >/dev/null
}
category='{"category_id":"9{n}","name":"类别{n}","server":"一区","icon":"'$icon'","big_icon":"'$big'"}'
long_list /Box/Game/getGamesCategory "$entries" "$category"
long_list /Box/Game/ownerGamesCategory "$entries" "$category"
long_list /Box/Game/getSoftwares "$entries" \
  '{"software_id":"9{n}","name":"加速器{n}","detail":"说明","size":"1048576","type":"0","icon":"'$program'"}'

echo "lists of $entries entries each (categories, own categories, accelerators)"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '"$1" "$2" && shift 2 && "$CALVERIN_WINE" "$@"' list_arrival \
  "$top/scripts/wineprefix.sh" "$WINEPREFIX" "$build/bench/list_arrival_bench.exe" "$client" "$token" "$username" \
  "$seconds"
