#!/usr/bin/env bash
# tests/reliability_table.sh [BUILD]: feeds the bad inputs of docs/reliability.md to `q8k export`
# and `q8k check` of a build (default build/) and prints one Markdown row per case: what the user
# sees, wall time and peak resident memory (/usr/bin/time -v), and what is on disk afterwards
# (the export's earlier file compared byte for byte, temporary files looked for).
# Every layout has the bad input at cell 1 and a 128 by 128 tile in the other eleven cells.
# Each command runs under `timeout 20`, so a hang shows as "killed after 20 s".
# Not a CTest entry: it takes about a minute and its figures are for reading, not for checking.
# Needs python3, /usr/bin/time, prlimit; run as root it also tries the unwritable folder as nobody.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
Q8K="$BUILD/app/q8k"
[ -x "$Q8K" ] || Q8K="$(find "$BUILD" -name q8k -type f -perm -u+x | head -n1)"
[ -x "$Q8K" ] || { echo "no q8k in $BUILD" >&2; exit 2; }
WORK="$(mktemp -d /tmp/reliability.XXXXXX)"
chmod 755 "$WORK"
trap 'rm -rf "$WORK"' EXIT
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen HOME="$WORK/home"
mkdir -p "$HOME"

python3 - "$WORK" <<'EOF'
import os, struct, sys
work = sys.argv[1]

def bmp(width, height, bpp, pixels, compression=0, colours=(), size_image=None):
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression,
                       len(pixels) if size_image is None else size_image, 2835, 2835, len(colours), 0)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + table + pixels

def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)

grey = [(i, i, i) for i in range(256)]
grey16 = [(i * 17, i * 17, i * 17) for i in range(16)]
tiles = os.path.join(work, "tiles")
put(os.path.join(tiles, "0.bmp"), bmp(128, 128, 24, b"\x40" * (128 * 3 * 128)))
rle8 = bytes([4, 1, 2, 9, 0, 3, 5, 6, 7, 0, 0, 0, 2, 1, 1, 3, 200, 0, 1])
rle4 = bytes([6, 0x12, 0, 4, 0x34, 0x56, 0, 0, 8, 0xAB, 0, 1])
claim = bmp(5790, 5790, 8, bytes([255, 3]) * 470 + bytes([0, 1]), compression=1, colours=grey[:16])
p = os.path.join(work, "pics")
put(p + "/claim/1.bmp", claim)
put(p + "/rle8_truncated/1.bmp", bmp(8, 4, 8, rle8[:7], compression=1, colours=grey))
put(p + "/rle4_truncated/1.bmp", bmp(8, 2, 4, rle4[:5], compression=2, colours=grey16))
put(p + "/rle8_delta/1.bmp", bmp(8, 4, 8, bytes([2, 5, 0, 2, 250, 250, 3, 9, 0, 1]), 1, grey))
put(p + "/rle8_only_end/1.bmp", bmp(16, 16, 8, bytes([0, 1]), compression=1, colours=grey))
put(p + "/header_max/1.bmp", bmp(2147483647, 2147483647, 24, b"\0" * 64))
put(p + "/big4096/1.bmp", bmp(4096, 4096, 24, b"\x80" * (4096 * 3 * 4096)))
put(os.fsencode(p) + b"/cora\xe7\xe3o/1.bmp", bmp(128, 128, 24, b"\x20" * (128 * 3 * 128)))
for k in range(12):
    put(p + "/claims/%d.bmp" % k, claim)
# A layout whose first address line is 10 MB long.
tile = os.fsencode(os.path.join(tiles, "0.bmp"))
with open(os.path.join(work, "long.Q8K"), "wb") as f:
    f.write(b"".join(l + b"\r\n" for l in [b"/" + b"a" * 10000000 + b"/1.bmp"] + [tile] * 11 + [b"1"] + [b"0"] * 11))
EOF
mkdir -p "$WORK/pics/fifo" "$WORK/pics/zero" "$WORK/pics/urandom" "$WORK/pics/folder/1.bmp"
mkfifo "$WORK/pics/fifo/1.bmp"
ln -s /dev/zero "$WORK/pics/zero/1.bmp"
ln -s /dev/urandom "$WORK/pics/urandom/1.bmp"

