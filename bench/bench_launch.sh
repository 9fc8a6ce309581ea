#!/bin/bash
# Launch to the main window mapped: the program against a bare Qt MDI window, each started RUNS
# times (alternating) under one virtual X server with no window manager. Prints one line per
# program (quadrivo, bare, text: the bare window with a menu bar, a label and a status bar):
# name, median ms, median peak RSS kB (VmHWM read 300 ms after the map).
#   bench/bench_launch.sh <build folder> [runs]
# Runs itself under xvfb-run when there is no display.
set -euo pipefail

BUILD="$(cd "${1:?usage: bench_launch.sh <build folder> [runs]}" && pwd)"
RUNS="${2:-20}"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$BUILD" "$RUNS"
fi

WORK="$(mktemp -d)"
trap 'rm -rf -- "$WORK"' EXIT
# The program works beside its executable and must not see the user's settings.
cp -r "$BUILD/app" "$WORK/app"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache"
export XDG_DATA_HOME="$WORK/home/.local/share" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

WAIT="$BUILD/bench/bench_launch_wait"
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One warm-up start of each, so the page cache holds both.
"$WAIT" 0 "$WORK/app/quadrivo" >/dev/null
"$WAIT" 0 "$BUILD/bench/bench_bare_mdi" >/dev/null
"$WAIT" 0 "$BUILD/bench/bench_bare_mdi_text" >/dev/null
: > "$WORK/quadrivo.txt"
: > "$WORK/bare.txt"
: > "$WORK/text.txt"
for _ in $(seq "$RUNS"); do
    "$WAIT" 300 "$WORK/app/quadrivo" >> "$WORK/quadrivo.txt"
    "$WAIT" 300 "$BUILD/bench/bench_bare_mdi" >> "$WORK/bare.txt"
    "$WAIT" 300 "$BUILD/bench/bench_bare_mdi_text" >> "$WORK/text.txt"
done
for name in quadrivo bare text; do
    echo "$name $(cut -d' ' -f1 "$WORK/$name.txt" | median) $(cut -d' ' -f2 "$WORK/$name.txt" | median)"
done
