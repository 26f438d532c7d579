#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; quick when they are all present.
set -euo pipefail

# The build tools; Qt (moc and rcc; Qt's CMake package needs the OpenGL headers); the JSON
# library; the UI font; gtest, xcb for the window tests and the benchmark library; for the
# suite: ip and unshare (private network namespace), localedef's sources (the decimal-comma
# locale), xvfb-run and the xauth it calls (the cases on a real X server); clang with its
# sanitizer and libFuzzer runtimes for the fuzz targets; the compiler cache CI's builds share.
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcjson-dev
  fonts-wqy-microhei
  libgtest-dev libxcb1-dev libbenchmark-dev
  iproute2 util-linux locales xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
