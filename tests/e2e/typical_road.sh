# The typical road through the program: start, load the demo tile set, pick tiles on another
# page, place them, save, export, reopen, export again and quit.
# Usage (under an X server): bash typical_road.sh <built app folder>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# Only the executable and its System pictures: every work folder must come from the program.
install_parts System/0.bmp System/ABOUTFRM.BMP

step "start"
start_program
wait_main_window
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
[ "$WIDTH" = 720 ] && [ "$HEIGHT" = 520 ] || fail "the frame is ${WIDTH}x${HEIGHT}, not 720x520"
[ "$X" = $(((screen_w - 720) / 2)) ] && [ "$Y" = $(((screen_h - 520) / 2)) ] ||
    fail "the frame at ${X},${Y} is not centred on the ${screen_w}x${screen_h} screen"
for folder in Export Docs Temp Tiles Collide; do
    [ -d "$APP/$folder" ] || fail "the program did not create $folder beside itself"
done
install_parts Tiles/Demo Collide/Demo
TILES="$APP/Tiles/Demo/"

# Before a set is loaded Ctrl+N must do nothing: a window made now would turn the later
# NONAME1 into NONAME2 and move it away from the client area's corner.
focus "$MAIN"
xdotool key ctrl+n

step "Tiles > Carregar de: the demo set"
menu t c
choose_file Abrir "${TILES}Demo.Q8S"

step "page 3: slot 4 is tile 34, slot 7 is tile 37"
# The set is loaded after its dialog has gone; a click that reaches the frame before the load
# has ended can miss the bar (a loaded machine, a sanitizer build).
sleep "$(awk -v s="${E2E_TIME_SCALE:-3}" 'BEGIN { print 0.3 * s }')"
# One click on the right arrow (which also gives the bar the focus), then the Right key twice:
# clicks in quick succession on one spot would depend on the double-click interval.
click_page_right
focus "$MAIN"
xdotool key --delay 150 Right Right
# The page must have changed before the slot is clicked; a loaded machine or a sanitizer build
# takes longer to get there.
sleep "$(awk -v s="${E2E_TIME_SCALE:-3}" 'BEGIN { print 0.2 * s }')"
click_slot 7
focus "$MAIN"
xdotool key ctrl+n
let_first_tick_pass
click_cell 3
click_slot 4
click_cell 6

step "Arquivo > Salvar Como"
menu a c
choose_file "Salvar como" "$APP/Docs/castelo.Q8K"
wait_until 5 "Docs/castelo.Q8K" exists_file "$APP/Docs/castelo.Q8K"
expect_layout_file "$APP/Docs/castelo.Q8K" "$TILES" 0 0 37 0 0 34 0 0 0 0 0 0

step "Imagem > Exportar Bitmap from NONAME1"
# Saving leaves the caption "NONAME1" and makes Docs the current folder.
menu i e
wait_box
expect_box_centred
wait_until 5 "Docs/NONAME11.bmp" exists_file "$APP/Docs/NONAME11.bmp"
expect_bmp "$APP/Docs/NONAME11.bmp" 512 384
expect_cell "$APP/Docs/NONAME11.bmp" 1 "${TILES}0.bmp"
expect_cell "$APP/Docs/NONAME11.bmp" 3 "${TILES}37.bmp"
expect_cell "$APP/Docs/NONAME11.bmp" 6 "${TILES}34.bmp"
expect_cell "$APP/Docs/NONAME11.bmp" 12 "${TILES}0.bmp"
close_box

step "Arquivo > Abrir the saved layout and export it"
focus "$MAIN"
xdotool key ctrl+o
choose_file Abrir "$APP/Docs/castelo.Q8K"
let_first_tick_pass
menu i e
wait_box
# The folder's own "." must not cut the name: the bitmap goes beside the layout.
wait_until 5 "Docs/castelo2.bmp" exists_file "$APP/Docs/castelo2.bmp"
expect_bmp "$APP/Docs/castelo2.bmp" 512 384
cmp -s <(tail -c +55 "$APP/Docs/NONAME11.bmp") <(tail -c +55 "$APP/Docs/castelo2.bmp") ||
    fail "the reopened layout exports other pixels than the one it was saved from"
close_box
expect_layout_file "$APP/Docs/castelo.Q8K" "$TILES" 0 0 37 0 0 34 0 0 0 0 0 0
stray="$(find "$WORK" -name '*.bmp' -newer "$APP/Docs/castelo.Q8K" ! -path "$APP/Docs/*")"
[ -z "$stray" ] || fail "exports landed outside Docs: $stray"

step "Arquivo > Sair"
menu a r
wait_exit 5
echo "PASS"
