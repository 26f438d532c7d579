#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json: "default", "tcp" or "serial" (the link
# over TCP or a serial line, in build-tcp and build-serial), "ci" (warnings are errors), "asan" or
# "fuzz" (the libFuzzer targets). Configuring again is quick and picks up a changed preset.
# Targets after the preset build those alone (e.g. "default vellanto mixer-sim"), else all of
# the preset's.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}"
