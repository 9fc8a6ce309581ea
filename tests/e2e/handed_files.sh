# Files named on the command line: a layout before any tile set is shown and takes no click;
# markers load first as Carregar de loads them, then each layout opens as Abrir opens it, and one
# that cannot be read gives Abrir's boxes while the others still open.
# Usage (under an X server): bash handed_files.sh <built app folder>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
install_parts System/0.bmp System/ABOUTFRM.BMP Tiles/Demo
TILES="$APP/Tiles/Demo/"
MAPS="$WORK/mapas ção"
write_layout "$MAPS/a.Q8K" "$TILES" 1 2 3 4 5 6 7 8 9 10 11 12
write_layout "$MAPS/b.Q8K" "$TILES" 21 22 23 24 25 26 27 28 29 30 31 32
cp "$MAPS/a.Q8K" "$WORK/a.before"

# expect_no_box <seconds>: no box comes up in that time.
expect_no_box() {
    sleep "$(awk -v s="${E2E_TIME_SCALE:-3}" -v t="$1" 'BEGIN { print t * s }')"
    no_window "$TYPE_DIALOG" "$TITLE" || fail "a box came up: $2"
}

step "a layout named relative to the current folder, before any tile set"
start_program "mapas ção/a.Q8K"
wait_main_window
let_first_tick_pass
expect_no_box 0.3 "opening a readable layout"
# No tile set: the click builds no picture path (it would name "<Não-Carregado>0.bmp") and the
# layout keeps its tile.
click_cell 3
expect_no_box 0.3 "a click on a cell before any tile set"
# Novo waits for a tile set, in the layout window's menu as in the frame's.
focus "$MAIN"
xdotool key ctrl+n
menu i e
wait_box
wait_until 5 "the export a1.bmp" exists_file "$MAPS/a1.bmp"
for k in 1 3 12; do expect_cell "$MAPS/a1.bmp" "$k" "${TILES}${k}.bmp"; done
close_box
cmp -s "$MAPS/a.Q8K" "$WORK/a.before" || fail "a.Q8K changed"
[ -z "$(find "$WORK" -name 'NONAME*')" ] || fail "Novo made a window before any tile set"
menu a r
wait_exit 5

step "markers first, then the layouts in their order; one that cannot be read"
start_program "$MAPS/b.Q8K" "$MAPS/nada.Q8K" "${TILES}Demo.Q8S"
wait_main_window
# Abrir's box for the file (its window is still made, with the placeholder text).
wait_box
close_box
expect_no_box 0.3 "after the boxes of the unreadable file"
# nada.Q8K's window is the active one; closing it leaves b.Q8K's.
focus "$MAIN"
xdotool key ctrl+F4
sleep 0.3
# The set was loaded before: the click places the selected tile, 0.
click_cell 2
menu i e
wait_box
wait_until 5 "the export b1.bmp" exists_file "$MAPS/b1.bmp"
expect_cell "$MAPS/b1.bmp" 1 "${TILES}21.bmp"
expect_cell "$MAPS/b1.bmp" 2 "${TILES}0.bmp"
expect_cell "$MAPS/b1.bmp" 12 "${TILES}32.bmp"
close_box
# The layout came after the marker, so its folder is the current one, as after Abrir: the
# export of a window without a file lands there.
focus "$MAIN"
xdotool key ctrl+n
let_first_tick_pass
menu i e
wait_box
wait_until 5 "NONAME's export beside the layouts" exists_file "$MAPS/NONAME22.bmp"
close_box
menu a r
wait_exit 5
echo "PASS"
