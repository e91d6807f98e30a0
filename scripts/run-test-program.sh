#!/usr/bin/env bash
# CTest's command for a test program:
#   run-test-program.sh --run-seconds N gtest|plain PROGRAM [ARGUMENTS]
#   run-test-program.sh --run-seconds N unittest PYTHON -m unittest discover -s FOLDER [ARGUMENTS]
#   run-test-program.sh --run-seconds N libfuzzer FUZZ_SH BUILD_FOLDER
# runs a Windows program (gtest, plain) with the target's Wine loader
# (CALVERIN_WINE), a Python unittest suite (unittest) and scripts/fuzz.sh
# (libfuzzer) as they are. A program that dies under Wine can still leave
# with status 0, so a GoogleTest program passes only with status 0,
# GoogleTest's "[  PASSED  ]" line and no "[  FAILED  ]" line; a unittest
# suite needs status 0 and its "OK" line; any other program needs status 0
# (fuzz.sh's 77, no libFuzzer on this machine, is passed on: a skip).
#
# A run still going after N seconds has hung: it is stopped (TERM to its
# process group, which the program's own processes share, KILL 20 s later),
# what it printed is shown with the test it hung in (GoogleTest's last
# "[ RUN      ]" line without a result), and it has failed. CTest's own bound
# must hold two runs and a minute more, so that CTest never cuts one short.
# A run that has printed 100 MB is stopped the same way: a test that prints
# without end (a wait that logs each turn) fills the disk in seconds.
#
# The tests drive real windows, workers and the reference service, and a
# loaded machine now and then loses a race that no user would meet twice in
# a row. A program that fails runs once more:
# - a GoogleTest program its failed tests, when its summary names each of
#   them; every test but those that passed, when it ended before its summary
#   (it hung or died); the whole program, when its summary names a failure
#   that is no test (a suite's set-up or tear-down);
# - a unittest suite its failed tests (a class's or module's failed set-up
#   by all their tests, a subtest by its test), listing each test it runs;
#   the whole suite when a failure names no test or the suite hung;
# - fuzz.sh only when each fault it found is a libFuzzer timeout or
#   out-of-memory, which a loaded machine alone can cause: their saved inputs
#   are replayed under the same bounds (fuzz.sh --replay). Any other finding
#   (a crash, a leak, a sanitizer's report) fails at once, its saved input
#   named: a second run with fresh random inputs could miss it;
# - any other program whole.
# It passes only when the second run passes and shows every failure of the
# first run passing. Each failure is written to CALVERIN_SECOND_RUNS (when
# set) for the run's summary, one line a test with what became of it, then
# what its first run said and, when it failed again, what its second run
# said: none goes unseen. A program whose summary said that every test
# passed and which then crashed or left with another status is not run
# again: no race of a test did that, the program did.
set -uo pipefail
# N above 0 (timeout's 0 bounds nothing), without a leading zero (which
# bash's arithmetic reads as octal).
if [ "${1:-}" != --run-seconds ] || ! [[ "${2:-}" =~ ^[1-9][0-9]*$ ]]; then
  echo "run-test-program: --run-seconds N (whole seconds, 1 or more) comes first" >&2
  exit 2
fi
run_seconds=$2
kind=${3:?gtest, unittest, libfuzzer or plain}
program=${4:?program}
shift 4
case $kind in
  gtest | plain) command=("${CALVERIN_WINE:?the Wine loader of the target}" "$program") ;;
  unittest | libfuzzer) command=("$program") ;;
  *) echo "run-test-program: unknown kind '$kind'" >&2; exit 2 ;;
esac

# Each run's output, kept until the second run's summary is written; gone
# however the runner ends, short of a KILL.
work=$(mktemp -d "${TMPDIR:-/tmp}/calverin-test.XXXXXX")
first=$work/first second=$work/second
# What the second run's program has in its environment beside this one's.
program_environment=()
running=''
stop_program() {
  [ -n "$running" ] || return 0
  kill -TERM "$running" 2>/dev/null
  wait "$running" 2>/dev/null
}
trap 'rm -rf "$work"' EXIT
trap 'stop_program; exit 129' HUP
trap 'stop_program; exit 130' INT
trap 'stop_program; exit 143' TERM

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

# A run's output as text: lines from Wine end in CR LF. Searched as text
# (grep -a) whatever its bytes: Wine writes the Windows code page, no UTF-8.
text() { tr -d '\r' <"$1"; }

