#!/usr/bin/env bash
# Installs the Debian packages Quadrivo needs that are missing, then configures and builds it.
# Sourced by run.sh and test.sh; BUILD_DIR (default: build) is where it builds.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev libfontconfig-dev
  qt6-svg-dev libemf2svg-dev libwmf-dev libseccomp-dev
  python3 python3-pil
  libbenchmark-dev
  fonts-dejavu-core fonts-liberation
  xvfb xauth xdotool x11-utils x11-xserver-utils openbox
  desktop-file-utils appstream dpkg-dev lintian fakeroot
  clang libclang-rt-14-dev
)

# install_missing PACKAGE...: apt-get installs those of the packages that are not installed.
install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}
install_missing "${PACKAGES[@]}"
# The benchmarks' peers and tools (bench/run_all.sh sets it): Tiled's tmxrasterizer, hyperfine.
if [ -n "${QUADRIVO_BENCH_PACKAGES:-}" ]; then
  install_missing tiled hyperfine
fi
[ -z "${QUADRIVO_SETUP_PACKAGES_ONLY:-}" ] || return 0

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
JOBS="${JOBS:-$(nproc)}"
[ "$JOBS" -gt 2 ] || JOBS=2
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS"
