#!/bin/bash
# Batch export of COUNT layouts (default 1000) of 128 px tiles, BMP in and BMP out, in one
# `q8k export ... -o OUT` run, against
#  - the serial write floor: the same output files written one after the other the careful way
#    (temporary file, write, fdatasync, rename, fsync of the folder: bench_write_floor), and
#  - tmxrasterizer (package tiled) drawing the same grids from .tmx maps, in as many parallel
#    processes as this process may use cores (nproc: taskset counts), its output not synced.
# Every run writes into an emptied output folder. Prints "batch <median ms>",
# "floor <median ms>", "tmxparallel <median ms>" and "cores <n>".
#   bench/bench_batch_export.sh <build folder> [runs] [count]
set -euo pipefail

BUILD="$(cd "${1:?usage: bench_batch_export.sh <build folder> [runs] [count]}" && pwd)"
RUNS="${2:-5}"
COUNT="${3:-1000}"
CORES="$(nproc)"
WORK="$(mktemp -d)"
trap 'rm -rf -- "$WORK"' EXIT
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache"
export XDG_DATA_HOME="$WORK/home/.local/share" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$WORK/layouts" "$WORK/maps" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

"$BUILD/bench/bench_make_tiles" "$WORK/maps/tiles" 128 12
# Layout n shows the twelve tiles turned by n places, so that the pictures differ; the map of the
# same name draws the same grid from a tileset of the same BMP files (gid t+1 = tile t).
python3 - "$WORK" "$COUNT" <<'PY'
import sys
work, count = sys.argv[1], int(sys.argv[2])
tiles = work + "/maps/tiles/"
for n in range(count):
    order = [(n + k) % 12 for k in range(12)]
    with open("%s/layouts/l%04d.Q8K" % (work, n), "wb") as f:
        f.write(b"".join(("%s%d.bmp\r\n" % (tiles, t)).encode() for t in order))
        f.write(b"".join(("%d\r\n" % t).encode() for t in order))
    with open("%s/maps/l%04d.tmx" % (work, n), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<map version="1.9" orientation="orthogonal" renderorder="right-down" width="4" '
                'height="3" tilewidth="128" tileheight="128" infinite="0" nextlayerid="2" nextobjectid="1">\n'
                ' <tileset firstgid="1" name="tiles" tilewidth="128" tileheight="128" tilecount="12" columns="0">\n')
        for t in range(12):
            f.write('  <tile id="%d"><image width="128" height="128" source="tiles/%d.bmp"/></tile>\n' % (t, t))
        f.write(' </tileset>\n <layer id="1" name="cells" width="4" height="3"><data encoding="csv">\n')
        f.write(",\n".join(",".join(str(t + 1) for t in order[r * 4:r * 4 + 4]) for r in range(3)))
        f.write('\n</data></layer>\n</map>\n')
    with open(work + "/pairs.txt", "a") as f:
        f.write("%s/maps/l%04d.tmx %s/out-t/l%04d.bmp\n" % (work, n, work, n))
PY

Q8K="$BUILD/app/q8k"
[ -x "$Q8K" ] || { echo "no q8k in $BUILD/app" >&2; exit 1; }
LAYOUTS=("$WORK"/layouts/*.Q8K)
OUT="$WORK/out-q"
mkdir -p "$OUT" "$WORK/out-t"

# Both must draw the same pictures before they are timed.
"$Q8K" export "${LAYOUTS[@]}" -o "$OUT" > "$WORK/printed.txt"
[ "$(wc -l < "$WORK/printed.txt")" -eq "$COUNT" ] || { echo "q8k wrote fewer files" >&2; exit 1; }
xargs -a "$WORK/pairs.txt" -P "$CORES" -n 2 /usr/bin/tmxrasterizer
if command -v compare >/dev/null; then
    for n in 0000 0001 0011; do
        diff_pixels="$(compare -metric AE "$OUT/l$n.bmp" "$WORK/out-t/l$n.bmp" null: 2>&1 || true)"
        [ "$diff_pixels" = "0" ] || echo "warning: l$n.bmp differs in $diff_pixels pixels" >&2
    done
fi
cp -r "$OUT" "$WORK/bytes"
OUTPUTS=("$WORK"/bytes/*.bmp)

hyperfine -N --style none --runs "$RUNS" --export-csv "$WORK/times.csv" \
    --prepare "find $OUT $WORK/out-t -name *.bmp -delete" \
    -n batch "$Q8K export ${LAYOUTS[*]} -o $OUT" \
    -n tmxparallel "xargs -a $WORK/pairs.txt -P $CORES -n 2 /usr/bin/tmxrasterizer" >/dev/null
awk -F, 'NR > 1 { printf "%s %.1f\n", $1, $4 * 1000 }' "$WORK/times.csv"

for _ in $(seq "$RUNS"); do
    find "$OUT" -name '*.bmp' -delete
    "$BUILD/bench/bench_write_floor" "$OUT" "${OUTPUTS[@]}"
done | sort -n | awk '{ v[NR] = $1 } END { printf "floor %.1f\n", v[int((NR + 1) / 2)] }'
echo "cores $CORES"
