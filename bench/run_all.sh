#!/bin/bash
# Builds a Release build with the benchmarks in a folder of its own, runs every benchmark and
# prints one table: operation, median, floor, ratio, target (markdown).
#   bench/run_all.sh [build folder, default build-bench]
# Times are wall-clock medians; window benchmarks run on the offscreen platform, the launch
# under xvfb-run. Run it on an idle machine: other work on the cores shows in every figure.
set -euo pipefail

SOURCE="$(cd "$(dirname "$0")/.." && pwd)"
# The program's packages and the benchmarks' own (tmxrasterizer, hyperfine), nothing built.
QUADRIVO_BENCH_PACKAGES=1 QUADRIVO_SETUP_PACKAGES_ONLY=1 source "$SOURCE/scripts/setup.sh" all >&2
BUILD="${1:-$SOURCE/build-bench}"
cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUADRIVO_BENCH=ON >/dev/null
cmake --build "$BUILD" -j4 >/dev/null
BUILD="$(cd "$BUILD" && pwd)"

WORK="$(mktemp -d)"
trap 'rm -rf -- "$WORK"' EXIT
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache"
export XDG_DATA_HOME="$WORK/home/.local/share" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

echo "running the window benchmarks..." >&2
# Repetitions in a random order, so that a slow spell of the machine falls on every benchmark alike.
(cd "$WORK" && QT_QPA_PLATFORM=offscreen "$BUILD/bench/bench_frame" --benchmark_repetitions=9 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null) > "$WORK/frame.json"
# name [counter] -> the median of its wall time, or of a counter kept in microseconds (the write
# floors timed beside each write), in ms
ms() {
    python3 - "${JSON:-$WORK/frame.json}" "$@" <<'PY'
import json, sys
runs, name, counter = json.load(open(sys.argv[1]))["benchmarks"], sys.argv[2], sys.argv[3:]
run = next(r for r in runs if r["name"] == name + "_median")
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
print("%.3f" % (run[counter[0]] / 1000 if counter else run["real_time"] * scale[run["time_unit"]]))
PY
}

echo "running the palette benchmarks..." >&2
(cd "$WORK" && QT_QPA_PLATFORM=offscreen "$BUILD/bench/bench_palette" --benchmark_repetitions=9 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null) > "$WORK/palette.json"

echo "running the memory probes..." >&2
MEM="$BUILD/bench/bench_memory"
read -r WIN_HEAP WIN_RSS < <(cd "$WORK" && QT_QPA_PLATFORM=offscreen "$MEM" windows 20 2>/dev/null)
read -r BARE_HEAP BARE_RSS < <(cd "$WORK" && QT_QPA_PLATFORM=offscreen "$MEM" bare 20 2>/dev/null)
read -r PLAIN_HEAP PLAIN_RSS < <(cd "$WORK" && QT_QPA_PLATFORM=offscreen "$MEM" plain 20 2>/dev/null)
PEAK128="$(cd "$WORK" && QT_QPA_PLATFORM=offscreen "$MEM" export 128 2>/dev/null)"
PEAK4096="$(cd "$WORK" && QT_QPA_PLATFORM=offscreen "$MEM" export 4096 2>/dev/null)"

echo "timing the launch..." >&2
"$SOURCE/bench/bench_launch.sh" "$BUILD" 20 > "$WORK/launch.txt"
read -r _ LAUNCH LAUNCH_RSS < <(grep '^quadrivo ' "$WORK/launch.txt")
read -r _ BARE_LAUNCH BARE_LAUNCH_RSS < <(grep '^bare ' "$WORK/launch.txt")
read -r _ TEXT_LAUNCH TEXT_LAUNCH_RSS < <(grep '^text ' "$WORK/launch.txt")

echo "timing the command-line export..." >&2
"$SOURCE/bench/bench_cli_export.sh" "$BUILD" 30 > "$WORK/cli.txt"
read -r _ CLI < <(grep '^exporter ' "$WORK/cli.txt")
read -r _ TMX < <(grep '^tmxrasterizer ' "$WORK/cli.txt")
read -r _ TMX_SYNCED < <(grep '^tmxrasterizer_synced ' "$WORK/cli.txt")