# The output has a line that grep matches. grep reads it all (-c, not -q):
# one that stopped at the first match would cut the pipe's writer short,
# and pipefail would take that for no match.
has_line() { # output, grep's options and pattern
  local output=$1
  shift
  text "$output" | grep -ac "$@" >/dev/null
}

# The summary said that every test passed.
summary_passed() { # output
  case $kind in
    gtest) has_line "$1" '^\[  PASSED  \]' && ! has_line "$1" '^\[  FAILED  \]' ;;
    unittest) has_line "$1" -E '^OK( \(.*\))?$' ;;
    *) return 1 ;;
  esac
}

output_limit_mb=100

# Runs the program once, within the bounds of a run, into the output file
# and then to this one's; sets status, and hung to how it was stopped.
# Into a file, not a pipe: a process the program's Wine starts on the way
# (a desktop or service process, a restarted server) inherits the output and
# may live on; a pipe would then stay open after the program has ended.
run_once() { # output, arguments...
  local output=$1 started=$SECONDS flooded=''
  shift
  # In timeout's own process group, which is stopped whole at the bound.
  env "${program_environment[@]}" timeout --kill-after=20 "$run_seconds" "${command[@]}" "$@" >"$output" 2>&1 &
  running=$!
  while kill -0 "$running" 2>/dev/null; do
    if (($(stat -c %s "$output") > output_limit_mb * 1000000)); then
      kill -TERM "$running"
      flooded=yes
      break
    fi
    sleep 0.2
  done
  wait "$running"
  status=$?
  running=''
  hung=''
  if [ -n "$flooded" ]; then
    hung="stopped at $output_limit_mb MB of output"
  elif { [ "$status" = 124 ] || [ "$status" = 137 ]; } && ((SECONDS - started >= run_seconds)); then
    hung="stopped after $run_seconds s, the bound of one run"
  fi
  cat "$output"
  [ "$kind:$status" != libfuzzer:77 ] || exit 77
  judge "$output"
}

# The run passed; says why not.
judge() { # output
  local test
  if [ -n "$hung" ]; then
    test=$(unfinished_gtest "$1")
    echo "run-test-program: $name was $hung${test:+: it hung in $test}"
  elif [ "$status" -ne 0 ]; then
    echo "run-test-program: $name exited with status $status"
  elif { [ "$kind" = gtest ] || [ "$kind" = unittest ]; } && ! summary_passed "$1"; then
    echo "run-test-program: $name did not end with its passing summary"
    return 1
  else
    return 0
  fi
  if summary_passed "$1"; then
    echo "run-test-program: $name failed after its summary said it passed: not run again"
    failed_after_passing=1
  fi
  return 1
}

# At most 40 lines of at most 500 bytes: of a longer text its first and
# last 20 lines, of a longer line its start. It keeps no more than that
# while it reads: a run may print gigabytes.
capped() {
  cut -b 1-500 | awk 'NR <= 20 { print; next }
    { last[NR % 20] = $0 }
    END {
      if (NR > 40) print "..."
      for (i = (NR > 40 ? NR - 19 : 21); i <= NR; i++) print last[i % 20]
    }'
}

# What a run said of its failures when no test is named: its failures with
# the lines after them, and Wine's own error lines, for a program that died
# before its first line says nothing else of why; how it ended, for a
# program of no known summary.
failure_lines() { # output, its status
  if [ ! -s "$1" ]; then
    echo "(nothing: not even its first line)"
    return
  fi
  local failure=': Failure|^[0-9a-f]+:err:|^(FAIL|ERROR): |Error: '
  if has_line "$1" -E "$failure"; then
    text "$1" | grep -aA8 -E "$failure" | head -40
  else
    text "$1" | tail -n 10
  fi
  echo "(status $2)"
}

# --- GoogleTest's output ---

# The tests that a run saw pass (OK) or fail (FAILED), one a line.
gtest_results() { # output, OK or FAILED
  local mark='\[       OK \]'
  [ "$2" = OK ] || mark='\[  FAILED  \]'
  text "$1" | sed -n "s/^$mark \([^ ,]*\)\(, where .*\)\? ([0-9]* ms)\$/\1/p"
}

# The test a run was in when it ended: its "[ RUN      ]" line has no result.
unfinished_gtest() { # output
  [ "$kind" = gtest ] || return 0
  text "$1" | awk '$1 == "[" && $3 == "]" {
      test = $4
      sub(/,$/, "", test)
      if ($2 == "RUN") running = test
      else if (test == running) running = ""
    }
    END { print running }'
}

gtest_has_summary() { has_line "$1" '^\[==========\] .* ran\.'; }

