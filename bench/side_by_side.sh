#!/usr/bin/env bash
# The fast full reads of this build beside those of an earlier release, run turn by turn so that
# both meet the same load of the machine: bench_fullread --fast-only (the real program with its
# window over TCP) and bench_link fast (the core over UDP, TCP and a serial pseudo-terminal).
# Prints every read's time and, per line, the medians and the lower quartiles of both and their
# ratios (this build's over the release's: above 1 is slower); what the benchmarks printed is kept in
# build-release/side_by_side.log.
#
# Usage: bash bench/side_by_side.sh [REVISION [ROUNDS]]
#   REVISION  the release to compare with (default 3db168d, the last before the read pacing
#             followed the line); its sources are exported to build-release/src and its
#             benchmarks built in build-release/build, both ignored by git
#   ROUNDS    turns of each build (default 3)
# This build's benchmarks come from build/ (bash scripts/build.sh builds them). The runs take place
# in a private network namespace with loopback alone, as scripts/test.sh makes it.
set -euo pipefail
cd "$(dirname "$0")/.."
rev="${1:-3db168d}"
rounds="${2:-3}"
case "$rounds" in '' | *[!0-9]*) echo "usage: $0 [REVISION [ROUNDS]]" >&2; exit 2 ;; esac
git rev-parse --verify --quiet "$rev^{commit}" >/dev/null || { echo "side_by_side: no revision '$rev'" >&2; exit 2; }

bash scripts/build.sh default bench_fullread bench_link mixer-sim
src=build-release/src
if [ "$(cat build-release/revision 2>/dev/null)" != "$(git rev-parse "$rev")" ]; then
  # A fresh export carries the revision's own file times, older than any earlier build's outputs:
  # that build goes too, or it would be taken as up to date.
  rm -rf "$src" build-release/build
  mkdir -p "$src"
  git archive "$rev" | tar -x -C "$src"
  git rev-parse "$rev" >build-release/revision
fi
cmake -S "$src" -B build-release/build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLANTO_LINK_MODE=UDP >/dev/null
cmake --build build-release/build --target bench_fullread bench_link mixer-sim

inner='set -e
ip link set lo up
rounds=$1
out=$2
for r in $(seq "$rounds"); do
  for who in this release; do
    dir=build; [ "$who" = release ] && dir=build-release/build
    "$dir/bench/bench_fullread" --fast-only | sed "s/^/fullread $who: /" >>"$out"
    if [ "$who" = this ]; then
      "$dir/bench/bench_link" fast | sed "s/^/link $who: /" >>"$out"
    else
      # The release has no phase of the fast reads alone: its first phase is they.
      { "$dir/bench/bench_link" || true; } | awk "/^loss /{exit} {print}" | sed "s/^/link $who: /" >>"$out"
    fi
  done
done'
out=build-release/side_by_side.log
: >"$out"
if [ "$(id -u)" -eq 0 ]; then
  unshare --net -- sh -c "$inner" side_by_side "$rounds" "$out"
else
  unshare -rn -- sh -c "$inner" side_by_side "$rounds" "$out"
fi

echo "side_by_side: every line the benchmarks printed is in $out"
# Each read's time by bench and line, then the medians and lower quartiles side by side.
awk '
  # The time below which the share q of the reads ended (0.5: the median).
  function quantile(list, q,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n ? a[int((n - 1) * q) + 1] : 0
  }
  {
    bench = $1; who = $2; sub(":", "", who)
    if (bench == "link" && $3 ~ /^(udp|tcp|serial)/) { line[bench] = $3; if ($3 == "serial") line[bench] = "serial(pty)" }
    if (bench == "fullread") line[bench] = "tcp, the real program"
    if ($3 == "full" && $4 == "read") {
      for (i = 1; i <= NF; i++) if ($i == "in") { ms = $(i + 1); break }
      key = bench " " line[bench]
      times[key, who] = times[key, who] " " ms
      keys[key] = 1
    }
  }
  END {
    printf "%-32s %-44s %-44s %s\n", "full read (ms)", "this build", "the release",
           "medians, ratio; lower quartiles (the quieter turns), ratio"
    for (k in keys) {
      m1 = quantile(times[k, "this"], 0.5); m2 = quantile(times[k, "release"], 0.5)
      q1 = quantile(times[k, "this"], 0.25); q2 = quantile(times[k, "release"], 0.25)
      printf "%-32s %-44s %-44s %.1f / %.1f = %.2f; %.1f / %.1f = %.2f\n", k, times[k, "this"], times[k, "release"],
             m1, m2, (m2 > 0 ? m1 / m2 : 0), q1, q2, (q2 > 0 ? q1 / q2 : 0)
    }
  }' "$out"