echo "timing the batch export..." >&2
"$SOURCE/bench/bench_batch_export.sh" "$BUILD" 5 1000 > "$WORK/batch.txt"
read -r _ BATCH < <(grep '^batch ' "$WORK/batch.txt")
read -r _ BATCH_FLOOR < <(grep '^floor ' "$WORK/batch.txt")
read -r _ BATCH_TMX < <(grep '^tmxparallel ' "$WORK/batch.txt")
read -r _ BATCH_CORES < <(grep '^cores ' "$WORK/batch.txt")

row() {   # operation, median, unit, floor, floor unit/name, ratio numerator, denominator, target
    local ratio
    ratio="$(awk -v a="$6" -v b="$7" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }')"
    printf '| %s | %s %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4" "$ratio" "$5"
}
f() { awk -v v="$1" 'BEGIN { printf (v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f"), v }'; }

echo "| operation | median | floor | ratio | target |"
echo "|---|---|---|---|---|"
for size in 128 512 1024 4096; do
    target="-"; [ "$size" -ge 1024 ] && target="≤ 1.5x"
    bytes="$(JSON="$WORK/palette.json" ms BM_PageBytesFloor/$size)"
    floor="$(f "$bytes") ms reading the ten files' bytes"
    first="$(JSON="$WORK/palette.json" ms BM_PageFirstVisit/$size)"
    row "page change, first visit (cache cleared), ten $size px tiles, incl. paint" "$(f "$first")" ms \
        "$floor" "$target" "$first" "$bytes"
    again="$(JSON="$WORK/palette.json" ms BM_PageRevisit/$size)"
    row "page change, revisit (from the cache), ten $size px tiles, incl. paint" "$(f "$again")" ms \
        "$floor" "-" "$again" "$bytes"
    pal="$(JSON="$WORK/palette.json" ms BM_PalettePageScaled/$size)"
    row "palette page, ten loadPicture scaled to the 64 px slot, $size px tiles" "$(f "$pal")" ms \
        "$floor" "$target" "$pal" "$bytes"
done
fill="$(ms BM_LayoutWindowFill)"; floor="$(ms BM_LayoutWindowFillFloor)"
row "new layout window + first-tick fill, incl. paint" "$(f "$fill")" ms "$(f "$floor") ms twelve reads + plain convert" "-" "$fill" "$floor"
click="$(ms BM_CellClick)"; floor="$(ms BM_CellClickFloor)"
row "cell click (RSClick), incl. paint" "$(f "$click")" ms "$(f "$floor") ms read + plain convert" "-" "$click" "$floor"
new="$(ms BM_LayoutWindowNew)"; plain="$(ms BM_LayoutWindowNewPlain)"
row "new layout window, to all events processed" "$(f "$new")" ms "$(f "$plain") ms the same widget tree in plain Qt" "≤ 1.15x" "$new" "$plain"
click="$(ms BM_CellClickPainted)"; text="$(ms BM_CellClickPlainText)"; lines="$(ms BM_CellClickPlainLines)"
row "cell click, to all events processed" "$(f "$click")" ms "$(f "$text") ms label + 24-line text view set, painted" "≤ 1.1x" "$click" "$text"
row "cell click, against two lines edited" "$(f "$click")" ms "$(f "$lines") ms label + two lines of the text view edited, painted" "-" "$click" "$lines"
e128="$(ms BM_Export/128)"; wfloor="$(ms BM_Export/128 floor_us)"
row "export, all cells 128 px (draw + encode + write)" "$(f "$e128")" ms "$(f "$wfloor") ms write floor" "≤ 1.1x" "$e128" "$wfloor"
e4096="$(ms BM_Export/4096)"
row "export with one 4096 by 4096 cell" "$(f "$e4096")" ms "$(f "$e128") ms all-128 export" "≤ 1.5x" "$e4096" "$e128"
save="$(ms BM_LayoutSave)"; sfloor="$(ms BM_LayoutSave floor_us)"
row "layout save (LayoutText::save)" "$(f "$save")" ms "$(f "$sfloor") ms write floor" "≤ 1.1x" "$save" "$sfloor"
load="$(ms BM_LayoutLoad)"; lfloor="$(ms BM_LayoutLoadReadFloor)"
row "layout load (LayoutText::load)" "$(f "$load")" ms "$(f "$lfloor") ms read floor" "-" "$load" "$lfloor"
row "memory per extra layout window (heap)" "$(f "$(awk -v v="$WIN_HEAP" 'BEGIN { print v / 1024 }')")" MB \
    "$(f "$(awk -v v="$BARE_HEAP" 'BEGIN { print v / 1024 }')") MB bare window, 12 labels, one pixmap" "≤ 0.2 MB" "$WIN_HEAP" "$BARE_HEAP"
