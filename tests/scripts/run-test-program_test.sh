#!/usr/bin/env bash
# scripts/run-test-program.sh on crafted programs: a stand-in GoogleTest
# program whose tests pass, fail, fail once, hang or hang once as told, a
# unittest suite whose class set-up fails once beside a subtest that always
# fails, a plain program, and a stand-in of scripts/fuzz.sh. A hang is
# stopped within the run's own bound, shows the test it hung in and runs
# again; a failure that repeats fails the run however the second run was
# chosen; the list of second runs names each test with its own verdict; a
# fuzzer's finding fails at once, its timeout is replayed. No temporary file
# is left on any road.
#   run-test-program_test.sh [BUILD_FOLDER]
# With a build folder, each of its tests that the runner runs must have a
# CTest bound that holds two runs of its program.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runner=$top/scripts/run-test-program.sh
build=${1:-}
scratch=$(mktemp -d)
source "$top/tests/scripts/checks.sh"
cleanup() {
  local file
  for file in "$scratch"/*/state/*.pid; do
    [ -f "$file" ] && kill -KILL "$(cat "$file")" 2>/dev/null
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# A GoogleTest program in a few lines, its output as GoogleTest 1.12 under
# Wine writes it (lines end in CR LF). Its tests, in order, are the lines of
# $FAKE_PLAN, "Suite.Name behaviour"; $FAKE_STATE keeps how often each ran.
# suite-fail: its suite's set-up fails, so the test is skipped and the suite
# is listed after the failed tests.
cat >"$scratch/fake_gtest" <<'EOF'
#!/usr/bin/env bash
set -uf
say() { printf '%s\r\n' "$@"; }
selected() { # name: GTEST_FILTER's choice
  local filter=${GTEST_FILTER:-*} positive negative pattern hit=no IFS=:
  positive=${filter%%-*}
  negative=
  [[ $filter != *-* ]] || negative=${filter#*-}
  for pattern in ${positive:-*}; do [[ $1 == $pattern ]] && hit=yes; done
  for pattern in $negative; do [[ $1 == $pattern ]] && hit=no; done
  [ $hit = yes ]
}
passed=0 failed=() suites=()
say "[==========] Running some tests."
while read -r name behaviour; do
  selected "$name" || continue
  runs=$(cat "$FAKE_STATE/$name" 2>/dev/null || echo 0)
  echo $((runs + 1)) >"$FAKE_STATE/$name"
  [ "$runs" != 0 ] || behaviour=${behaviour%-once}
  say "[ RUN      ] $name"
  case $behaviour in
    pass | fail-once | hang-once) say "[       OK ] $name (0 ms)"; passed=$((passed + 1)) ;;
    fail) say "fake.cpp:7: Failure" "$name failed on run $((runs + 1))" "[  FAILED  ] $name (0 ms)"; failed+=("$name") ;;
    hang) echo $$ >"$FAKE_STATE/hung.pid"; sleep 600; exit 3 ;;
    suite-fail)
      say "[----------] 1 test from ${name%%.*}" "fake.cpp:3: Failure" "set-up of ${name%%.*} failed" \
        "[  SKIPPED ] $name (0 ms)" "[----------] 1 test from ${name%%.*} (0 ms total)"
      suites+=("${name%%.*}")
      ;;
  esac
done <"$FAKE_PLAN"
say "[==========] Some tests ran. (0 ms total)" "[  PASSED  ] $passed tests."
[ ${#failed[@]} -gt 0 ] || [ ${#suites[@]} -gt 0 ] || exit 0
say "[  FAILED  ] ${#failed[@]} tests, listed below:"
for name in "${failed[@]}"; do say "[  FAILED  ] $name"; done
say "" " ${#failed[@]} FAILED TESTS"
for suite in "${suites[@]}"; do say "[  FAILED  ] $suite: SetUpTestSuite or TearDownTestSuite"; done
[ ${#suites[@]} = 0 ] || say "" " ${#suites[@]} FAILED TEST SUITE"
exit 1
EOF
chmod +x "$scratch/fake_gtest"

# Runs the runner in a case folder of its own: its temporary files go to
# the case's tmp, its list of second runs to the case's second-runs.
run_case() { # case, runner arguments...
  local case=$scratch/$1
  shift
  mkdir -p "$case/state" "$case/tmp"
  : >"$case/second-runs"
  FAKE_STATE=$case/state FAKE_PLAN=$case/plan CALVERIN_WINE=env TMPDIR=$case/tmp \
    CALVERIN_SECOND_RUNS=$case/second-runs "$runner" "$@" >"$case/output" 2>&1
  status=$?
  tr -d '\r' <"$case/output" >"$case/output.text"
}
# The fake GoogleTest program with the plan given, each run bounded at 3 s.
run_gtest() { # case, plan lines...
  local case=$1
  shift
  mkdir -p "$scratch/$case"
  printf '%s\n' "$@" >"$scratch/$case/plan"
  run_case "$case" --run-seconds 3 gtest "$scratch/fake_gtest"
}
runs_of() { cat "$scratch/$1/state/$2" 2>/dev/null || echo 0; } # case, test
expect_status() { # case, status
  [ "$status" = "$2" ] || fail "$1: status $status, not $2: $(cat "$scratch/$1/output.text")"
}
# The list's line that names the test (one line a test, unindented) says so.
expect_listed() { # case, test, words of its verdict
  grep -q "^[^ ].*: $2: .*$3" "$scratch/$1/second-runs" ||
    fail "$1: no line of the second runs' list says $2 $3: $(cat "$scratch/$1/second-runs")"
}
expect_said() { # case, text the output must show
  grep -qF -- "$2" "$scratch/$1/output.text" || fail "$1: the output does not show '$2': $(cat "$scratch/$1/output.text")"
}
expect_no_leftovers() { # case
  [ -z "$(ls -A "$scratch/$1/tmp")" ] || fail "$1: left $(ls "$scratch/$1/tmp") in its temporary folder"
}

# A hang, once: stopped at the run's bound, the test it hung in named, and
# its second run runs it and what the first run never reached, not what
# passed.
run_gtest hang_once "A.ok pass" "A.hangs hang-once" "A.after pass"
expect_status hang_once 0
expect_said hang_once "[ RUN      ] A.hangs"
expect_said hang_once "stopped after 3 s"
expect_listed hang_once A.hangs "hung.*passed on its second run"
[ "$(runs_of hang_once A.ok):$(runs_of hang_once A.hangs):$(runs_of hang_once A.after)" = 1:2:1 ] ||
  fail "hang_once: runs of A.ok, A.hangs, A.after: $(runs_of hang_once A.ok), $(runs_of hang_once A.hangs), $(runs_of hang_once A.after)"
expect_no_leftovers hang_once

# A hang every time, under CTest with a bound above two runs: CTest's
# output shows where it hung, and the test fails rather than times out.
project=$scratch/ctest_hang
mkdir -p "$project/source" "$project/state" "$project/tmp"
printf '%s\n' "A.ok pass" "A.hangs hang" >"$project/plan"
cat >"$project/source/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(crafted NONE)
enable_testing()
add_test(NAME hang COMMAND "$runner" --run-seconds 3 gtest "$scratch/fake_gtest")
set_tests_properties(hang PROPERTIES TIMEOUT 60 ENVIRONMENT
  "FAKE_STATE=$project/state;FAKE_PLAN=$project/plan;CALVERIN_WINE=env;TMPDIR=$project/tmp;CALVERIN_SECOND_RUNS=$project/second-runs")
EOF
cmake -S "$project/source" -B "$project/build" >/dev/null
ctest --test-dir "$project/build" --output-on-failure >"$project/output" 2>&1 && fail "ctest_hang: a test that hangs every time passed"
tr -d '\r' <"$project/output" >"$project/output.text"
grep -q 'Timeout' "$project/output.text" && fail "ctest_hang: CTest's bound stopped it: $(cat "$project/output.text")"
[ "$(grep -c '^\[ RUN      \] A.hangs' "$project/output.text")" = 2 ] ||
  fail "ctest_hang: CTest's output does not show both runs hung in A.hangs: $(cat "$project/output.text")"
expect_listed ctest_hang A.hangs "hung.*hung again"
expect_no_leftovers ctest_hang

# Stopped by a signal while its program runs: the program ends with it and
# nothing is left.
stopped=$scratch/stopped
mkdir -p "$stopped/state" "$stopped/tmp"
printf '%s\n' "A.hangs hang" >"$stopped/plan"
FAKE_STATE=$stopped/state FAKE_PLAN=$stopped/plan CALVERIN_WINE=env TMPDIR=$stopped/tmp \
  "$runner" --run-seconds 600 gtest "$scratch/fake_gtest" >"$stopped/output" 2>&1 &
stopped_runner=$!
for _ in $(seq 600); do
  [ -s "$stopped/state/hung.pid" ] && break
  sleep 0.1
done
if [ -s "$stopped/state/hung.pid" ]; then
  kill -TERM "$stopped_runner"
  wait "$stopped_runner"
  hung=$(cat "$stopped/state/hung.pid")
  for _ in $(seq 600); do
    kill -0 "$hung" 2>/dev/null || break
    sleep 0.1
  done
  ! kill -0 "$hung" 2>/dev/null || fail "stopped: the program outlived its stopped runner"
  expect_no_leftovers stopped
else
  fail "stopped: the program did not start in a minute: $(cat "$stopped/output")"
fi

# A failure the summary does not give as a test's name (a suite's set-up)
# beside a test that fails once: the suite's failure, met again, fails the
# run.
run_gtest suite_fails "Leaky.one suite-fail" "A.racy fail-once" "A.ok pass"
expect_status suite_fails 1
expect_listed suite_fails "Leaky: SetUpTestSuite or TearDownTestSuite" "failed again"
expect_listed suite_fails A.racy "passed on its second run"
grep -q "set-up of Leaky failed" "$scratch/suite_fails/second-runs" ||
  fail "suite_fails: the list does not say what the suite's set-up said: $(cat "$scratch/suite_fails/second-runs")"

# One test a race, one failing twice: each on its own line with its own
# verdict, and what the second run said of the one that failed again.
run_gtest racy_and_broken "A.racy fail-once" "A.broken fail" "A.ok pass"
expect_status racy_and_broken 1
expect_listed racy_and_broken A.racy "passed on its second run"
expect_listed racy_and_broken A.broken "failed again"
grep -q "A.broken failed on run 2" "$scratch/racy_and_broken/second-runs" ||
  fail "racy_and_broken: the list does not say what the second run said: $(cat "$scratch/racy_and_broken/second-runs")"
expect_no_leftovers racy_and_broken

# A unittest suite: a class set-up that fails once, and a subtest that fails
# every time (or, the second time round, never).
suite=$scratch/unittest_suite
mkdir -p "$suite"
cat >"$suite/test_crafted.py" <<'EOF'
import os
import unittest


def first_time(tag):
    path = os.path.join(os.environ["FAKE_STATE"], tag)
    if os.path.exists(path):
        return False
    open(path, "w").close()
    return True


class SetUpOnce(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if first_time("setup"):
            raise RuntimeError("the set-up lost a race")

    def test_fine(self):
        pass


class Sub(unittest.TestCase):
    def test_sub(self):
        """Its third case fails when told to."""
        for x in range(3):
            with self.subTest(x=x):
                self.assertFalse(x == 2 and os.environ.get("SUBTEST_FAILS"))
EOF
SUBTEST_FAILS=1 run_case unittest_fails --run-seconds 60 unittest python3 -m unittest discover -s "$suite" -p "test_*.py"
expect_status unittest_fails 1
expect_listed unittest_fails test_crafted.Sub.test_sub "failed again"
expect_listed unittest_fails "test_crafted.SetUpOnce\\.\\*" "passed on its second run"
run_case unittest_race --run-seconds 60 unittest python3 -m unittest discover -s "$suite" -p "test_*.py"
expect_status unittest_race 0
expect_listed unittest_race "test_crafted.SetUpOnce\\.\\*" "passed on its second run"

# A plain program that fails once runs again whole.
cat >"$scratch/fails_once" <<'EOF'
#!/bin/sh
[ -f "$FAKE_STATE/ran" ] && exit 0
touch "$FAKE_STATE/ran"
echo "lost a race"
exit 1
EOF
chmod +x "$scratch/fails_once"
run_case plain_once --run-seconds 60 plain "$scratch/fails_once"
expect_status plain_once 0
expect_listed plain_once "the whole program" "passed on its second run"

# scripts/fuzz.sh's stand-in: its first run reports the finding it is told
# to, saved under its build folder; its replay passes unless told to find
# it again.
cat >"$scratch/fake_fuzz" <<'EOF'
#!/bin/sh
echo "$*" >>"$FAKE_STATE/calls"
if [ "$2" = --replay ] && [ -n "${FAKE_AGAIN:-}" ]; then
  echo "gif: $(basename "$3") replayed: FOUND A FAULT AGAIN (log: $1/gif.replay.log)"
  exit 1
elif [ "$2" = --replay ]; then
  echo "gif: $(basename "$3") replayed in 1 s: nothing found"
  exit 0
fi
echo "gif: FOUND A FAULT (log: $1/gif.log)"
echo "==7== ERROR: libFuzzer: $FAKE_FINDING"
echo "artifact_prefix='$1/findings/gif/'; Test unit written to $1/findings/gif/$FAKE_FINDING-0a1b"
echo "jpeg: 1000 inputs run in 5 s (200 inputs/s), nothing found"
exit 1
EOF
chmod +x "$scratch/fake_fuzz"
FAKE_FINDING=timeout run_case fuzz_timeout --run-seconds 60 libfuzzer "$scratch/fake_fuzz" /fuzz-build
expect_status fuzz_timeout 0
expect_listed fuzz_timeout "gif: timeout-0a1b" "passed on its replay"
grep -qx -- "/fuzz-build --replay /fuzz-build/findings/gif/timeout-0a1b" "$scratch/fuzz_timeout/state/calls" ||
  fail "fuzz_timeout: the replay was not of the saved input: $(cat "$scratch/fuzz_timeout/state/calls")"
FAKE_FINDING=oom FAKE_AGAIN=yes run_case fuzz_oom_again --run-seconds 60 libfuzzer "$scratch/fake_fuzz" /fuzz-build
expect_status fuzz_oom_again 1
expect_listed fuzz_oom_again "gif: oom-0a1b" "ran out of memory, then failed again on its replay"
FAKE_FINDING=crash run_case fuzz_crash --run-seconds 60 libfuzzer "$scratch/fake_fuzz" /fuzz-build
expect_status fuzz_crash 1
[ "$(wc -l <"$scratch/fuzz_crash/state/calls")" = 1 ] || fail "fuzz_crash: a crash was run again"
expect_said fuzz_crash "/fuzz-build/findings/gif/crash-0a1b"

# scripts/fuzz.sh's replay runs the saved input with its own target under
# the run's bounds, and says what it found.
fuzz_build=$scratch/fuzz_replay
mkdir -p "$fuzz_build/findings/gif"
touch "$fuzz_build/findings/gif/timeout-0a1b"
# shellcheck disable=SC2016
printf '#!/bin/sh\necho "$*" >"%s/arguments"\nexit "${FAKE_STATUS:-0}"\n' "$fuzz_build" >"$fuzz_build/gif_fuzz"
chmod +x "$fuzz_build/gif_fuzz"
"$top/scripts/fuzz.sh" "$fuzz_build" --replay "$fuzz_build/findings/gif/timeout-0a1b" >"$fuzz_build/output" 2>&1 ||
  fail "fuzz_replay: a replay that found nothing failed: $(cat "$fuzz_build/output")"
grep -q "^gif: timeout-0a1b replayed in [0-9]* s: nothing found$" "$fuzz_build/output" ||
  fail "fuzz_replay: the replay's line: $(cat "$fuzz_build/output")"
grep -q -- "-timeout=60 -rss_limit_mb=3072 .*$fuzz_build/findings/gif/timeout-0a1b$" "$fuzz_build/arguments" ||
  fail "fuzz_replay: the target ran with $(cat "$fuzz_build/arguments")"
FAKE_STATUS=70 "$top/scripts/fuzz.sh" "$fuzz_build" --replay "$fuzz_build/findings/gif/timeout-0a1b" >"$fuzz_build/output" 2>&1 &&
  fail "fuzz_replay: a replay that timed out again passed: $(cat "$fuzz_build/output")"

# A program that leaves with status 0 and its passing summary, after a
# test's failure and much output: it failed.
cat >"$scratch/chatty_failure.sh" <<'EOF'
#!/bin/bash
printf '[ RUN      ] A.x\r\nx.cpp:3: Failure\r\n[  FAILED  ] A.x (0 ms)\r\n'
for line in $(seq 4000); do printf 'the test logs line %s, and on, and on, and on\r\n' "$line"; done
printf '[==========] 1 test from 1 test suite ran. (5 ms total)\r\n[  PASSED  ] 0 tests.\r\n'
EOF
chmod +x "$scratch/chatty_failure.sh"
run_case chatty_failure --run-seconds 60 gtest "$scratch/chatty_failure.sh"
expect_status chatty_failure 1

# A test that prints without end (a wait that logs each turn) would fill
# the disk long before the run's bound: its run is stopped at its 100 MB
# of output, as a hang.
cat >"$scratch/floods.sh" <<'EOF'
#!/bin/bash
printf '[ RUN      ] A.floods\r\n'
head -c 150000000 /dev/zero | tr '\0' x | fold -w 1000
sleep 600
EOF
chmod +x "$scratch/floods.sh"
run_case floods --run-seconds 60 gtest "$scratch/floods.sh"
expect_status floods 1
expect_said floods "stopped at 100 MB of output: it hung in A.floods"
expect_no_leftovers floods

# A bound of no seconds would bound nothing (timeout 0 waits for ever), and
# a leading zero reads as octal in the runner's arithmetic: both refused.
for seconds in 0 09; do
  run_case "run_seconds_$seconds" --run-seconds "$seconds" plain /bin/true
  expect_status "run_seconds_$seconds" 2
done

# What a failure printed reaches the list whatever its bytes: Wine writes
# text in the Windows code page, which is no UTF-8.
cat >"$scratch/code_page.sh" <<'EOF'
#!/bin/bash
printf 'Error: cannot open C:\\caf\xe9\\save.dat\r\n'
for line in $(seq 20); do echo "then line $line"; done
exit 1
EOF
chmod +x "$scratch/code_page.sh"
run_case code_page --run-seconds 60 plain "$scratch/code_page.sh"
grep -aq "Error: cannot open" "$scratch/code_page/second-runs" ||
  fail "code_page: the list does not show the failure's line: $(cat -v "$scratch/code_page/second-runs")"

# A failure that prints a line of megabytes: the list keeps a few hundred
# bytes of it.
cat >"$scratch/long_line.sh" <<'EOF'
#!/bin/bash
echo "Error: the reply was:"
head -c 4000000 /dev/zero | tr '\0' x
echo
exit 1
EOF
chmod +x "$scratch/long_line.sh"
run_case long_line --run-seconds 60 plain "$scratch/long_line.sh"
list_bytes=$(wc -c <"$scratch/long_line/second-runs")
((list_bytes < 20000)) || fail "long_line: the list holds $list_bytes bytes"
grep -q "Error: the reply was:" "$scratch/long_line/second-runs" || fail "long_line: the list lost the failure's line"

# Runners failing at once, as CTest's parallel jobs do, each write their
# whole report to the one list: no line of one lands in another's (the
# list's lines of tests are "tagged_TAG: ...", their output's "Error: TAG").
cat >"$scratch/tagged" <<'EOF'
#!/bin/bash
for line in $(seq 30); do echo "Error: $TAG line $line $(printf "$TAG%.0s" $(seq 300))"; done
exit 1
EOF
chmod +x "$scratch/tagged"
shared=$scratch/shared-second-runs
: >"$shared"
for tag in a b c d e f; do
  ln -s "$scratch/tagged" "$scratch/tagged_$tag"
  TAG=$tag CALVERIN_WINE=env CALVERIN_SECOND_RUNS=$shared "$runner" --run-seconds 60 plain "$scratch/tagged_$tag" >/dev/null 2>&1 &
done
wait
[ "$(grep -c '^[^ ]' "$shared")" = 6 ] || fail "side_by_side: not six lines of tests in the list: $(grep "^[^ ]" "$shared" | cut -c1-80)"
misplaced=$(awk '/^tagged_/ { tag = substr($0, 8, 1); next } /Error: / && substr($0, index($0, "Error: ") + 7, 1) != tag { print }' "$shared" | cut -c1-80 | head -5)
[ -z "$misplaced" ] || fail "side_by_side: lines under another runner's test: $misplaced"

# Each test of the build that the runner runs: CTest's bound holds two runs
# of its program and a minute for stopping them and the summary.
if [ -n "$build" ]; then
  ctest --test-dir "$build" --show-only=json-v1 >"$scratch/tests.json" || fail "ctest could not list $build"
  short=$(python3 - "$scratch/tests.json" <<'EOF'
import json, sys
for test in json.load(open(sys.argv[1]))["tests"]:
    command = test.get("command", [])
    if not command or not command[0].endswith("run-test-program.sh"):
        continue
    timeout = next((p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"), None)
    run = int(command[2]) if command[1:2] == ["--run-seconds"] else None
    if run is None or timeout is None or timeout < 2 * run + 60:
        print(f"{test['name']}: CTest's bound {timeout} s, each run's {'none' if run is None else run} s")
EOF
  )
  [ -z "$short" ] || fail "CTest's bound does not hold two runs: $short"
fi

[ "$failures" = 0 ] && echo "run-test-program.sh: hangs stopped and run again, repeated failures fail, each test its verdict"
exit $((failures > 0))
