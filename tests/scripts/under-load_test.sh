#!/usr/bin/env bash
# scripts/under-load.sh: its load ends with it however it ends, its status is
# its command's, and a load of 0 is no load. Each run has a session of its
# own, so that only its own stress-ng is looked at (and stopped).
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
under_load=$top/scripts/under-load.sh
scratch=$(mktemp -d)
source "$top/tests/scripts/checks.sh"

# Every process left in that session, stopped: none of this test's is kept.
stop_session() { # session id
  local pids
  pids=$(pgrep -s "$1" | paste -sd' ' -)
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
}
sessions=()
trap 'for session in "${sessions[@]}"; do stop_session "$session"; done; rm -rf "$scratch"' EXIT

load_in_session() { pgrep -x stress-ng -s "$1" >/dev/null; }
none_alive() {
  local pid
  for pid in "$@"; do kill -0 "$pid" 2>/dev/null && return 1; done
  return 0
}

# Killed outright, as a runner kills a job past its time: no trap runs.
setsid "$under_load" 1 sleep 600 >"$scratch/killed.log" 2>&1 &
session=$!
sessions+=("$session")
if wait_for "the load of the killed run" load_in_session "$session"; then
  read -ra load < <(pgrep -x stress-ng -s "$session" | paste -sd' ' -)
  { kill -KILL "$session" && wait "$session"; } 2>/dev/null
  wait_for "the load to end with its killed script" none_alive "${load[@]}" ||
    fail "the load of a killed under-load.sh still runs: $(ps -o pid=,etime=,args= -p "$(
      IFS=,
      echo "${load[*]}"
    )")"
else
  fail "no load beside the command"
fi

# A command that fails: its status, and no load left.
# shellcheck disable=SC2016
setsid -w "$under_load" 1 sh -c 'ps -o sid= -p $$ >"$1"; exit 3' sh "$scratch/failed.sid" >"$scratch/failed.log" 2>&1
status=$?
[ "$status" = 3 ] || fail "a command that left with 3 gave $status: $(cat "$scratch/failed.log")"
session=$(tr -d ' ' <"$scratch/failed.sid")
sessions+=("$session")
! load_in_session "$session" || fail "the load outlived its failed command"

# A load of 0: the command alone. It looks for a load beside it for five
# seconds; one started beside it shows within that.
# shellcheck disable=SC2016
setsid -w "$under_load" 0 sh -c 'session=$(ps -o sid= -p $$ | tr -d " "); echo "$session" >"$1"
  for _ in $(seq 50); do pgrep -x stress-ng -s "$session" >/dev/null && exit 9; sleep 0.1; done' sh \
  "$scratch/none.sid" >"$scratch/none.log" 2>&1
status=$?
sessions+=("$(tr -d ' ' <"$scratch/none.sid")")
[ "$status" = 0 ] || fail "a load of 0 ran stress-ng beside the command (status $status): $(cat "$scratch/none.log")"

[ "$failures" = 0 ] && echo "under-load.sh: the load ends with it, its status is its command's, 0 is none"
exit $((failures > 0))
