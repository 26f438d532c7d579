#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", build folder build-fuzz) and runs each one over its
# seed corpus (fuzz/corpus/<target>/) and then for a few seconds of new inputs, inside a private
# network namespace like the tests, so that a harness that no longer builds, a seed that no
# longer passes or a property broken by a change stops the run. Bounded: each target gets its
# corpus once and at most FUZZ_SMOKE_SECONDS (default 5) seconds more; what it finds goes to a
# scratch folder, never into the seed corpus. A failing target's log is printed, and a crash
# input is kept in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh fuzz

seconds="${FUZZ_SMOKE_SECONDS:-5}"
targets=()
for src in fuzz/fuzz_*.cpp; do
  name="$(basename "$src" .cpp)"
  name="${name#fuzz_}"
  if [ ! -x "build-fuzz/fuzz_$name" ] || [ ! -d "fuzz/corpus/$name" ]; then
    echo "fuzz_smoke.sh: fuzz_$name has no executable in build-fuzz or no seed corpus in fuzz/corpus/$name" >&2
    exit 1
  fi
  targets+=("$name")
done

inner='set -e
ip link set lo up
seconds="$1"
shift
mkdir -p build-fuzz/crashes
failed=0
for name in "$@"; do
  scratch="$(mktemp -d)"
  log="$scratch.log"
  start=$(date +%s)
  if build-fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$PWD/build-fuzz/crashes/$name-" "$scratch" fuzz/corpus/"$name" >"$log" 2>&1; then
    runs=$(sed -n "s/^stat::number_of_executed_units: *//p" "$log")
    echo "fuzz_$name: ${runs:-?} runs in $(( $(date +%s) - start )) s, no failure"
  else
    echo "fuzz_$name: FAILED" >&2
    tail -n 40 "$log" >&2
    failed=1
  fi
  rm -rf "$scratch" "$log"
done
exit "$failed"'
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- sh -c "$inner" fuzz_smoke "$seconds" "${targets[@]}"
else
  exec unshare -rn -- sh -c "$inner" fuzz_smoke "$seconds" "${targets[@]}"
fi
