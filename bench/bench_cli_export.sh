#!/bin/bash
# Whole-process command-line export of a 4 by 3 layout of 128 px tiles, BMP in and BMP out: the
# program's exporter against tmxrasterizer (package tiled) drawing the same tiles from a .tmx
# map with a tileset of the same BMP files. The exporter syncs what it writes and tmxrasterizer
# does not, so tmxrasterizer is timed a second time with its output synced afterwards as the
# exporter syncs its own (bench_run_synced: fdatasync of the file, fsync of its folder). Prints
# "exporter <median ms>", "tmxrasterizer <median ms>" and "tmxrasterizer_synced <median ms>"
# (hyperfine, RUNS runs after 3 warm-ups).
#   bench/bench_cli_export.sh <build folder> [runs]
set -euo pipefail

BUILD="$(cd "${1:?usage: bench_cli_export.sh <build folder> [runs]}" && pwd)"
RUNS="${2:-30}"
WORK="$(mktemp -d)"
trap 'rm -rf -- "$WORK"' EXIT
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache"
export XDG_DATA_HOME="$WORK/home/.local/share" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

TILES="$WORK/tiles"
QT_QPA_PLATFORM=offscreen "$BUILD/bench/bench_make_tiles" "$TILES" 128 12

# The layout: cell k shows tile k-1; twelve picture paths, then twelve tile numbers.
{
    for n in $(seq 0 11); do printf '%s\r\n' "$TILES/$n.bmp"; done
    for n in $(seq 0 11); do printf '%s\r\n' "$n"; done
} > "$WORK/castelo.Q8K"

# The same grid as a map: a tileset that is a collection of the twelve images, gid n+1 = tile n.
{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<map version="1.9" orientation="orthogonal" renderorder="right-down" width="4" height="3" tilewidth="128" tileheight="128" infinite="0" nextlayerid="2" nextobjectid="1">'
    echo ' <tileset firstgid="1" name="tiles" tilewidth="128" tileheight="128" tilecount="12" columns="0">'
    for n in $(seq 0 11); do
        echo "  <tile id=\"$n\"><image width=\"128\" height=\"128\" source=\"tiles/$n.bmp\"/></tile>"
    done
    echo ' </tileset>'
    echo ' <layer id="1" name="cells" width="4" height="3"><data encoding="csv">'
    echo '1,2,3,4,'
    echo '5,6,7,8,'
    echo '9,10,11,12'
    echo '</data></layer>'
    echo '</map>'
} > "$WORK/castelo.tmx"

# The exporter is quadrivo-export LAYOUT OUT, or q8k export LAYOUT -o OUT once it is renamed.
if [ -x "$BUILD/app/q8k" ]; then
    EXPORT="$BUILD/app/q8k export $WORK/castelo.Q8K -o $WORK/out-q.bmp"
elif [ -x "$BUILD/app/quadrivo-export" ]; then
    EXPORT="$BUILD/app/quadrivo-export $WORK/castelo.Q8K $WORK/out-q.bmp"
else
    echo "no command-line exporter in $BUILD/app" >&2
    exit 1
fi
RASTER="/usr/bin/tmxrasterizer $WORK/castelo.tmx $WORK/out-t.bmp"
RASTER_SYNCED="$BUILD/bench/bench_run_synced $WORK/out-t.bmp $RASTER"

# Both must draw the same picture before they are timed.
$EXPORT
QT_QPA_PLATFORM=offscreen $RASTER
for out in out-q out-t; do
    [ -s "$WORK/$out.bmp" ] || { echo "$out.bmp was not written" >&2; exit 1; }
done
if command -v compare >/dev/null; then
    diff_pixels="$(compare -metric AE "$WORK/out-q.bmp" "$WORK/out-t.bmp" null: 2>&1 || true)"
    [ "$diff_pixels" = "0" ] || echo "warning: the two pictures differ in $diff_pixels pixels" >&2
fi

export QT_QPA_PLATFORM=offscreen
hyperfine -N --style none --warmup 3 --runs "$RUNS" --export-csv "$WORK/times.csv" \
    -n exporter "$EXPORT" -n tmxrasterizer "$RASTER" -n tmxrasterizer_synced "$RASTER_SYNCED" >/dev/null
# command,mean,stddev,median,...: seconds.
awk -F, 'NR > 1 { printf "%s %.2f\n", $1, $4 * 1000 }' "$WORK/times.csv"
