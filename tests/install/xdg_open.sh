# The desktop's own way to open a layout, through the installed prefix: with the prefix's share
# folder in XDG_DATA_DIRS and its MIME and desktop databases updated, xdg-open (xdg-utils, on a
# desktop it does not know, so through xdg-mime and the desktop entry's Exec line) starts the
# installed editor with the layout, and a second xdg-open adds a window to that same editor.
# HOME and every XDG folder are the test's own, so a running editor of the user is never reached.
# Usage (under an X server): bash xdg_open.sh <build folder>
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

BUILD="${1:-}"
[ -d "$BUILD" ] || fail "usage: $0 <build folder>"
[ -n "${DISPLAY:-}" ] || fail "no X display: run under xvfb-run"
for tool in xdg-open xdg-mime update-mime-database update-desktop-database; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (xdg-utils, shared-mime-info, desktop-file-utils)"
done
export LC_ALL=C.UTF-8
# No space in the prefix's path: xdg-mime splits its list of data folders at spaces too.
WORK="$(mktemp -d "${TMPDIR:-/tmp}/quadrivo-xdg-open.XXXXXX")" || fail "mktemp failed"
FIRST_OPEN=""
trap 'status=$?; [ -z "$FIRST_OPEN" ] || kill "$FIRST_OPEN" 2>/dev/null; (exit "$status"); cleanup' EXIT

step "cmake --install into a fresh prefix, its databases updated"
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
update-mime-database "$PREFIX/share/mime" || fail "update-mime-database failed"
update-desktop-database "$PREFIX/share/applications" || fail "update-desktop-database failed"
grep -q '^application/x-quadrivo-layout=.*org.quadrivo.Quadrivo.desktop' "$PREFIX/share/applications/mimeinfo.cache" ||
    fail "the desktop database does not name the entry for layouts"

private_home "$WORK/home"
export XDG_DATA_DIRS="$PREFIX/share:/usr/share"
export PATH="$PREFIX/bin:$PATH"
# No known desktop: xdg-open takes its generic way, xdg-mime and the desktop entries.
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION \
      GNOME_DESKTOP_SESSION_ID MATE_DESKTOP_SESSION_ID BROWSER

TILES="$PREFIX/share/quadrivo/Tiles/Demo/"
MAPS="$WORK/mapas"
write_layout "$MAPS/a.Q8K" "$TILES" 1 2 3 4 5 6 7 8 9 10 11 12
write_layout "$MAPS/b.Q8K" "$TILES" 21 22 23 24 25 26 27 28 29 30 31 32

[ "$(xdg-mime query filetype "$MAPS/a.Q8K")" = application/x-quadrivo-layout ] ||
    fail "xdg-mime gives the layout the type '$(xdg-mime query filetype "$MAPS/a.Q8K")'"
[ "$(xdg-mime query default application/x-quadrivo-layout)" = org.quadrivo.Quadrivo.desktop ] ||
    fail "xdg-mime gives layouts the handler '$(xdg-mime query default application/x-quadrivo-layout)'"

step "xdg-open a.Q8K starts the installed editor with the layout"
cd "$WORK" || fail "cannot enter $WORK"
xdg-open "$MAPS/a.Q8K" >"$WORK/program.log" 2>&1 &
FIRST_OPEN=$!
frame_shown() {
    MAIN="$(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null | head -1)"
    [ -n "$MAIN" ]
}
wait_until 10 "the editor's frame" frame_shown
PID="$(xdotool getwindowpid "$MAIN")"
[ "$(readlink -f "/proc/$PID/exe")" = "$(readlink -f "$PREFIX/bin/quadrivo")" ] ||
    fail "the frame is not the installed editor's: $(readlink -f "/proc/$PID/exe")"
let_first_tick_pass

step "xdg-open b.Q8K adds a window to that editor"
timeout $((5 * ${E2E_TIME_SCALE:-3})) xdg-open "$MAPS/b.Q8K" >"$WORK/second.log" 2>&1 ||
    fail "the second xdg-open did not end with status 0: $(cat "$WORK/second.log")"
let_first_tick_pass
[ "$(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null | wc -l)" -eq 1 ] ||
    fail "more than one frame is on the screen"
kill -0 "$PID" 2>/dev/null || fail "the first editor ended"
menu i e
wait_box
close_box
wait_until 5 "the export b1.bmp" exists_file "$MAPS/b1.bmp"
expect_cell "$MAPS/b1.bmp" 1 "${TILES}21.bmp"
focus "$MAIN"
xdotool key ctrl+F4
sleep 0.3
menu i e
wait_box
close_box
wait_until 5 "the export a2.bmp" exists_file "$MAPS/a2.bmp"
expect_cell "$MAPS/a2.bmp" 1 "${TILES}1.bmp"

step "Arquivo > Sair"
menu a r
PID="$FIRST_OPEN"
wait_exit 5
FIRST_OPEN=""
echo "PASS"
