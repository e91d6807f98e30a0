#!/usr/bin/env bash
# Runs a command while the machine is kept busy, as a developer's machine is
# that also builds and runs other programs:
#   under-load.sh LOAD COMMAND [ARGUMENTS]
# LOAD processes (stress-ng's processor workers, e.g. $(nproc) for a load
# equal to the number of processors; 0 for none) spin beside the command for
# as long as it runs and stop with it; its status is the command's. Tests
# that count on the machine's speed fail here and nowhere near as often
# elsewhere:
#   scripts/under-load.sh "$(nproc)" scripts/test.sh
# The set-up installs stress-ng (Debian's package).
set -euo pipefail
load=${1:?load: how many processes to keep busy}
shift
[ "$#" -gt 0 ] || { echo "under-load.sh: no command to run" >&2; exit 2; }
case $load in
  '' | *[!0-9]*) echo "under-load.sh: the load is a number of processes, not '$load'" >&2; exit 2 ;;
esac
command -v stress-ng >/dev/null || { echo "under-load.sh: stress-ng is missing (scripts/setup.sh installs it)" >&2; exit 2; }

# stress-ng reads a load of 0 as one process per processor.
[ "$load" -gt 0 ] || exec "$@"

# The load ends with this script also when it is killed outright (a runner's
# SIGKILL runs no trap): the kernel stops stress-ng when its parent dies, and
# stress-ng its workers. A day bounds it in any case.
setpriv --pdeathsig TERM stress-ng --cpu "$load" --timeout 1d --quiet &
stress=$!
stop_load() {
  kill "$stress" 2>/dev/null || true
  wait "$stress" 2>/dev/null || true
}
trap stop_load EXIT
echo "== under a load of $load busy processes beside the machine's own (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
status=0
"$@" || status=$?
echo "== load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
