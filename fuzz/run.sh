#!/usr/bin/env bash
# fuzz/run.sh TARGET SECONDS: a longer fuzzing run of one target (fuzz_layouttext, fuzz_metafile,
# fuzz_exportname, fuzz_picture) in the sanitizer build (BUILD_DIR, default build-asan),
# on all cores but one (at most 4; FUZZ_JOBS sets the number). Builds the target first. New inputs collect in
# <build>/fuzz-work/TARGET/corpus; a failing input is written to <build>/fuzz-work/TARGET/artifacts/:
# copy it into fuzz/regressions/TARGET/ so every later CTest run tries it again.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
TARGET="${1:?usage: fuzz/run.sh TARGET SECONDS}"
SECONDS_TO_RUN="${2:?usage: fuzz/run.sh TARGET SECONDS}"
BUILD="${BUILD_DIR:-$ROOT/build-asan}"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DQUADRIVO_SANITIZE=ON -DQUADRIVO_FUZZ=ON >/dev/null
fi
cmake --build "$BUILD" --target "$TARGET" --parallel 4
WORK="$BUILD/fuzz-work/$TARGET"
mkdir -p "$WORK/corpus" "$WORK/artifacts"
JOBS="${FUZZ_JOBS:-$(($(nproc) > 1 ? $(nproc) - 1 : 1))}"
[ "$JOBS" -le 4 ] || JOBS=4
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
SUPP="$ROOT/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$SUPP/ubsan.supp"
exec bash "$ROOT/tests/support/isolated.sh" "$WORK/home" "$BUILD/fuzz/$TARGET" \
    -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -fork="$JOBS" -ignore_crashes=0 -artifact_prefix="$WORK/artifacts/" \
    "$WORK/corpus" "$ROOT/fuzz/corpus/$TARGET" "$ROOT/fuzz/regressions/$TARGET"
