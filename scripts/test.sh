#!/usr/bin/env bash
# Installs what is missing, builds both targets with every test, and runs the
# whole suite under Wine inside Xvfb: always on the x86_64 build under the
# 64-bit Wine, and on the i686 build (the programs that ship) beside it: under
# the 32-bit Wine where this machine runs 32-bit programs, elsewhere under the
# WoW64 Wine that the set-up builds (build-wine.sh). Extra arguments go to
# ctest.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
root=${CALVERIN_BUILD_DIR:-$top/build}
source "$here/targets.sh"
source "$here/wine.sh"

"$here/setup.sh"
export CALVERIN_SETUP_DONE=1
i686_mode=$(i686_wine_mode)
for target in $CALVERIN_TARGETS; do
  echo "== building $target"
  if [ "$target" = i686 ] && [ "$i686_mode" = none ]; then
    # Test programs that cannot run here are not built: on two cores they
    # took a quarter of the run. The programs that ship still are.
    "$here/build.sh" "$root" "$target" --target calverinapp uninstall
  else
    "$here/build.sh" "$root" "$target"
  fi
done

# Every process below this one (a suite's ctest, its tests, its X server)
# but xvfb-run, which cleans up after them once its command has ended.
descendants() { # pid
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    [ "$(ps -o comm= -p "$child")" = xvfb-run ] || echo "$child"
    descendants "$child"
  done
}

# Only this run's own suites, servers and services are stopped, also when the
# run is interrupted: a signal to this script alone reaches neither suite's
# ctest, which would run on against the services stopped here.
stop_leftovers() {
  local target build own
  mapfile -t own < <(descendants $$)
  ((${#own[@]} == 0)) || kill "${own[@]}" 2>/dev/null || true
  for target in $CALVERIN_TARGETS; do
    build=$(target_build_dir "$root" "$target")
    "$here/refservice.sh" stop "$build/refservice" >/dev/null 2>&1 || true
    WINEPREFIX=$build/wineprefix "$(wine_server "$target")" -k 2>/dev/null || true
  done
}
trap stop_leftovers EXIT

run_suite() { # target, jobs, first X server number to try, ctest arguments
  local target=$1 jobs=$2 server_num=$3 build
  shift 3
  build=$(target_build_dir "$root" "$target")
  echo "== running the $target test programs under $(wine_loader_for "$target")$(wine_note "$target")"
  # A server left running by an earlier run would keep that run's X screen.
  WINEPREFIX=$build/wineprefix "$(wine_server "$target")" -k 2>/dev/null || true
  local second_runs suite_status=0 no_tests=error
  # The x86_64 build has every test of the i686 build and more (the host's
  # fuzzing, the scripts'): ctest's arguments may pick none of the i686 tests.
  [ "$target" = x86_64 ] || no_tests=ignore
  second_runs=$(second_runs_log "$target")
  : >"$second_runs"
  CALVERIN_SECOND_RUNS=$second_runs xvfb-run -a -n "$server_num" -s "-screen 0 1600x1000x24" \
    ctest --test-dir "$build" --output-on-failure --no-tests="$no_tests" -j"$jobs" --output-log "$(suite_log "$target")" \
    "$@" || suite_status=1
  report_second_runs "$second_runs"
  return $suite_status
}

# Which Wine runs a target's programs, when it is the WoW64 Wine: what it is
# and how long its build took.
wine_note() { # target
  if [ "$1" = i686 ] && [ "$i686_mode" = wow64 ]; then
    echo " (the WoW64 Wine: $(cat "$(wow64_wine_prefix)/build-info"))"
  fi
}

suite_log() { # target
  echo "$(target_build_dir "$root" "$1")/ctest-output.log"
}

# A suite's count and time, as its ctest run summed them up.
suite_summary() { # target
  local log
  log=$(suite_log "$1")
  if [ -f "$log" ]; then
    grep -E 'tests passed|No tests were found' "$log" | tail -n 1 | tr '\n' ';'
    grep -E '^Total Test time' "$log" | tail -n 1 | sed 's/^Total Test time (real) = */ in /'
  else
    echo "not run"
  fi
}

# Tests that failed once are named whatever their second run gave.
report_second_runs() { # log
  if [ -s "$1" ]; then
    echo "== tests that failed and were run a second time:"
    sed 's/^/   /' "$1"
  fi
}

second_runs_log() { # target
  echo "$(target_build_dir "$root" "$1")/second-runs.log"
}
for target in $CALVERIN_TARGETS; do
  rm -f "$(second_runs_log "$target")" "$(suite_log "$target")"
done

status=0
if [ "$i686_mode" != none ]; then
  # Side by side: each target has its own service (service-settings.sh), Wine
  # prefix and X screen. The i686 suite's output follows the x86_64 suite's.
  jobs=$(($(nproc) / 2 > 2 ? $(nproc) / 2 : 2))
  i686_output=$(target_build_dir "$root" i686)/suite-output.log
  run_suite i686 "$jobs" 199 "$@" >"$i686_output" 2>&1 &
  i686_suite=$!
  run_suite x86_64 "$jobs" 99 "$@" || status=1
  wait "$i686_suite" || status=1
  cat "$i686_output"
else
  run_suite x86_64 "$(nproc)" 99 "$@" || status=1
  echo "== the i686 programs that ship were compiled, its test programs neither built nor run: this machine's kernel runs no 32-bit programs (Exec format error), so the 32-bit Wine cannot start, and the set-up built no WoW64 Wine here (it said why)"
fi
for target in $CALVERIN_TARGETS; do
  echo "== $target suite: $(suite_summary "$target")"
done
[ "$i686_mode" != wow64 ] || echo "== $(cat "$(wow64_wine_prefix)/build-info")"
# Last, where it is seen: a second run is a race that a change must mend.
second_runs=0
for target in $CALVERIN_TARGETS; do
  log=$(second_runs_log "$target")
  [ -f "$log" ] && second_runs=$((second_runs + $(grep -c '^[^ ]' "$log" || true)))
done
echo "== second runs: $second_runs"
exit $status