# The failures that the summary lists: a test by its name, a suite's set-up
# or tear-down by the words of its line.
gtest_listed_failures() { # output
  text "$1" | sed -n '/^\[==========\] .* ran\./,$p' | sed -n 's/^\[  FAILED  \] //p' |
    grep -avE '^[0-9]+ tests?, listed below:$' | sed 's/, where .*//'
}

is_gtest_name() { [[ $1 =~ ^[A-Za-z0-9_/]+\.[A-Za-z0-9_/]+$ ]]; }

# What a run printed from a test's "[ RUN      ]" line to its result.
gtest_section() { # output, test
  text "$1" | awk -v test="$2" '
    $1 == "[" && $2 == "RUN" && $4 == test { on = 1 }
    on { print }
    on && $1 == "[" && $2 != "RUN" && $3 == "]" && ($4 == test || $4 == test ",") { on = 0 }'
}

# What a run printed of a suite, from its first line to its last: where its
# set-up or tear-down failed.
gtest_suite_section() { # output, suite
  text "$1" | awk -v suite="$2" '
    $1 == "[----------]" && $4 == "from" && $5 == suite { on = 1 }
    on { print }
    on && $1 == "[----------]" && $4 == "from" && $5 == suite && $6 ~ /^\(/ { on = 0 }'
}

# --- unittest's output ---

# A test's id from its name and what unittest writes beside it (its id since
# Python 3.11, its class before).
unittest_id() { # name, qualified
  if [[ $2 == *".$1" ]]; then echo "$2"; else echo "$2.$1"; fi
}

# What a failure's line ("FAIL: test_x (module.Class.test_x)", a subtest's
# with its parameters after it, "ERROR: setUpClass (module.Class)") stands
# for: a test by its id, a class's or module's set-up or tear-down by the
# pattern of all their tests (module.Class.*). Fails for a line that names
# no test, such as a module that could not be loaded.
unittest_entry() { # line
  local re='^(FAIL|ERROR): ([A-Za-z_][A-Za-z0-9_]*) \(([A-Za-z_][A-Za-z0-9_.]*)\)( \(.*\))?$'
  [[ $1 =~ $re ]] || return 1
  local test=${BASH_REMATCH[2]} qualified=${BASH_REMATCH[3]}
  case $qualified in unittest.*) return 1 ;; esac
  case $test in
    setUpClass | tearDownClass | setUpModule | tearDownModule) echo "$qualified.*" ;;
    *) unittest_id "$test" "$qualified" ;;
  esac
}

unittest_failure_lines() { text "$1" | grep -aE '^(FAIL|ERROR): '; }

# What each failure of a run stands for, one a line.
unittest_failed_entries() { # output
  local line
  while IFS= read -r line; do
    unittest_entry "$line"
  done < <(unittest_failure_lines "$1")
}

# The ids of the tests that a run with -v ran, one a line.
unittest_ran() { # output
  text "$1" | sed -nE 's/^ *([A-Za-z_][A-Za-z0-9_]*) \(([A-Za-z_][A-Za-z0-9_.]*)\)( \(.*\))?( \.\.\. .*)?$/\1 \2/p' |
    while read -r test qualified; do unittest_id "$test" "$qualified"; done
}

# The report of each failure that stands for the entry, to the next one.
# The reports follow all that the tests printed, which bash need not read
# line by line.
unittest_section() { # output, entry
  local line on='' entry
  while IFS= read -r line; do
    if [[ $line =~ ^(FAIL|ERROR):\  ]]; then
      on=''
      entry=$(unittest_entry "$line") && [ "$entry" = "$2" ] && on=yes
    elif [[ $line == ====* ]] || [[ $line =~ ^Ran\ [0-9]+\ tests?\ in ]]; then
      on=''
    fi
    [ -z "$on" ] || echo "$line"
  done < <(text "$1" | sed -nE '/^(FAIL|ERROR): /,$p')
}

# --- fuzz.sh's output ---

saved_inputs() { sed -n 's/.*Test unit written to //p' "$1"; } # output

# A target's report of a fault, found or replayed, to the next target's line.
fuzz_section() { # output, target
  awk -v target="$2" '
    /^[a-z0-9_]+: ([0-9]+ inputs run|FOUND A FAULT|[^ ]+ replayed)/ {
      on = index($0, target ": ") == 1 && index($0, "FOUND A FAULT") > 0
    }
    on { print }' "$1"
}

# --- The second run ---

