#!/usr/bin/env bash
# The long run of every fuzz target: each libFuzzer target (scripts/fuzz.sh)
# and each reader of the Wine mutation loops of the x86_64 build (tests/fuzz:
# skin_fuzz, service_fuzz, file_fuzz) for RUNS inputs (a million by default)
# or SECONDS (half an hour by default), whichever ends first; at most three
# programs run at once (CALVERIN_FUZZ_PARALLEL):
#   fuzz-long.sh BUILD_FOLDER [RUNS [SECONDS]]
# BUILD_FOLDER is the x86_64 build (e.g. build/x86_64) with its Wine prefix,
# where the loops are built first; the libFuzzer targets build in
# BUILD_FOLDER/fuzz-linux. Each target's figures (inputs run, seconds,
# inputs a second, findings) go to BUILD_FOLDER/fuzz-long/<target>.txt and
# are printed at the end.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?the x86_64 build folder}" && pwd)
runs=${2:-1000000}
seconds=${3:-1800}
parallel=${CALVERIN_FUZZ_PARALLEL:-3}
out=$build/fuzz-long
linux=$build/fuzz-linux
mkdir -p "$out"

"$here/fuzz.sh" "$linux" --build-only
export CALVERIN_FUZZ_BUILT=yes
loops=(skin_fuzz service_fuzz file_fuzz)
cmake --build "$build" -j"${CALVERIN_FUZZ_JOBS:-4}" --target "${loops[@]}" >"$out/build.log" ||
  { cat "$out/build.log"; exit 1; }
targets=()
for program in "$linux"/*_fuzz; do
  targets+=("libfuzzer:$(basename "$program" _fuzz)")
done
for program in "${loops[@]}"; do
  targets+=("wine:$program")
done

run_one() { # kind:name
  local kind=${1%%:*} name=${1#*:}
  if [ "$kind" = libfuzzer ]; then
    "$here/fuzz.sh" "$linux" --runs "$runs" "$seconds" "$name" >"$out/$name.txt" 2>&1
  else
    # The loop's time cap holds for each of its readers.
    "$here/fuzz-wine.sh" "$build" "$name" --iterations "$runs" --seconds "$seconds" --seed "$RANDOM" >"$out/$name.txt" 2>&1
  fi
}
export -f run_one
export here linux build runs seconds out
status=0
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$1"' _ {} || status=1
for target in "${targets[@]}"; do
  echo "== ${target#*:}"
  tail -n 12 "$out/${target#*:}.txt"
done
exit $status
