# The collision layout: derive it from a layout window with the demo collision set, check the
# derived file in Temp, and check through exports that it opened in a second layout window.
# Usage (under an X server): bash collision.sh <built app folder>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
install_parts System Tiles/Demo Collide/Demo
TILES="$APP/Tiles/Demo/"
COLLIDE="$APP/Collide/Demo/"

step "start, load the demo set, Novo, place tile 7 in cell 8"
start_program
wait_main_window
menu t c
choose_file Abrir "${TILES}Demo.Q8S"
click_slot 7
focus "$MAIN"
xdotool key ctrl+n
let_first_tick_pass
click_cell 8

step "Imagem > Detectar Colisão with the demo collision set"
menu i d
choose_file Abrir "${COLLIDE}Demo.Q8C"
wait_until 5 "Temp/TMP1.Q8K" exists_file "$APP/Temp/TMP1.Q8K"
expect_layout_file "$APP/Temp/TMP1.Q8K" "$COLLIDE" 0 0 0 0 0 0 0 7 0 0 0 0
let_first_tick_pass

step "the derived window is active and shows the collision pictures"
menu i e
wait_box
# The caption is the derived file's path; the "." in the program folder does not cut it.
wait_until 5 "Temp/TMP11.bmp" exists_file "$APP/Temp/TMP11.bmp"
expect_bmp "$APP/Temp/TMP11.bmp" 512 384
expect_cell "$APP/Temp/TMP11.bmp" 1 "${COLLIDE}0.bmp"
expect_cell "$APP/Temp/TMP11.bmp" 8 "${COLLIDE}7.bmp"
expect_cell "$APP/Temp/TMP11.bmp" 12 "${COLLIDE}0.bmp"
close_box

step "two layout windows are open: Novo names the next one NONAME3"
focus "$MAIN"
xdotool key ctrl+n
let_first_tick_pass
menu i e
wait_box
# The collision dialog left the current folder at the collision set.
wait_until 5 "NONAME32.bmp in the collision set's folder" exists_file "${COLLIDE}NONAME32.bmp"
expect_bmp "${COLLIDE}NONAME32.bmp" 512 384
expect_cell "${COLLIDE}NONAME32.bmp" 8 "${TILES}0.bmp"
close_box

step "Arquivo > Sair"
menu a r
wait_exit 5
echo "PASS"