# Each failure of the first run: its kind (test, line, input or whole), the
# name it is listed by, what the first run did and what the second run must
# show of it.
entry_kinds=() entry_names=() entry_firsts=()
add_entry() { # kind, name, what the first run did
  local index
  for index in "${!entry_names[@]}"; do
    [ "${entry_names[$index]}" != "$2" ] || return 0
  done
  entry_kinds+=("$1")
  entry_names+=("$2")
  entry_firsts+=("$3")
}

how_it_ended() { # status, hung
  if [ -n "$2" ]; then echo "hung ($2)"; else echo "ended the program in it (status $1)"; fi
}

plan_gtest() {
  local failure filter='' no_test='' test passed
  if gtest_has_summary "$first"; then
    while IFS= read -r failure; do
      if is_gtest_name "$failure"; then
        add_entry test "$failure" failed
        filter+=${filter:+:}$failure
      else
        add_entry line "$failure" failed
        no_test=yes
      fi
    done < <(gtest_listed_failures "$first")
    if [ -n "$no_test" ]; then
      what="the whole program (its summary names a failure that is no test)"
    elif [ -n "$filter" ]; then
      program_environment=("GTEST_FILTER=$filter")
      what=$filter
    fi
    return
  fi
  # Ended before its summary: what failed on the way, the test it ended in,
  # and every test it did not reach run again.
  while IFS= read -r test; do
    add_entry test "$test" failed
  done < <(gtest_results "$first" FAILED)
  test=$(unfinished_gtest "$first")
  [ -z "$test" ] || add_entry test "$test" "$(how_it_ended "$first_status" "$first_hung")"
  passed=$(gtest_results "$first" OK | sort -u | grep -vxF -f <(printf '%s\n' "${entry_names[@]}") | paste -sd: -)
  # A filter past what one variable may hold would start no program.
  if [ -n "$passed" ] && ((${#passed} < 32768)); then
    filter=${GTEST_FILTER:-*}
    if [[ $filter == *-* ]]; then filter+=:$passed; else filter+=-$passed; fi
    program_environment=("GTEST_FILTER=$filter")
    what="every test but the $(tr : '\n' <<<"$passed" | wc -l) that passed"
  fi
}

plan_unittest() {
  local line entry no_test='' patterns=()
  arguments+=(-v)
  [ -z "$first_hung" ] || return 0
  while IFS= read -r line; do
    if entry=$(unittest_entry "$line"); then
      add_entry test "$entry" failed
    else
      add_entry line "$line" failed
      no_test=yes
    fi
  done < <(unittest_failure_lines "$first")
  if [ -n "$no_test" ]; then
    what="the whole suite (a failure names no test)"
    return
  fi
  for entry in "${entry_names[@]}"; do
    arguments+=(-k "*$entry")
    patterns+=("$entry")
  done
  ((${#patterns[@]} == 0)) || what=${patterns[*]}
}

plan_replay() {
  local inputs input faults
  mapfile -t inputs < <(saved_inputs "$first")
  faults=$(grep -c ': FOUND A FAULT' "$first")
  for input in "${inputs[@]}"; do
    case $(basename "$input") in
      timeout-*) add_entry input "$(basename "$(dirname "$input")"): $(basename "$input")" "timed out" ;;
      oom-*) add_entry input "$(basename "$(dirname "$input")"): $(basename "$input")" "ran out of memory" ;;
      *) faults=unreplayable ;;
    esac
  done
  if [ -n "$first_hung" ] || [ "$faults" != "${#inputs[@]}" ] || [ "$faults" = 0 ]; then
    echo "run-test-program: $name is not run again: only a fuzzer's timeout or out-of-memory is replayed," \
      "any other failure is a fault to mend${inputs[0]:+ (saved inputs: ${inputs[*]})}"
    exit 1
  fi
  arguments=("${arguments[0]}" --replay "${inputs[@]}")
  what="a replay of ${inputs[*]}"
}

# What the second run showed of a failure of the first: passed, or how it
# failed again.
verdict() { # index
  local entry=${entry_names[$1]} item
  case ${entry_kinds[$1]}:$kind in
    test:gtest)
      if gtest_results "$second" OK | grep -cxF -- "$entry" >/dev/null; then
        echo passed
      elif [ "$(unfinished_gtest "$second")" = "$entry" ]; then
        if [ -n "$hung" ]; then echo "hung again ($hung)"; else echo "ended the program again (status $status)"; fi
      elif gtest_results "$second" FAILED | grep -cxF -- "$entry" >/dev/null; then
        echo "failed again"
      else
        echo "did not run"
      fi
      ;;
    test:unittest)
      while IFS= read -r item; do
        # shellcheck disable=SC2053 # either may be a class's pattern
        if [[ $item == $entry ]] || [[ $entry == $item ]]; then echo "failed again"; return; fi
      done < <(unittest_failed_entries "$second")
      while IFS= read -r item; do
        # shellcheck disable=SC2053
        if [[ $item == $entry ]]; then echo passed; return; fi
      done < <(unittest_ran "$second")
      echo "did not run"
      ;;
    line:gtest) verdict_of_line "[  FAILED  ] $entry" ;;
    line:unittest) verdict_of_line "$entry" ;;
    input:*)
      if grep -qE "^${entry//./\\.} replayed in [0-9]+ s: nothing found$" "$second"; then echo passed; else echo "failed again"; fi
      ;;
    whole:*) if [ -n "$second_passed" ]; then echo passed; else echo "failed again"; fi ;;
  esac
}
verdict_of_line() { # the failure's line
  if has_line "$second" -xF -- "$1"; then
    echo "failed again"
  elif [ -n "$second_passed" ]; then
    echo passed
  else
    echo "not seen passing"
  fi
}

