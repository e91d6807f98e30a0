#!/usr/bin/env bash
# CTest's command for a test program:
#   run-test-program.sh gtest|plain PROGRAM [ARGUMENTS]
#   run-test-program.sh unittest PYTHON -m unittest discover -s FOLDER [ARGUMENTS]
#   run-test-program.sh host PROGRAM [ARGUMENTS]
# runs a Windows program (gtest, plain) with the target's Wine loader
# (CALVERIN_WINE), a Python unittest suite (unittest) or a program of this
# machine (host, such as the libFuzzer runs) as it is. A program that
# dies under Wine can still leave with status 0, so a GoogleTest program
# passes only with status 0, GoogleTest's "[  PASSED  ]" line and no
# "[  FAILED  ]" line; a unittest suite needs status 0 and its "OK" line; any
# other program needs status 0. A program that leaves with status 77 cannot
# run on this machine (CTest's skip): it is not run again, and the status
# stays.
#
# The tests drive real windows, workers and the reference service, and a
# loaded machine now and then loses a race that no user would meet twice in a
# row. A program that fails runs once more: a GoogleTest program or a
# unittest suite only its failed tests (when its summary named them), any
# other program whole. It passes only when the second run passes, and every
# second run is written to CALVERIN_SECOND_RUNS (when set) for the run's
# summary, so that none goes unseen. A test that fails twice fails. A program
# whose summary said that every test passed and which then crashed or left
# with another status is not run again: no race of a test did that, the
# program did.
set -uo pipefail
kind=${1:?gtest, unittest, plain or host}
program=${2:?program}
shift 2
case $kind in
  gtest | plain) command=("${CALVERIN_WINE:?the Wine loader of the target}" "$program") ;;
  unittest | host) command=("$program") ;;
  *) echo "run-test-program: unknown kind '$kind'" >&2; exit 2 ;;
esac
output=$(mktemp "${TMPDIR:-/tmp}/calverin-test.XXXXXX")
trap 'rm -f "$output"' EXIT

# The name the summary gives the program: a unittest suite by its folder.
program_name() {
  local previous='' argument
  if [ "$kind" = unittest ]; then
    for argument in "$@"; do
      [ "$previous" != -s ] || { echo "$(basename "$argument") (unittest)"; return; }
      previous=$argument
    done
  fi
  basename "$program"
}
name=$(program_name "$@")

# The summary said that every test passed.
summary_passed() {
  case $kind in
    gtest) grep -q '^\[  PASSED  \]' "$output" && ! grep -q '^\[  FAILED  \]' "$output" ;;
    unittest) tr -d '\r' <"$output" | grep -Eq '^OK( \(.*\))?$' ;;
    plain | host) return 1 ;;
  esac
}

# Into a file, not a pipe: a process the program's Wine starts on the way
# (a desktop or service process, a restarted server) inherits the output and
# may live on; a pipe would then stay open after the program has ended.
run_once() {
  "${command[@]}" "$@" >"$output" 2>&1
  status=$?
  cat "$output"
  if [ "$status" -ne 0 ]; then
    echo "run-test-program: $name exited with status $status"
    if [ "$kind" != plain ] && [ "$kind" != host ] && summary_passed; then
      echo "run-test-program: $name failed after its summary said it passed: not run again"
      failed_after_passing=1
    fi
    return 1
  fi
  if [ "$kind" != plain ] && [ "$kind" != host ] && ! summary_passed; then
    echo "run-test-program: $name did not end with its passing summary"
    return 1
  fi
  # A second run's filter that names no test would run none and "pass".
  if [ -n "${second_run:-}" ] && { grep -q '^\[  PASSED  \] 0 tests' "$output" ||
    tr -d '\r' <"$output" | grep -q '^Ran 0 tests'; }; then
    echo "run-test-program: $name ran no test"
    return 1
  fi
  return 0
}

# The failed tests as a GoogleTest filter, from the summary's list; empty
# when the program ended before its summary.
failed_gtest_filter() {
  sed -n '/^\[  FAILED  \] [0-9]* tests\?, listed below:/,/^$/p' "$output" |
    tr -d '\r' | sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' | grep -v '^[0-9]*$' | paste -sd: -
}

# The failed tests of a unittest suite as its -k patterns, one a line: a
# test by its whole name, a class or module whose set-up failed by all of
# its tests; empty when the suite ended before naming any.
failed_unittest_patterns() {
  tr -d '\r' <"$output" | sed -n 's/^\(FAIL\|ERROR\): \([^ ]*\) (\([^)]*\))$/\2 \3/p' |
    while read -r test qualified; do
      case $test in
        setUpClass | tearDownClass | setUpModule | tearDownModule) echo "*$qualified.*" ;;
        *) echo "*$qualified" ;;
      esac
    done | sort -u
}

# What the first run said of its failures, for the summary: a test that
# passes on its second run prints nothing else. Wine's own error lines come
# too, for a program that died before its first line says nothing else of
# why. (Lines from Wine end in CR LF.)
failure_lines() {
  if [ ! -s "$output" ]; then
    echo "     (nothing: not even its first line)"
    return
  fi
  local lines
  lines=$(grep -A8 -E ': Failure|^[0-9a-f]+:err:|^(FAIL|ERROR): |Error: ' "$output" | head -40)
  # A program of no known summary: how it ended.
  [ -n "$lines" ] || lines=$(tail -n 10 "$output")
  printf '%s\n(status %s)\n' "$lines" "$status" | sed 's/^/     /'
}

run_once "$@" && exit 0
[ "$status" -ne 77 ] || exit 77
[ -z "${failed_after_passing:-}" ] || exit 1
first_failures=$(failure_lines)
what="the whole program"
arguments=("$@")
case $kind in
  gtest)
    filter=$(failed_gtest_filter)
    if [ -n "$filter" ]; then
      export GTEST_FILTER=$filter
      what=$filter
    fi
    ;;
  unittest)
    mapfile -t patterns < <(failed_unittest_patterns)
    if ((${#patterns[@]})); then
      what=$(printf '%s\n' "${patterns[@]}" | sed 's/^\*//' | paste -sd' ' -)
      for pattern in "${patterns[@]}"; do
        arguments+=(-k "$pattern")
      done
    fi
    ;;
esac
echo "run-test-program: running $name again for: $what"
second_run=1
if run_once "${arguments[@]}"; then
  verdict="passed"
else
  verdict="failed again"
fi
if [ -n "${CALVERIN_SECOND_RUNS:-}" ]; then
  {
    echo "$name: $what: $verdict on its second run; the first run said:"
    echo "$first_failures"
  } >>"$CALVERIN_SECOND_RUNS"
fi
[ "$verdict" = passed ]
