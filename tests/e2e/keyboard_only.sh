# The program by keyboard alone, on a desktop with a window manager: load the demo set through
# its dialog, select a tile in the palette, open a layout window, place the tile in three cells
# and save the layout. Only keys reach the program; the window manager hands the focus back
# after each dialog.
# Usage (under an X server): bash keyboard_only.sh <built app folder>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

install_parts System/0.bmp System/ABOUTFRM.BMP Tiles/Demo
TILES="$APP/Tiles/Demo/"

keys() { xdotool key --delay 150 "$@"; }

# menu_keys <top access key> <entry access key>: a menu entry by its keys, on the focused window.
menu_keys() {
    keys "alt+$1"
    wait_until 3 "menu alt+$1 to open" menu_open
    keys "$2"
    wait_until 3 "menu alt+$1 to close" menu_closed
}

# dialog_keys <dialog title> <path>: types a full path into the file dialog that has the focus.
dialog_keys() {
    local dialog=""
    wait_until 5 "the file dialog \"$1\"" found_window dialog "$TYPE_DIALOG" "$1"
    wait_until 5 "the focus on the file dialog" has_focus "$dialog"
    type_text "$2"
    keys Return
    wait_until 5 "the file dialog \"$1\" to close" no_window "$TYPE_DIALOG" "$1"
    wait_until 5 "the focus back on the frame" has_focus "$MAIN"
}

start_wm
step "start"
start_program
wait_main_window
wait_until 5 "the focus on the frame" has_focus "$MAIN"

step "Tiles > Carregar de: the demo set"
menu_keys t c
dialog_keys Abrir "${TILES}Demo.Q8S"
sleep "$(awk -v s="${E2E_TIME_SCALE:-3}" 'BEGIN { print 0.3 * s }')"

step "the scroll bar to page 3, Tab to the slots, slot 4 (tile 34), Space"
# The scroll bar has the focus the frame gave at start and got back from the dialog.
keys Right Right Right Tab Right Right Right Right space

step "Arquivo opened and left, then Novo by its key from the menu bar"
# Escape closes the menu and leaves the bar focused: Ctrl+N must still have one binding there.
keys alt+a
wait_until 3 "the Arquivo menu to open" menu_open
keys Escape
wait_until 3 "the Arquivo menu to close" menu_closed
keys ctrl+n

step "Tab to cell 1 and place the tile there, in cell 3 and in cell 12"
let_first_tick_pass
keys Tab space Right Right Return Down Down Right KP_Enter

step "Arquivo > Salvar Como"
menu_keys a c
dialog_keys "Salvar como" "$APP/Docs/teclado.Q8K"
wait_until 5 "Docs/teclado.Q8K" exists_file "$APP/Docs/teclado.Q8K"
expect_layout_file "$APP/Docs/teclado.Q8K" "$TILES" 34 0 34 0 0 0 0 0 0 0 0 34

step "Arquivo > Sair"
menu_keys a r
wait_exit 5
stop_wm
echo "PASS"
