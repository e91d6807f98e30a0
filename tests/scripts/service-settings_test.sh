#!/usr/bin/env bash
# scripts/service-settings.sh: the listeners that a clone's builds call. Two
# clones on one machine run their suites at once: unless chosen, each clone
# (and each of its two targets) has listeners of its own, the same on every
# run; chosen ones are kept.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$top/tests/scripts/checks.sh"

for clone in "one" "two" "with a blank"; do
  mkdir -p "$scratch/$clone"
  cp -r "$top/scripts" "$scratch/$clone/"
done
# A clone's listeners for a target: "port fallback-address".
listeners() { # clone, target
  (
    unset CALVERIN_SERVICE_PORT CALVERIN_SERVICE_FALLBACK_IP
    # shellcheck source=/dev/null
    source "$scratch/$1/scripts/service-settings.sh"
    service_settings_for_target "$2"
    echo "$SERVICE_API_PORT $SERVICE_FALLBACK_IP"
  )
}

declare -A taken
for clone in "one" "two" "with a blank"; do
  for target in x86_64 i686; do
    got=$(listeners "$clone" "$target")
    [[ $got =~ ^[0-9]+\ 127\.[0-9]+\.[0-9]+\.([0-9]+)$ ]] && ((BASH_REMATCH[1] >= 1 && BASH_REMATCH[1] <= 254)) ||
      fail "clone '$clone' ($target) has no loopback listeners: $got"
    [ "$(listeners "$clone" "$target")" = "$got" ] || fail "clone '$clone' ($target) changes its listeners"
    for listener in ${got}; do
      [ -z "${taken[$listener]:-}" ] || fail "clone '$clone' ($target) calls $listener of ${taken[$listener]}"
      taken[$listener]="clone '$clone' ($target)"
    done
  done
done

chosen=$(CALVERIN_SERVICE_PORT=48511 CALVERIN_SERVICE_FALLBACK_IP=127.0.0.61 bash -c \
  'source "$1/scripts/service-settings.sh"; echo "$SERVICE_API_PORT $SERVICE_FALLBACK_IP"' sh "$scratch/one")
[ "$chosen" = "48511 127.0.0.61" ] || fail "chosen listeners were not kept: $chosen"

[ "$failures" = 0 ] && echo "service-settings.sh: each clone and target its own listeners, chosen ones kept"
exit $((failures > 0))
