#!/usr/bin/env bash
# Runs the game pages' memory benchmark of one target's build in its Wine
# prefix inside Xvfb (bench/page_memory_bench.cpp: the private bytes of the
# client's main window after the first and the 40th game page of a generated
# catalogue, then after the first and the 40th list of category tiles),
# against the reference web service on the loopback addresses (started here)
# for the main window's start-up chain:
#   bench/page_memory.sh BUILD_FOLDER   (e.g. build/i686)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
source "$top/scripts/wine.sh"
source "$top/scripts/service-settings.sh"
use_wine_of_build "$build"
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

cmake --build "$build" --target page_memory_bench >/dev/null
# The service listens where this build calls it.
export_service_listeners_of_build "$build"
service_state=$build/refservice-bench
"$top/scripts/refservice.sh" start "$service_state" >/dev/null
trap '"$WINESERVER" -k 2>/dev/null || true; "$top/scripts/refservice.sh" stop "$service_state"' EXIT
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '"$1" "$2" && shift 2 && "$CALVERIN_WINE" "$@"' page_memory \
  "$top/scripts/wineprefix.sh" "$WINEPREFIX" "$build/bench/page_memory_bench.exe"
