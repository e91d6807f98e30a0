# The reference web service's addresses and secrets, shared by the test and
# demo builds and by the service itself.
SERVICE_API_ADDRESS=127.0.0.1
# Two clones on one machine run their suites at once, each beside a service
# of its own: one clone's service held the other's listeners for its whole
# run, and the other's service tests did not run. Unless chosen
# (CALVERIN_SERVICE_PORT, CALVERIN_SERVICE_FALLBACK_IP), a clone's listeners
# follow from its folder, the same on every run, two ports and two addresses
# apart from another clone's (its i686 build takes the next ones) unless the
# two folders' checksums meet modulo 5000: about one pair of folders in 5000
# shares its port, and then one clone's service tests cannot run beside the
# other's; choose the listeners for such a clone. Its builds bake them in.
clone_number=$(($(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd | cksum | cut -d' ' -f1) % 10000))
SERVICE_API_PORT=${CALVERIN_SERVICE_PORT:-$((50000 + 2 * (clone_number % 5000)))}
SERVICE_API_HOST="$SERVICE_API_ADDRESS:$SERVICE_API_PORT"
SERVICE_FALLBACK_IP=${CALVERIN_SERVICE_FALLBACK_IP:-127.1.$((clone_number / 125)).$((2 + 2 * (clone_number % 125)))}
SERVICE_SIGN_SALT=Ts8qLm2VxR4nPw7K
SERVICE_DATA_KEY=Dk5hYb9CzJ3fUe6A

# The i686 build calls the next port and the next fallback address, so that
# the two targets' test suites can run side by side, each beside a service of
# its own:  service_settings_for_target TARGET
service_settings_for_target() {
  if [ "${1:?target}" = i686 ]; then
    SERVICE_API_PORT=$((SERVICE_API_PORT + 1))
    SERVICE_API_HOST="$SERVICE_API_ADDRESS:$SERVICE_API_PORT"
    SERVICE_FALLBACK_IP=${SERVICE_FALLBACK_IP%.*}.$((${SERVICE_FALLBACK_IP##*.} + 1))
  fi
}

# Exports the listeners that a configured build calls, for a service started
# beside it:  export_service_listeners_of_build BUILD_FOLDER
export_service_listeners_of_build() {
  local cache=${1:?build folder}/CMakeCache.txt api_host
  api_host=$(sed -n 's/^CALVERIN_API_HOST:[A-Z]*=//p' "$cache")
  export CALVERIN_SERVICE_PORT=${api_host##*:}
  CALVERIN_SERVICE_FALLBACK_IP=$(sed -n 's/^CALVERIN_FALLBACK_IP:[A-Z]*=//p' "$cache")
  export CALVERIN_SERVICE_FALLBACK_IP
}
