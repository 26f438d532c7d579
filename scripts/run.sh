#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh default
exec ./build/vellanto "$@"
