#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/linux: the readers of outside bytes
# that build without Windows, under AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them:
#   fuzz.sh BUILD_FOLDER [SECONDS | --runs N [SECONDS] | --build-only] [TARGET ...]
#   fuzz.sh BUILD_FOLDER --replay INPUT ...
# Each target starts from its seeds and the inputs that once found a fault
# (tests/fixtures/fuzz/<target>/, every one of them run first), for SECONDS
# (5 by default) or N inputs, whichever ends first when both are given. What
# it learns on the way stays in BUILD_FOLDER/corpus/<target>; an input that
# fails is kept as BUILD_FOLDER/findings/<target>/crash-..., to be added to
# the fixtures once its fault is mended. Prints each target's inputs run, in
# how long and how many a second; exits 1 when any target found a fault.
# --replay runs saved inputs (BUILD_FOLDER/findings/<target>/...) once more,
# each with the target that saved it under the same bounds, from the targets
# that are built: whether a timeout or out-of-memory holds a second time.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=${1:?build folder of the fuzz targets}
shift
budget=(-max_total_time=5)
build_only=no replay=no
if [ "${1:-}" = --build-only ]; then
  build_only=yes
  shift
elif [ "${1:-}" = --replay ]; then
  replay=yes
  shift
elif [ "${1:-}" = --runs ]; then
  budget=(-runs="${2:?number of inputs}")
  shift 2
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    budget+=(-max_total_time="$1")
    shift
  fi
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  budget=(-max_total_time="$1")
  shift
fi

# Every report of the sanitizers with the road that led to it.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# The picture targets decode no more than DecodeBound.h lets them, but the
# largest picture the decoders' own limits let by took seconds under the
# sanitizers on a busy machine (18 s seen while eight compilers ran): a
# minute is a hang. The memory bound leaves room for such a picture.
bounds=(-timeout=60 -rss_limit_mb=3072)

# What a target's log says of the fault it found.
fault_lines() { # log
  grep -E '^==[0-9]+==ERROR|SUMMARY|runtime error|ALARM|out-of-memory|deadly signal|Test unit written' "$1" | head -n 20
}

replay() { # input
  local findings target log started=$SECONDS
  findings=$(dirname "$1")
  target=$(basename "$findings")
  log=$build/$target.replay.log
  if "$build/${target}_fuzz" "${bounds[@]}" -artifact_prefix="$findings/" "$1" >"$log" 2>&1; then
    echo "$target: $(basename "$1") replayed in $((SECONDS - started)) s: nothing found"
  else
    echo "$target: $(basename "$1") replayed: FOUND A FAULT AGAIN (log: $log)"
    fault_lines "$log"
    return 1
  fi
}
if [ "$replay" = yes ]; then
  status=0
  for input in "$@"; do
    replay "$input" || status=1
  done
  exit $status
fi

# The set-up installs clang with its libFuzzer and sanitizer runtimes; a
# machine without them cannot run these targets at all.
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "fuzz: clang's libFuzzer is not installed (scripts/setup.sh installs it): skipped"
  exit 77
fi
# fuzz-long.sh builds once and then runs targets side by side
# (CALVERIN_FUZZ_BUILT=yes): builds of one folder at once trip over each other.
if [ "${CALVERIN_FUZZ_BUILT:-}" != yes ]; then
  mkdir -p "$build"
  CC=clang CXX=clang++ cmake -S "$top/tests/fuzz/linux" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" ||
    { cat "$build/configure.log"; exit 1; }
  cmake --build "$build" -j"${CALVERIN_FUZZ_JOBS:-4}" >"$build/build.log" || { cat "$build/build.log"; exit 1; }
fi
[ "$build_only" = no ] || exit 0

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/*_fuzz; do
    targets+=("$(basename "$program" _fuzz)")
  done
fi

status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  log=$build/$target.log
  started=$SECONDS
  if "$build/${target}_fuzz" "${budget[@]}" "${bounds[@]}" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$top/tests/fixtures/fuzz/$target" >"$log" 2>&1; then
    echo "$target: $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") inputs run in $((SECONDS - started)) s" \
      "($(sed -n 's/^stat::average_exec_per_sec: *//p' "$log") inputs/s), nothing found"
  else
    status=1
    echo "$target: FOUND A FAULT (log: $log)"
    fault_lines "$log"
  fi
done
exit $status
