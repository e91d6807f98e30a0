# What the tests of the scripts share: a failure count that each test ends
# with, and a wait for a condition.
#   source "$top/tests/scripts/checks.sh"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Waits up to a minute (a bound on a hang, not a time the step takes) for the
# condition; says what it found when it waited in vain.
wait_for() { # description, command...
  local description=$1
  shift
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  echo "waited a minute in vain for $description"
  return 1
}
