# What a screen reader sees: the program on a session bus of its own with the accessibility bus
# on, read by a script through the real bus (at-spi2-core, pyatspi): the names of the tool bars,
# labels, menu entries, slots and cells, and the press actions of a slot and a cell.
# Usage (under an X server): bash accessibility.sh <built app folder> <python3> <accessible_tree.py>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$1"
PYTHON="${2:?python3 with pyatspi}" TREE="${3:?accessible_tree.py}"

install_parts System/0.bmp System/ABOUTFRM.BMP Tiles/Demo
TILES="$APP/Tiles/Demo/"

start_session_bus
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

step "start, load the demo set"
start_program
wait_main_window
menu t c
choose_file Abrir "${TILES}Demo.Q8S"
sleep "$(awk -v s="${E2E_TIME_SCALE:-3}" 'BEGIN { print 0.3 * s }')"

step "the frame's accessible tree"
"$PYTHON" "$TREE" frame "$TILES" || fail "the frame's accessible tree is not as expected"

step "the keys of the open Arquivo menu"
focus "$MAIN"
xdotool key alt+a
wait_until 3 "the Arquivo menu" menu_open
"$PYTHON" "$TREE" menu "$TILES" || fail "the open menu's accessible tree is not as expected"
xdotool key Escape Escape
wait_until 3 "the Arquivo menu to close" menu_closed

step "Novo, then the layout window's accessible tree"
focus "$MAIN"
xdotool key ctrl+n
let_first_tick_pass
"$PYTHON" "$TREE" layout "$TILES" || fail "the layout window's accessible tree is not as expected"

step "Arquivo > Sair"
menu a r
wait_exit 5
echo "PASS"
