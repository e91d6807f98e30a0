#!/usr/bin/env bash
# Runs one Wine mutation loop of a built test tree (tests/fuzz: skin_fuzz,
# service_fuzz, file_fuzz) in the build's own prefix, as CTest would:
#   fuzz-wine.sh BUILD_FOLDER PROGRAM [--iterations N] [--seed S] [--reader NAME]
# An input that found a fault is written to BUILD_FOLDER/fuzz-findings/.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
program=${2:?fuzz program}
shift 2
source "$here/wine.sh"
use_wine_of_build "$build"
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 CALVERIN_SOURCE_DIR=$top CALVERIN_BINARY_DIR=$build
"$here/wineprefix.sh" "$WINEPREFIX" >/dev/null
findings=$build/fuzz-findings
mkdir -p "$findings"
exec "$CALVERIN_WINE" "$build/tests/$program.exe" --findings "Z:${findings//\//\\}" "$@"
