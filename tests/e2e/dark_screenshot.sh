# Takes a picture of the real program under a dark palette with the Fusion style, on a private X
# server: the frame with the demo set and the status bar's hint of a highlighted Novo (only the
# frame's own menu has hints), the frame with a layout window, and the about box, side by side. Qt's own KDE theme reads the palette from the kdeglobals file written into the
# private configuration folder; nothing in the program is set for it.
# Usage: bash tests/e2e/dark_screenshot.sh <built app folder> <picture.png>
# Needs ImageMagick (import, convert) besides the on-screen test tools; not run as a test.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
command -v import >/dev/null && command -v convert >/dev/null ||
    fail "ImageMagick's import and convert are needed for the picture"
OUT="${2:-}"
[ -n "$OUT" ] || fail "usage: $0 <built app folder> <picture.png>"
case "$OUT" in /*) ;; *) OUT="$PWD/$OUT" ;; esac
e2e_init "$1"
install_parts System Tiles/Demo Collide/Demo
readonly ABOUT_TITLE='Sobre o Quadrivo v. 1.1 KT'

# Light text on dark grey windows, buttons and views, as dark desktop themes give.
cat >"$XDG_CONFIG_HOME/kdeglobals" <<'COLOURS'
[Colors:Window]
BackgroundNormal=53,53,53
ForegroundNormal=230,230,230

[Colors:View]
BackgroundNormal=35,35,35
ForegroundNormal=230,230,230
BackgroundAlternate=53,53,53

[Colors:Button]
BackgroundNormal=53,53,53
ForegroundNormal=230,230,230

[Colors:Selection]
BackgroundNormal=42,130,218
ForegroundNormal=255,255,255

[Colors:Tooltip]
BackgroundNormal=35,35,35
ForegroundNormal=230,230,230
COLOURS
export QT_QPA_PLATFORMTHEME=kde KDE_SESSION_VERSION=5 QT_STYLE_OVERRIDE=fusion

start_program
wait_main_window
xdotool windowsize "$MAIN" 720 740
xdotool windowmove "$MAIN" 0 0
sleep 0.3
menu t c
choose_file Abrir "$APP/Tiles/Demo/Demo.Q8S"

step "Novo highlighted in the frame's menu"
focus "$MAIN"
xdotool key alt+a
wait_until 3 "the Arquivo menu" menu_open
sleep 0.3
import -window root -crop 720x740+0+0 "$WORK/hint.png" || fail "cannot take the frame"
xdotool key Escape
wait_until 3 "the Arquivo menu to close" menu_closed

step "the about box"
menu u s
about=""
wait_until 5 "the about box" found_window about "$TYPE_DIALOG" "$ABOUT_TITLE"
sleep 0.3
import -window "$about" "$WORK/about.png" || fail "cannot take the about box"
focus "$about"
xdotool key Return
wait_until 5 "the about box to close" no_window "$TYPE_DIALOG" "$ABOUT_TITLE"

step "a layout window"
focus "$MAIN"
xdotool key ctrl+n
let_first_tick_pass
sleep 0.3
import -window "$MAIN" "$WORK/layout.png" || fail "cannot take the layout window"

convert "$WORK/hint.png" "$WORK/layout.png" \( "$WORK/about.png" -background black -gravity north -extent x740 \) \
    -background black -gravity north +append "$OUT" || fail "cannot write $OUT"
echo "$OUT"
menu a r
wait_exit 5
