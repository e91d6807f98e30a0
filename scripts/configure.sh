#!/usr/bin/env bash
# Configures a build of one target that talks to the reference web service on
# loopback, as the tests and the demo need:  configure.sh BUILD_FOLDER TARGET
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:?build folder}
target=${2:?target (i686 or x86_64)}
source "$here/service-settings.sh"
service_settings_for_target "$target"
source "$here/deps-versions.sh"
source "$here/targets.sh"
source "$here/wine.sh"
top=$(cd "$here/.." && pwd)

# The compiler cache that the set-up installs, unless the caller chose a
# launcher: a build of a fresh clone (in another folder, hence the base
# folder and no hashed working folder) takes what an earlier build compiled.
# Every test program includes the tests' precompiled header, which the cache
# takes only with these sloppinesses; it checks the header's own bytes.
launcher=()
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  cache="env;CCACHE_BASEDIR=$top;CCACHE_NOHASHDIR=true;CCACHE_SLOPPINESS=pch_defines,time_macros;ccache"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$cache" -DCMAKE_CXX_COMPILER_LAUNCHER="$cache")
fi
cmake -S "$top" -B "$build" "${launcher[@]}" -DCMAKE_TOOLCHAIN_FILE="$(target_toolchain_file "$target")" \
  -DCALVERIN_DEPS_PREFIX="$(deps_prefix "$target")" \
  -DCALVERIN_WINE="$(wine_loader_for "$target")" -DCALVERIN_WINESERVER="$(wine_server "$target")" \
  -DCALVERIN_API_HOST="$SERVICE_API_HOST" -DCALVERIN_FALLBACK_IP="$SERVICE_FALLBACK_IP" \
  -DCALVERIN_SIGN_SALT="$SERVICE_SIGN_SALT" -DCALVERIN_DATA_KEY="$SERVICE_DATA_KEY" >/dev/null
