# Cells that name metafiles: the program draws them through its metafile module, which it loads
# only then. A layout naming an EMF and a WMF is opened and exported, and both cells show the
# drawing.
# Usage (under an X server): bash metafile_cells.sh <built app folder> <write_metafiles program>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WRITE_METAFILES="$2"
e2e_init "$1"

install_parts System/0.bmp System/ABOUTFRM.BMP libquadrivo-metafile.so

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

step "Arquivo > Sair"
menu a r
wait_exit 5
echo "PASS"
