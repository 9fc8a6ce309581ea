#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit and widget tests offscreen, the
# end-to-end tests on a virtual X server. Then the same suite once more in a second build with
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (clang, in build-asan), together
# with a short run of each fuzz target. Set QUADRIVO_SANITIZE=0 to skip the second build.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/scripts/setup.sh" all
status=0
(cd "$BUILD_DIR" && ctest --output-on-failure --parallel "${TEST_JOBS:-2}" --timeout 600) || status=1

if [ "${QUADRIVO_SANITIZE:-1}" != 0 ]; then
    ASAN_BUILD_DIR="${ASAN_BUILD_DIR:-$ROOT/build-asan}"
    echo "== the sanitizer build ($ASAN_BUILD_DIR)"
    cmake -S "$ROOT" -B "$ASAN_BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DQUADRIVO_SANITIZE=ON -DQUADRIVO_FUZZ=ON \
        -DQUADRIVO_PACKAGE_TEST=OFF >/dev/null
    cmake --build "$ASAN_BUILD_DIR" --parallel "$JOBS"
    (cd "$ASAN_BUILD_DIR" && ctest --output-on-failure --parallel "${TEST_JOBS:-2}" --timeout 600) ||
        status=1
fi
exit "$status"
