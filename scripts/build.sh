#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json: "default", "tcp" or "serial" (the link
# over TCP or a serial line, in build-tcp and build-serial), "ci" (warnings are errors), "asan" or
# "fuzz" (the libFuzzer targets). Configuring again is quick and picks up a changed preset.
# Targets after the preset build those alone (e.g. "default vellanto mixer-sim"), else all of
# the preset's. The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs at once when it is set, else one per
# core. A preset CMake does not know is refused with CMake's list of the presets.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
# The configure step's report is shown only when it fails: it holds the reason and the presets.
if ! configured="$(cmake --preset "$preset")"; then
  printf '%s\n' "$configured" >&2
  exit 1
fi
cmake --build --preset "$preset" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
