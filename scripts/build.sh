#!/usr/bin/env bash
# Configures (once) and builds one preset: "default", "ci" (warnings are errors) or "asan".
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
dir=build
[ "$preset" = ci ] && dir=build-ci
[ "$preset" = asan ] && dir=build-asan
[ -f "$dir/build.ninja" ] || cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