# What a run said of one failure.
said_of() { # output, index, status of that run
  local entry=${entry_names[$2]}
  case ${entry_kinds[$2]}:$kind in
    test:gtest) gtest_section "$1" "$entry" ;;
    line:gtest) gtest_suite_section "$1" "${entry%%: *}" | grep -a . || failure_lines "$1" "$3" ;;
    test:unittest) unittest_section "$1" "$entry" ;;
    input:*) fuzz_section "$1" "${entry%%: *}" ;;
    *) failure_lines "$1" "$3" ;;
  esac | capped
}

# Appends what it reads to the list of second runs as one piece: CTest's
# parallel jobs share the list, and their lines must not interleave.
# shellcheck disable=SC2094 # flock opens the list only to lock it
append_to_list() { flock "$CALVERIN_SECOND_RUNS" cat >>"$CALVERIN_SECOND_RUNS"; }

# One line a failure with what became of it, for the list of second runs
# (unindented: one line a test) and for this test's own output; sets
# all_passed when every failure passed and so did the second run.
report() {
  local index verdict again="second run" every_failure_passed=yes
  [ "$kind" != libfuzzer ] || again=replay
  for index in "${!entry_names[@]}"; do
    verdict=$(verdict "$index")
    if [ "$verdict" = passed ]; then
      verdict="passed on its $again (a race to find)"
    else
      verdict+=" on its $again"
      every_failure_passed=''
    fi
    echo "run-test-program: ${entry_names[$index]}: ${entry_firsts[$index]}, then $verdict"
    [ -n "${CALVERIN_SECOND_RUNS:-}" ] || continue
    {
      echo "$name: ${entry_names[$index]}: ${entry_firsts[$index]}, then $verdict; the first run said:"
      said_of "$first" "$index" "$first_status" | sed 's/^/     /'
      if [[ $verdict != passed* ]]; then
        echo "   its $again said:"
        said_of "$second" "$index" "$status" | sed 's/^/     /'
      fi
    } | append_to_list
  done
  all_passed=$second_passed
  [ -n "$every_failure_passed" ] || all_passed=''
  [ -z "$second_passed" ] && [ -n "$every_failure_passed" ] || return 0
  # Every failure of the first run passed, but the second run failed
  # elsewhere (a test that the first run never reached).
  echo "run-test-program: its $again failed elsewhere"
  [ -z "${CALVERIN_SECOND_RUNS:-}" ] || {
    echo "$name: its $again failed where the first run had not; it said:"
    failure_lines "$second" "$status" | capped | sed 's/^/     /'
  } | append_to_list
}

run_once "$first" "$@" && exit 0
[ -z "${failed_after_passing:-}" ] || exit 1
first_status=$status first_hung=$hung
what="the whole program"
arguments=("$@")
case $kind in
  gtest) plan_gtest ;;
  unittest) plan_unittest ;;
  libfuzzer) plan_replay ;;
esac
if ((${#entry_names[@]} == 0)); then
  if [ -n "$first_hung" ]; then
    add_entry whole "the whole program" "$(how_it_ended "$first_status" "$first_hung")"
  else
    add_entry whole "the whole program" "failed (status $first_status)"
  fi
fi
echo "run-test-program: running $name again for: $what"
second_passed=''
run_once "$second" "${arguments[@]}" && second_passed=yes
report
[ -n "$all_passed" ]