TILE="$WORK/tiles/0.bmp"
# layout NAME ADDRESS1 [ADDRESS2..12]: a 24-line layout (CR LF ends) from raw address bytes.
layout() {
    local name="$1"; shift
    python3 - "$WORK/$name" "$TILE" "$@" <<'EOF'
import os, sys
out, tile, given = sys.argv[1], os.fsencode(sys.argv[2]), [os.fsencode(a) for a in sys.argv[3:]]
addresses = [a.replace(b"\\0", b"\0").replace(b"\\r", b"\r") for a in given]
addresses += [tile] * (12 - len(addresses))
numbers = [os.path.basename(a.split(b"\0")[0]).split(b".")[0] for a in addresses]
numbers = [n if n.isdigit() else b"0" for n in numbers]
with open(out, "wb") as f:
    f.write(b"".join(line + b"\r\n" for line in addresses + numbers))
EOF
}

# measure COMMAND...: runs it under time and timeout; sets STATUS, SECS, PEAK_MB, SAID.
measure() {
    /usr/bin/time -v -o "$WORK/time.txt" timeout 20 "$@" >"$WORK/out.txt" 2>"$WORK/err.txt"
    STATUS=$?
    SECS="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$WORK/time.txt" |
        awk -F: '{ printf "%.2f", (NF == 3 ? $1 * 3600 + $2 * 60 + $3 : $1 * 60 + $2) }')"
    PEAK_MB="$(awk '/Maximum resident set size/ { printf "%.0f", $NF / 1024 }' "$WORK/time.txt")"
    SAID="$(cat "$WORK/err.txt" "$WORK/out.txt" | head -c 100000 | tr -d '\0' | tr '\r\n' '  ' |
        sed -e "s#$WORK#…#g" -e 's/ *$//')"
    [ "$STATUS" = 124 ] && SAID="killed after 20 s${SAID:+: $SAID}"
}

# short TEXT: at most 160 characters of it, with its full length when cut.
short() {
    local text="$1"
    if [ "${#text}" -gt 160 ]; then
        printf '%s…%s (%d characters)' "${text:0:110}" "${text: -40}" "${#text}"
    else
        printf '%s' "$text"
    fi
}

listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }

# A sound earlier export in out/, to see that a failed export leaves it byte for byte.
mkdir -p "$WORK/out"
layout good.Q8K
"$Q8K" export "$WORK/good.Q8K" -o "$WORK/out/old.bmp" >/dev/null || { echo "the sound export fails" >&2; exit 1; }
cp "$WORK/out/old.bmp" "$WORK/old.copy"

