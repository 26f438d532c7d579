#!/usr/bin/env bash
# Installs what is missing, builds the program alone (build/vellanto: not the simulator, the
# review tool, the tests or the benchmarks) and runs it; arguments go to the program. The window
# needs a display: without one it refuses at once, before it installs or builds anything
# (-mkdef, which opens no window, needs none).
set -euo pipefail
cd "$(dirname "$0")/.."

# True when the platform Qt will use has what it needs: QT_QPA_PLATFORM names it (a list
# separated by ';' is tried in order), else X11 or Wayland from the desktop session.
display_found() {
  local platforms="${QT_QPA_PLATFORM:-}" p
  if [ -z "$platforms" ]; then
    [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]
    return
  fi
  IFS=';' read -ra list <<<"$platforms"
  for p in "${list[@]}"; do
    case "${p%%:*}" in
      xcb) [ -n "${DISPLAY:-}" ] && return 0 ;;
      wayland*) [ -n "${WAYLAND_DISPLAY:-}" ] && return 0 ;;
      *) return 0 ;;
    esac
  done
  return 1
}

needs_window=1
for arg in "$@"; do
  [ "$arg" = "-mkdef" ] && needs_window=0
done
if [ "$needs_window" = 1 ] && ! display_found; then
  echo "run.sh: no display for the window (DISPLAY and WAYLAND_DISPLAY are empty${QT_QPA_PLATFORM:+, QT_QPA_PLATFORM=$QT_QPA_PLATFORM}): run it in a desktop session or with ssh -X" >&2
  exit 1
fi

bash scripts/deps.sh
bash scripts/build.sh default vellanto
exec ./build/vellanto "$@"
