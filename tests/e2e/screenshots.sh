# Takes the README's screenshots of the real program on a private X server.
# Usage: bash tests/e2e/screenshots.sh <built app folder> [docs folder]
# Needs ImageMagick (import) besides the on-screen test tools; not run as a test.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
command -v import >/dev/null || fail "ImageMagick's import is needed for the screenshots"

SOURCE_APP="${1:-}"
DOCS="$(cd "${2:-$(dirname "${BASH_SOURCE[0]}")/../../docs}" && pwd)" || fail "no docs folder"
[ -x "$SOURCE_APP/quadrivo" ] || fail "usage: $0 <built app folder> [docs folder]"
export LC_ALL=C.UTF-8
# A short program folder: its path shows in the tool bar and in the code view.
WORK="$(mktemp -d /tmp/Quadrivo-XXXXXX)" || fail "mktemp failed"
trap cleanup EXIT
private_home
APP="$WORK"
cp "$SOURCE_APP/quadrivo" "$APP/"
install_parts System Tiles/Demo Collide/Demo

shot() {
    sleep 0.3   # let the last repaint reach the screen
    import -window "$MAIN" "$DOCS/$1" || fail "cannot take $1"
    echo "$DOCS/$1"
}

# Pages through the scroll bar with the keyboard: Home, then Page Down p times (Qt's
# horizontal scroll bar swaps the arrow keys).
goto_page() {
    # A click on the left arrow gives the scroll bar Qt's focus and never reaches page 25, whose
    # missing pictures 256 to 259 raise an error box. The X focus comes from focus().
    local x y
    read -r x y < <(main_origin)
    click_at $((x + PANEL_X + 8)) $((y + PANEL_Y + 67 + 8))
    focus "$MAIN"
    xdotool key Home
    [ "$1" -eq 0 ] || xdotool key --delay 15 --repeat "$1" Next
    sleep 0.2
    if [ "$1" -eq 25 ]; then
        wait_box   # the set has no pictures 256 to 259
        close_box
    fi
}

select_tile() {
    goto_page $(($1 / 10))
    click_slot $(($1 % 10))
}

start_program
wait_main_window
shot screenshot-frame.png

menu t c
choose_file Abrir "$APP/Tiles/Demo/Demo.Q8S"
select_tile 208
shot screenshot-palette.png

# Tall enough for a whole layout window under the tool bars.
xdotool windowsize "$MAIN" 720 740
xdotool windowmove "$MAIN" 280 140
sleep 0.3
focus "$MAIN"
xdotool key ctrl+n
let_first_tick_pass
# A path of cobblestones through a garden: cell number, tile number. The fountain on page 25
# goes first, so the palette ends on a page whose slots all show their own tiles.
for placed in "12 255" "1 208" "2 225" "4 192" "5 14" "8 231" "9 223" "10 237" "3 243" "7 243" "11 243"; do
    read -r cell tile <<<"$placed"
    select_tile "$tile"
    click_cell "$cell"
done
shot screenshot-layout.png

# Wide enough for the derived window to open beside the first one.
xdotool windowsize "$MAIN" 1100 740
xdotool windowmove "$MAIN" 90 140
sleep 0.3
menu i d
choose_file Abrir "$APP/Collide/Demo/Demo.Q8C"
let_first_tick_pass
shot screenshot-collision.png

menu a r
wait_exit 5
