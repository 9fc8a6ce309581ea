# Files dropped on the frame from another program, over XDND under a window manager: layouts and
# set markers are taken anywhere on the frame (the palette, the client area, a layout window's
# cells and code view) and open or load as from the menus; a drag holding anything else is not
# accepted, so it is refused by the pointer and brings up no box.
# Usage (under an X server): bash drop_files.sh <built app folder> <drag_files helper>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
DRAG_FILES="${2:?usage: $0 <built app folder> <drag_files helper>}"
trap 'status=$?; stop_wm; (exit "$status"); cleanup' EXIT
install_parts System/0.bmp System/ABOUTFRM.BMP Tiles/Demo
TILES="$APP/Tiles/Demo/"
MAPS="$WORK/mapas ção"
write_layout "$MAPS/a.Q8K" "$TILES" 1 2 3 4 5 6 7 8 9 10 11 12
write_layout "$MAPS/b.Q8K" "$TILES" 21 22 23 24 25 26 27 28 29 30 31 32
echo "notas" >"$MAPS/notas.txt"

start_wm

# Under openbox a menu's popup is sometimes typed a normal window; it is the one window named
# after the program itself.
menu_open() { [ -n "$(windows_of "$TYPE_MENU")" ] || [ -n "$(windows_of "$TYPE_NORMAL" quadrivo)" ]; }

# drag <x> <y> <file>...: drags the files from the helper's window and drops them at x, y of
# the screen; DROPPED is what the helper says the target did.
DROPPED=""
drag() {
    local x="$1" y="$2" source="" helper X Y WIDTH HEIGHT SCREEN WINDOW i
    shift 2
    "$DRAG_FILES" "$@" >"$WORK/drag.out" 2>"$WORK/drag.err" &
    helper=$!
    source_shown() { source="$(xdotool search --onlyvisible --pid "$helper" --name '^drag source$' 2>/dev/null | head -1)"; [ -n "$source" ]; }
    wait_until 10 "the drag helper's window" source_shown
    eval "$(xdotool getwindowgeometry --shell "$source")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    sleep 0.2
    xdotool mousedown 1
    sleep 0.3
    # In steps, as a hand moves: the drag follows the pointer's motion.
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((X + WIDTH / 2 + (x - X - WIDTH / 2) * i / 8)) $((Y + HEIGHT / 2 + (y - Y - HEIGHT / 2) * i / 8))
        sleep 0.1
    done
    xdotool mousemove "$x" "$y"
    sleep 0.3
    xdotool mouseup 1
    helper_done() { ! kill -0 "$helper" 2>/dev/null; }
    wait_until 10 "the drag to end" helper_done
    wait "$helper"
    DROPPED="$(cat "$WORK/drag.out")"
}

step "start under openbox, the frame made large enough to show a layout window's code view"
start_program
wait_main_window
# The frame takes its starting size once the window manager's frame is known: resized after that.
resized() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    xdotool windowsize "$MAIN" 1000 900
    sleep 0.3
    eval "$(xdotool getwindowgeometry --shell "$MAIN")"
    [ "$WIDTH" = 1000 ] && [ "$HEIGHT" = 900 ]
}
wait_until 5 "the frame to be 1000 by 900" resized
read -r MX MY < <(main_origin)
PALETTE_X=$((MX + PANEL_X + 65 * 3 + 32)) PALETTE_Y=$((MY + PANEL_Y + 33))

step "refused: a text file, and a layout with a text file"
drag "$PALETTE_X" "$PALETTE_Y" "$MAPS/notas.txt"
[ "$DROPPED" = ignore ] || fail "a text file dropped on the palette was taken: $DROPPED"
drag "$((MX + 800))" "$((MY + AREA_Y + 100))" "$MAPS/a.Q8K" "$MAPS/notas.txt"
[ "$DROPPED" = ignore ] || fail "a layout with a text file dropped on the client area was taken: $DROPPED"
no_window "$TYPE_DIALOG" "$TITLE" || fail "a refused drop brought up a box"

step "the demo set's marker on the palette"
drag "$PALETTE_X" "$PALETTE_Y" "${TILES}Demo.Q8S"
[ "$DROPPED" = copy ] || fail "the marker dropped on the palette was not taken: $DROPPED"

step "a layout on the empty client area"
drag "$((MX + 800))" "$((MY + AREA_Y + 100))" "$MAPS/a.Q8K"
[ "$DROPPED" = copy ] || fail "a layout dropped on the client area was not taken: $DROPPED"
let_first_tick_pass

step "a layout on the first layout window's code view"
drag "$((MX + CELLS_X + 200))" "$((MY + AREA_Y + CELLS_DY + 386 + 60))" "$MAPS/b.Q8K"
[ "$DROPPED" = copy ] || fail "a layout dropped on a code view was not taken: $DROPPED"
let_first_tick_pass
no_window "$TYPE_DIALOG" "$TITLE" || fail "a box came up after the drops"
menu i e
wait_box
wait_until 5 "the export b1.bmp" exists_file "$MAPS/b1.bmp"
expect_cell "$MAPS/b1.bmp" 1 "${TILES}21.bmp"
expect_cell "$MAPS/b1.bmp" 12 "${TILES}32.bmp"
close_box
focus "$MAIN"
xdotool key ctrl+F4
sleep 0.3

step "the set dropped before is loaded: a click on a cell of a.Q8K places tile 0"
click_cell 2
menu i e
wait_box
wait_until 5 "the export a2.bmp" exists_file "$MAPS/a2.bmp"
expect_cell "$MAPS/a2.bmp" 1 "${TILES}1.bmp"
expect_cell "$MAPS/a2.bmp" 2 "${TILES}0.bmp"
close_box

step "a layout on a cell"
drag "$((MX + CELLS_X + 64))" "$((MY + AREA_Y + CELLS_DY + 64))" "$MAPS/b.Q8K"
[ "$DROPPED" = copy ] || fail "a layout dropped on a cell was not taken: $DROPPED"
let_first_tick_pass
menu i e
wait_box
wait_until 5 "the export b3.bmp" exists_file "$MAPS/b3.bmp"
close_box
menu a r
wait_exit 5
echo "PASS"
