#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite with ctest inside a
# private network namespace (only loopback, plus the test adapter "lan0" where a test
# broadcasts), so that no test can reach this machine's own adapters.
# "--ci" runs it from the ci preset (every warning an error), "--asan" from the asan preset
# (AddressSanitizer and UndefinedBehaviorSanitizer). "--tcp" and "--serial" build the builds whose
# link runs over TCP or a serial line (build-tcp, build-serial) and run the cases labelled "link"
# there (their test presets choose them): the rest runs the same code in every link mode.
# The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs at once and ctest CTEST_PARALLEL_LEVEL tests at
# once when they are set, else one per core.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=default
case "${1:-}" in
  "") ;;
  --ci | --asan | --tcp | --serial) preset="${1#--}" ;;
  *)
    echo "usage: $0 [--ci | --asan | --tcp | --serial]" >&2
    exit 2
    ;;
esac
bash scripts/deps.sh
bash scripts/build.sh "$preset"

inner='set -e
ip link set lo up
if ! { ip link add lan0 type veth peer name lan0peer && ip link set lan0peer up &&
       ip addr add 10.77.0.1/24 brd 10.77.0.255 dev lan0 && ip link set lan0 up; }; then
  echo "test.sh: cannot create the test adapter lan0 in the private namespace" >&2
  exit 1
fi
export VELLANTO_TEST_LAN=lan0
exec ctest --preset "$0" -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"'
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- sh -c "$inner" "$preset"
else
  exec unshare -rn -- sh -c "$inner" "$preset"
fi