row "memory per extra layout window (RSS)" "$(f "$(awk -v v="$WIN_RSS" 'BEGIN { print v / 1024 }')")" MB \
    "$(f "$(awk -v v="$BARE_RSS" 'BEGIN { print v / 1024 }')") MB bare window, 12 labels, one pixmap" "≤ 0.2 MB" "$WIN_RSS" "$BARE_RSS"
row "memory per extra layout window (heap), against plain Qt" "$(f "$(awk -v v="$WIN_HEAP" 'BEGIN { print v / 1024 }')")" MB \
    "$(f "$(awk -v v="$PLAIN_HEAP" 'BEGIN { print v / 1024 }')") MB the same widget tree in plain Qt, with the text view" "-" "$WIN_HEAP" "$PLAIN_HEAP"
row "memory per extra layout window (RSS), against plain Qt" "$(f "$(awk -v v="$WIN_RSS" 'BEGIN { print v / 1024 }')")" MB \
    "$(f "$(awk -v v="$PLAIN_RSS" 'BEGIN { print v / 1024 }')") MB the same widget tree in plain Qt, with the text view" "-" "$WIN_RSS" "$PLAIN_RSS"
row "peak RSS, export with one 4096 by 4096 cell" "$(f "$(awk -v v="$PEAK4096" 'BEGIN { print v / 1024 }')")" MB \
    "$(f "$(awk -v v="$PEAK128" 'BEGIN { print v / 1024 }')") MB all-128 export" "within 10 MB" "$PEAK4096" "$PEAK128"
row "launch to main window mapped" "$(f "$LAUNCH")" ms "$(f "$BARE_LAUNCH") ms bare Qt 6 MDI window" "≤ 1.2x" "$LAUNCH" "$BARE_LAUNCH"
row "launch, peak RSS" "$(f "$(awk -v v="$LAUNCH_RSS" 'BEGIN { print v / 1024 }')")" MB \
    "$(f "$(awk -v v="$BARE_LAUNCH_RSS" 'BEGIN { print v / 1024 }')") MB bare Qt 6 MDI window" "≤ 1.1x" "$LAUNCH_RSS" "$BARE_LAUNCH_RSS"
row "launch, against the bare window with text" "$(f "$LAUNCH")" ms "$(f "$TEXT_LAUNCH") ms bare MDI window with menus and labels" "≤ 1.2x" "$LAUNCH" "$TEXT_LAUNCH"
row "launch, peak RSS, against the bare window with text" "$(f "$(awk -v v="$LAUNCH_RSS" 'BEGIN { print v / 1024 }')")" MB \
    "$(f "$(awk -v v="$TEXT_LAUNCH_RSS" 'BEGIN { print v / 1024 }')") MB bare MDI window with menus and labels" "≤ 1.1x" "$LAUNCH_RSS" "$TEXT_LAUNCH_RSS"
row "whole-process command-line export (BMP in, BMP out)" "$(f "$CLI")" ms "$(f "$TMX") ms tmxrasterizer" "≤ 0.5x" "$CLI" "$TMX"
row "whole-process command-line export, against a synced tmxrasterizer" "$(f "$CLI")" ms \
    "$(f "$TMX_SYNCED") ms tmxrasterizer, then fdatasync + folder fsync of its output" "-" "$CLI" "$TMX_SYNCED"
row "batch export of 1000 layouts, one q8k export" "$(f "$BATCH")" ms \
    "$(f "$BATCH_FLOOR") ms serial write floor (temporary file, write, fdatasync, rename, folder fsync)" \
    "≤ 0.67x (≥ 1.5x its rate); pinned to 2 cores ≤ 1x" "$BATCH" "$BATCH_FLOOR"
row "batch export of 1000 layouts, against tmxrasterizer in parallel" "$(f "$BATCH")" ms \
    "$(f "$BATCH_TMX") ms tmxrasterizer in $BATCH_CORES processes at once" "≤ 0.5x (≥ 2x its rate)" "$BATCH" "$BATCH_TMX"
