#!/usr/bin/env bash
# Runs the uninstaller's removal benchmark of one target's build in its Wine
# prefix and prints its figures:
#   bench/uninstall.sh [--busy N] BUILD_FOLDER [FOLDERS [FILES_PER_FOLDER [DEPTH]]]   (e.g. build/x86_64)
# --busy N keeps N processes spinning on the processors beside it for the
# whole run, as on a machine busy with other work.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
busy=0
if [ "${1:-}" = --busy ]; then
  busy=${2:?number of busy processes}
  shift 2
fi
build=$(cd "${1:?build folder}" && pwd)
shift
source "$top/scripts/wine.sh"
use_wine_of_build "$build"
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

cmake --build "$build" --target uninstall_bench >/dev/null
spinners=()
stop() {
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$WINESERVER" -k 2>/dev/null || true
}
trap stop EXIT
"$top/scripts/wineprefix.sh" "$WINEPREFIX"
for ((i = 0; i < busy; i++)); do
  sh -c 'while :; do :; done' &
  spinners+=($!)
done
"$CALVERIN_WINE" "$build/bench/uninstall_bench.exe" "$@"
