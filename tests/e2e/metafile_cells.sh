# Cells that name metafiles: the program draws them through its metafile renderer, a program
# beside it. A layout naming an EMF and a WMF is opened and exported, and both cells show the
# drawing; a WMF that crashes the renderer is a refused picture, and the program goes on.
# Usage (under an X server): bash metafile_cells.sh <built app folder> <write_metafiles program>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WRITE_METAFILES="$2"
e2e_init "$1"

install_parts System/0.bmp System/ABOUTFRM.BMP quadrivo-metafile

step "start"
start_program
wait_main_window
install_parts Tiles/Demo
TILES="$APP/Tiles/Demo/"
LAYOUT="$APP/Docs/desenhos.Q8K"
write_metafile_layout "$WRITE_METAFILES" "$LAYOUT" "$TILES"

step "Tiles > Carregar de: the demo set"
menu t c
choose_file Abrir "${TILES}Demo.Q8S"

step "Arquivo > Abrir the layout and export it"
focus "$MAIN"
xdotool key ctrl+o
choose_file Abrir "$LAYOUT"
let_first_tick_pass
menu i e
wait_box
wait_until 5 "Docs/desenhos1.bmp" exists_file "$APP/Docs/desenhos1.bmp"
close_box
EXPORT="$APP/Docs/desenhos1.bmp"
expect_bmp "$EXPORT" 512 384
expect_metafile_cells "$EXPORT"
expect_cell "$EXPORT" 3 "${TILES}0.bmp"

step "Arquivo > Abrir a layout whose WMF overflows the renderer's stack: a box, the program alive"
MAZE="$APP/Docs/labirinto.Q8K"
{
    printf '%s\r\n' "$WORK/desenhos/labirinto.wmf"
    for _ in $(seq 11); do printf '%s0.bmp\r\n' "$TILES"; done
    for _ in $(seq 12); do printf '0\r\n'; done
} >"$MAZE"
focus "$MAIN"
xdotool key ctrl+o
choose_file Abrir "$MAZE"
wait_box
close_box
kill -0 "$PID" 2>/dev/null || fail "the program ended on the maze"

step "Arquivo > Sair"
menu a r
wait_exit 5
echo "PASS"
