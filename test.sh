#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit and widget tests offscreen, the
# end-to-end tests on a virtual X server.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/scripts/setup.sh"
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "${TEST_JOBS:-2}" --timeout 600
