# Qt's own options reach Qt: with DISPLAY unset, "-display" names the X server to open the frame
# on, "-geometry" places it and "-qwindowtitle" names it, beside "-style fusion" in both spellings.
# Usage (under an X server): bash qt_options.sh <built app folder>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
install_parts System

readonly OTHER_TITLE='Quadrivo on its display'
step "start with Qt's options and no DISPLAY"
cd "$WORK" || fail "cannot enter $WORK"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$APP/quadrivo" -display "$DISPLAY" -style fusion \
    --geometry +30+40 -qwindowtitle "$OTHER_TITLE" >"$WORK/program.log" 2>&1 &
PID=$!
wait_until 10 "the main window \"$OTHER_TITLE\"" found_window MAIN "$TYPE_NORMAL" "$OTHER_TITLE"
position="$(xdotool getwindowgeometry "$MAIN" | sed -n 's/^ *Position: \([0-9]*,[0-9]*\).*/\1/p')"
[ "$position" = "30,40" ] || fail "the main window is at '$position', not at 30,40 as -geometry said"

step "Arquivo > Sair"
menu a r
wait_exit 5
echo "PASS"
