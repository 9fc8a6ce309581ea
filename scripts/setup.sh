#!/usr/bin/env bash
# Installs the Debian packages Quadrivo needs that are missing, then configures and builds it.
# Sourced by run.sh and test.sh; BUILD_DIR (default: build) is where it builds. Its argument
# says how much: "editor" (run.sh) installs what building and running the editor needs and builds
# the runnable folder (the editor, its metafile renderer, its pictures and demo sets, and q8k);
# "all" (test.sh, and the default) also installs the test and packaging tools and builds
# everything, the tests included.
set -euo pipefail
SETUP_PART="${1:-all}"
case "$SETUP_PART" in
  editor | all) ;;
  *) echo "setup.sh: unknown part '$SETUP_PART' (editor or all)" >&2; return 2 2>/dev/null || exit 2 ;;
esac

# Building and running the editor and q8k. libwmf's pkg-config file also names -ljpeg, -lexpat,
# -lpng, whose -dev packages libwmf-dev does not pull in: the metafile code links libwmf's own
# two libraries only (pictures/CMakeLists.txt), so it needs none of them.
EDITOR_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev libfontconfig-dev
  qt6-svg-dev libemf2svg-dev libwmf-dev libseccomp-dev
  fonts-dejavu-core fonts-liberation
)
# The tests, the on-screen tests (the accessibility ones read the editor through a session bus
# and the accessibility bus), the benchmarks, the packages and the sanitizer build.
# llvm-14 brings llvm-symbolizer, which the sanitizer runtime runs for its reports; clang only
# recommends it. weston and qt6-wayland: one on-screen test runs the editor as a Wayland client;
# shared-mime-info: the install test reads the installed MIME type as desktops do.
TEST_PACKAGES=(
  python3 python3-pil
  tiled
  libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-xserver-utils openbox
  weston qt6-wayland shared-mime-info
  # xdg-open tells a file's type by the MIME database only through libfile-mimeinfo-perl,
  # which xdg-utils just recommends.
  xdg-utils libfile-mimeinfo-perl
  dbus-bin at-spi2-core python3-pyatspi
  desktop-file-utils appstream dpkg-dev lintian fakeroot
  bubblewrap
  clang libclang-rt-14-dev llvm-14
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
    if [ "$(id -u)" -ne 0 ]; then
      if ! command -v sudo >/dev/null; then
        echo "setup.sh: these packages are missing and there is no sudo to install them: as root, run" >&2
        echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
        return 1
      fi
      SUDO="sudo"
    fi
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}
install_missing "${EDITOR_PACKAGES[@]}"
[ "$SETUP_PART" = editor ] || install_missing "${TEST_PACKAGES[@]}"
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
if [ "$SETUP_PART" = editor ]; then
  # quadrivo brings its module and the pictures of the runnable folder (windows/CMakeLists.txt).
  cmake --build "$BUILD_DIR" --parallel "$JOBS" --target quadrivo q8k q8k_full
else
  cmake --build "$BUILD_DIR" --parallel "$JOBS"
fi