# cell1: the colours of cell 1 (the top-left 128 by 128 pixels) of the exported bitmap.
cell1() {
    python3 - "$1" <<'EOF'
import collections, struct, sys
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height, _, bpp = struct.unpack_from("<iiHH", data, 18)
stride = (width * bpp // 8 + 3) // 4 * 4
step = bpp // 8
colours = collections.Counter()
for y in range(128):
    row = offset + (height - 1 - y) * stride
    for x in range(128):
        b, g, r = data[row + x * step: row + x * step + 3]
        colours["#%02x%02x%02x" % (r, g, b)] += 1
print(", ".join("%s %d px" % c for c in colours.most_common(3)) + (", ..." if len(colours) > 3 else ""))
EOF
}

disk() {
    local note=""
    if cmp -s "$WORK/out/old.bmp" "$WORK/old.copy"; then
        note="earlier file byte for byte"
    elif [ "$STATUS" = 0 ]; then
        note="exported; cell 1: $(cell1 "$WORK/out/old.bmp")"
    else
        note="earlier file CHANGED"
    fi
    local extra
    extra="$(listing "$WORK/out" | grep -v '^\./old\.bmp$' | tr '\n' ' ')"
    [ -n "$extra" ] && note="$note; left in the folder: $extra" || note="$note, nothing else in the folder"
    printf '%s' "$note"
    cp "$WORK/old.copy" "$WORK/out/old.bmp"
}

echo "| Case | q8k export says (status) | Time / peak memory | q8k check says | On disk afterwards |"
echo "|---|---|---|---|---|"
row() {   # row CASE LAYOUT
    local case="$1" lay="$WORK/$2"
    measure "$Q8K" export "$lay" -o "$WORK/out/old.bmp"
    local said="$SAID" status="$STATUS" secs="$SECS" peak="$PEAK_MB"
    local ondisk; ondisk="$(disk)"
    [ "$status" = 0 ] && said="the picture loads"
    measure "$Q8K" check "$lay"
    local check="$SAID ($STATUS, ${SECS} s)"
    [ -z "$SAID" ] && check="nothing ($STATUS, ${SECS} s)"
    [ -z "$said" ] && said="nothing"
    printf '| %s | %s (%s) | %s s, %s MB | %s | %s |\n' "$case" "$(short "$said")" "$status" \
        "$secs" "$peak" "$(short "$check")" "$ondisk"
}

for c in "fifo|named pipe as \`1.bmp\`" "zero|link to \`/dev/zero\` as \`1.bmp\`" \
    "urandom|link to \`/dev/urandom\` as \`1.bmp\`" "folder|folder named \`1.bmp\`" \
    "claim|1 KB RLE8 file claiming 5790x5790" "rle8_truncated|truncated RLE8" \
    "rle4_truncated|truncated RLE4" "rle8_delta|RLE8 delta outside the picture" \
    "rle8_only_end|RLE8 with only end-of-bitmap (16x16)" \
    "header_max|header claiming 2147483647x2147483647" \
    "big4096|4096x4096 picture (48 MB file) in a cell"; do
    layout "${c%%|*}.Q8K" "$WORK/pics/${c%%|*}/1.bmp"
    row "${c#*|}" "${c%%|*}.Q8K"
done
claims=(); for k in $(seq 0 11); do claims+=("$WORK/pics/claims/$k.bmp"); done
layout claims.Q8K "${claims[@]}"
row "twelve 5790x5790 RLE8 claims in one layout" claims.Q8K
row "10 MB address line" long.Q8K
layout latin1.Q8K "$(printf '%s/pics/cora\xe7\xe3o/1.bmp' "$WORK")"
row "Latin-1 bytes in a folder name (\`cora\\xe7\\xe3o/1.bmp\`)" latin1.Q8K
layout nul.Q8K "$WORK/pics/claims/1.bmp\\0.bmp"
row "NUL byte in an address line (a real file before the NUL)" nul.Q8K
layout cr.Q8K "$WORK/pics/x\\r/1.bmp"
row "CR in an address line" cr.Q8K

# Metafiles that make the converting libraries run away in time, memory or stack when nothing
# stops them (tests/support/runawaymetafiles.h).
WRITE_RUNAWAY="$BUILD/tests/support/write_runaway_metafiles"
if [ -x "$WRITE_RUNAWAY" ]; then
    mkdir -p "$WORK/pics/metafiles" && "$WRITE_RUNAWAY" "$WORK/pics/metafiles"
    for f in "$WORK"/pics/metafiles/*; do
        layout metafile.Q8K "$f"
        row "metafile \`$(basename "$f")\`" metafile.Q8K
    done
fi

# Tile set folders whose name holds a line end: q8k new refuses them as the editor's Carregar does.
for name in $'linha\nquebrada' $'fim\r\n'; do
    mkdir -p "$WORK/$name"; touch "$WORK/$name/0.bmp" "$WORK/$name/Set.Q8S"
    rm -f "$WORK/new.Q8K"
    measure "$Q8K" new "$WORK/$name" -o "$WORK/new.Q8K"
    [ -e "$WORK/new.Q8K" ] && left="a layout was written" || left="no layout written"
    printf '| tile set folder %s, `q8k new` | %s (%s) | %s s, %s MB | | %s |\n' \
        "$(printf '%q' "$name")" "$(short "$SAID")" "$STATUS" "$SECS" "$PEAK_MB" "$left"
done

# A full disk: a file size limit below what is written. The export writes 590 KB, the save of
# a layout with a 1.7 KB folder name in each of its twelve lines about 20 KB.
measure prlimit --fsize=102400 "$Q8K" export "$WORK/good.Q8K" -o "$WORK/out/old.bmp"
printf '| full disk during export (RLIMIT_FSIZE 100 KB) | %s (%s) | %s s, %s MB | | %s |\n' \
    "$(short "$SAID")" "$STATUS" "$SECS" "$PEAK_MB" "$(disk)"
deep="$WORK/save"; for i in 1 2 3 4 5 6 7; do deep="$deep/$(head -c 240 /dev/zero | tr '\0' d)"; done
mkdir -p "$deep" "$WORK/saved" && touch "$deep/0.bmp"
"$Q8K" new "$deep" -o "$WORK/saved/old.Q8K" >/dev/null
cp "$WORK/saved/old.Q8K" "$WORK/saved.copy"
printf 'x' >"$deep/../0.bmp"
measure prlimit --fsize=1024 "$Q8K" new "$deep/.." -o "$WORK/saved/old.Q8K"
cmp -s "$WORK/saved/old.Q8K" "$WORK/saved.copy" && same="earlier file byte for byte" || same="earlier file CHANGED"
extra="$(listing "$WORK/saved" | grep -v '^\./old\.Q8K$' | tr '\n' ' ')"
printf '| full disk during save (RLIMIT_FSIZE 1 KB, %s byte layout) | %s (%s) | %s s, %s MB | | %s%s |\n' \
    "$(stat -c %s "$WORK/saved.copy")" "$(short "$SAID")" "$STATUS" "$SECS" "$PEAK_MB" "$same" \
    "${extra:+; left: $extra}${extra:-, nothing else in the folder}"

# An unwritable folder: as root every folder is writable, so the export runs as nobody.
if [ "$(id -u)" = 0 ]; then
    chmod 755 "$WORK/out" && chmod 644 "$WORK/out/old.bmp" "$WORK/good.Q8K"
    chmod -R a+rX "$WORK/tiles"
    measure runuser -u nobody -- "$Q8K" export "$WORK/good.Q8K" -o "$WORK/out/old.bmp"
    printf '| unwritable folder (export as another user) | %s (%s) | %s s, %s MB | | %s |\n' \
        "$(short "$SAID")" "$STATUS" "$SECS" "$PEAK_MB" "$(disk)"
fi

# The largest layout there may be: 24 sound lines, then line ends up to 64 MiB.
python3 - "$WORK/good.Q8K" "$WORK/lineends.Q8K" <<'PY'
import sys
head = open(sys.argv[1], "rb").read()
with open(sys.argv[2], "wb") as f:
    f.write(head + b"\n" * (64 * 1024 * 1024 - len(head)))
PY
row "64 MiB layout: 24 sound lines, then line ends" lineends.Q8K
measure "$Q8K" thumbnail "$WORK/lineends.Q8K" "$WORK/thumb.png"
printf '| the same, `q8k thumbnail` | %s (%s) | %s s, %s MB | | |\n' "$(short "$SAID")" "$STATUS" "$SECS" "$PEAK_MB"

# Outputs that are not regular files: refused, the node left as it is.
mkdir -p "$WORK/nodes"
mkfifo "$WORK/nodes/pipe.bmp"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$WORK/nodes/socket.bmp"
mknod "$WORK/nodes/device.bmp" c 1 3 2>/dev/null
for node in pipe socket device; do
    target="$WORK/nodes/$node.bmp"
    [ -e "$target" ] || continue
    before="$(stat -c '%F %i' "$target")"
    measure "$Q8K" export "$WORK/good.Q8K" -o "$target"
    [ "$(stat -c '%F %i' "$target")" = "$before" ] && left="the node untouched ($before)" || left="the node REPLACED"
    printf '| export onto a %s | %s (%s) | %s s, %s MB | | %s |\n' "$node" "$(short "$SAID")" "$STATUS" "$SECS" "$PEAK_MB" "$left"
done

# The longest file name (255 bytes): the hidden temporary name is shortened to fit.
long="$WORK/out/$(head -c 251 /dev/zero | tr '\0' n).bmp"
measure "$Q8K" export "$WORK/good.Q8K" -o "$long"
[ -s "$long" ] && left="written" || left="NOT written"
rm -f "$long"
printf '| output name of 255 bytes | %s (%s) | %s s, %s MB | | %s%s |\n' "$(short "${SAID//$long/…}")" "$STATUS" "$SECS" "$PEAK_MB" "$left" \
    "$(listing "$WORK/out" | grep -qv '^\./old\.bmp$' && echo '; other files left' || echo ', nothing else in the folder')"

# A file with two hard links: written in place, both names see the new file.
ln "$WORK/out/old.bmp" "$WORK/linked.bmp"
printf 'old' >"$WORK/out/old.bmp"
inode="$(stat -c %i "$WORK/out/old.bmp")"
measure "$Q8K" export "$WORK/good.Q8K" -o "$WORK/out/old.bmp"
cmp -s "$WORK/linked.bmp" "$WORK/old.copy" && [ "$(stat -c %i "$WORK/out/old.bmp")" = "$inode" ] &&
    left="same inode, both names hold the new export" || left="the link was BROKEN"
rm -f "$WORK/linked.bmp"
printf '| export over a file with two hard links | %s (%s) | %s s, %s MB | | %s |\n' "$(short "$SAID")" "$STATUS" "$SECS" "$PEAK_MB" "$left"
cp "$WORK/old.copy" "$WORK/out/old.bmp"

# kill -9 at a random moment of 100 exports: the temporary files left, and what the next one does.
killed=0
for i in $(seq 1 100); do
    "$Q8K" export "$WORK/good.Q8K" -o "$WORK/out/old.bmp" >/dev/null 2>&1 &
    pid=$!
    sleep "0.00$((RANDOM % 10))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if listing "$WORK/out" | grep -q '^\./\.old\.bmp\.~'; then
        killed=$((killed + 1))
        "$Q8K" export "$WORK/good.Q8K" -o "$WORK/out/old.bmp" >/dev/null 2>&1
        listing "$WORK/out" | grep -q '^\./\.old\.bmp\.~' && { killed="$killed, NOT removed"; break; }
    fi
done
printf '| kill -9 at a random moment of 100 exports | | | | %s left a temporary file; the next export removed it each time |\n' "$killed"

# As another user: an unwritable folder with a file that user may write (written in place), then
# the same under a file size limit (the in-place write fails half-way).
if [ "$(id -u)" = 0 ]; then
    chmod 666 "$WORK/out/old.bmp" && chown nobody "$WORK/out/old.bmp"
    inode="$(stat -c %i "$WORK/out/old.bmp")"
    printf 'old' >"$WORK/out/old.bmp"
    measure runuser -u nobody -- "$Q8K" export "$WORK/good.Q8K" -o "$WORK/out/old.bmp"
    cmp -s "$WORK/out/old.bmp" "$WORK/old.copy" && [ "$(stat -c %i "$WORK/out/old.bmp")" = "$inode" ] &&
        left="written in place (same inode)" || left="NOT written in place"
    printf '| unwritable folder, file the user may write (export as another user) | %s (%s) | %s s, %s MB | | %s |\n' \
        "$(short "$SAID")" "$STATUS" "$SECS" "$PEAK_MB" "$left"
    measure runuser -u nobody -- prlimit --fsize=102400 "$Q8K" export "$WORK/good.Q8K" -o "$WORK/out/old.bmp"
    printf '| the same with RLIMIT_FSIZE 100 KB | %s (%s) | %s s, %s MB | | %s bytes left in the file%s |\n' \
        "$(short "$SAID")" "$STATUS" "$SECS" "$PEAK_MB" "$(stat -c %s "$WORK/out/old.bmp")" \
        "$(listing "$WORK/out" | grep -qv '^\./old\.bmp$' && echo '; other files left' || echo ', nothing else in the folder')"
fi
