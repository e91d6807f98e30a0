#!/usr/bin/env bash
# scripts/test.sh on crafted suites in place of the build's (its set-up and
# build stubbed): a failure in either target's suite fails the run and both
# suites' output is shown; ctest's arguments may pick tests of one target
# alone, but not none; a run stopped by a signal to the script alone leaves
# no suite running.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$top/scripts/wine.sh"
scratch=$(mktemp -d)
source "$top/tests/scripts/checks.sh"
cleanup() {
  local file
  for file in "$scratch"/*.pid; do
    [ -f "$file" ] && kill -KILL "$(cat "$file")" 2>/dev/null
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

clone=$scratch/clone
mkdir -p "$clone"
cp -r "$top/scripts" "$clone/"
for stub in setup.sh build.sh; do printf '#!/bin/sh\n' >"$clone/scripts/$stub"; done
targets=(x86_64)
[ "$(i686_wine_mode)" = none ] || targets+=(i686)

suite() { # target, its one test's shell command
  local source=$scratch/root/$1/source
  rm -rf "$scratch/root/$1"
  mkdir -p "$source"
  printf 'cmake_minimum_required(VERSION 3.16)\nproject(crafted NONE)\nenable_testing()\n' >"$source/CMakeLists.txt"
  printf 'add_test(NAME %s_test COMMAND sh -c [[%s]])\n' "$1" "$2" >>"$source/CMakeLists.txt"
  cmake -S "$source" -B "$scratch/root/$1" >/dev/null
}
export CALVERIN_BUILD_DIR=$scratch/root
# Where xvfb-run keeps its X authority while a suite runs.
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"

all_started() {
  local target
  for target in "${targets[@]}"; do [ -s "$scratch/$target.pid" ] || return 1; done
}
nothing_in() { [ -z "$(ls -A "$1")" ]; }
none_alive() {
  local target
  for target in "${targets[@]}"; do kill -0 "$(cat "$scratch/$target.pid")" 2>/dev/null && return 1; done
  return 0
}

# Each target failing in turn while the other passes.
for failing in "${targets[@]}"; do
  for target in "${targets[@]}"; do
    if [ "$target" = "$failing" ]; then
      suite "$target" "echo $target says it failed; exit 1"
    else
      suite "$target" true
    fi
  done
  "$clone/scripts/test.sh" >"$scratch/run.log" 2>&1
  status=$?
  [ "$status" = 1 ] || fail "a failing $failing suite gave status $status"
  for target in "${targets[@]}"; do
    grep -q "Test #1: ${target}_test" "$scratch/run.log" || fail "the $target suite's result is missing when $failing fails"
  done
  grep -q "^$failing says it failed" "$scratch/run.log" || fail "the failing $failing test's output is missing"
done

# Arguments that pick tests of the x86_64 build alone, and arguments that
# pick none.
suite x86_64 true
[ "${#targets[@]}" = 1 ] || suite i686 true
"$clone/scripts/test.sh" -R x86_64 >"$scratch/run.log" 2>&1 ||
  fail "a filter that picks only x86_64 tests failed the run: $(grep -E '^==|No tests' "$scratch/run.log")"
"$clone/scripts/test.sh" -R nothing >"$scratch/run.log" 2>&1 && fail "a filter that picks no test passed"

# Stopped by a signal to the script alone (a runner's SIGTERM).
for target in "${targets[@]}"; do
  suite "$target" "echo \$\$ >$scratch/$target.pid; exec sleep 600"
done
"$clone/scripts/test.sh" >"$scratch/stopped.log" 2>&1 &
run=$!
if wait_for "every suite's test to start" all_started; then
  kill -TERM "$run"
  wait "$run"
  wait_for "the suites' tests to end with the run" none_alive ||
    fail "a stopped run left its suites running: $(ps -o pid=,etime=,args= -p "$(cat "$scratch"/*.pid | paste -sd, -)")"
  wait_for "the X servers' folders to go" nothing_in "$TMPDIR" || fail "a stopped run left $(ls "$TMPDIR")"
else
  fail "the suites did not start: $(cat "$scratch/stopped.log")"
fi

[ "$failures" = 0 ] && echo "test.sh: both suites' failures and output count, a stopped run stops its suites (${targets[*]})"
exit $((failures > 0))
