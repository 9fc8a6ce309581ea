# One editor per user and display, under a window manager: a later start hands its files to the
# running editor, which opens them and comes to the front, and ends at once with status 0; a
# socket left by a killed editor is replaced; --new-instance is an editor of its own; a socket
# place that is not the user's own, or a runtime folder open to others, is never used; hostile
# bytes on the socket change nothing. The socket lies in the private home's runtime folder.
# Usage (under an X server): bash one_editor.sh <built app folder>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
trap 'status=$?; [ -z "${OTHER:-}" ] || kill "$OTHER" 2>/dev/null; stop_wm; (exit "$status"); cleanup' EXIT
install_parts System/0.bmp System/ABOUTFRM.BMP Tiles/Demo
TILES="$APP/Tiles/Demo/"
MAPS="$WORK/mapas"
write_layout "$MAPS/b.Q8K" "$TILES" 21 22 23 24 25 26 27 28 29 30 31 32
write_layout "$MAPS/c.Q8K" "$TILES" 1 2 3 4 5 6 7 8 9 10 11 12
SOCKET="$XDG_RUNTIME_DIR/quadrivo-$(id -u)-$(tr -c 'A-Za-z0-9._\n-' _ <<<"$DISPLAY")-"
OTHER=""

start_wm

# Under openbox a menu's popup is sometimes typed a normal window; it is the one window named
# after the program itself.
menu_open() { [ -n "$(windows_of "$TYPE_MENU")" ] || [ -n "$(windows_of "$TYPE_NORMAL" quadrivo)" ]; }

# later_start <expected status> <arguments...>: a second start from another folder, which must
# end by itself within a few seconds.
later_start() {
    local expected="$1" status
    shift
    (cd "$MAPS" && timeout $((5 * ${E2E_TIME_SCALE:-3})) "$APP/quadrivo" "$@" >"$WORK/later.log" 2>&1)
    status=$?
    [ "$status" -eq "$expected" ] || fail "quadrivo $* ended with status $status, not $expected: $(cat "$WORK/later.log")"
}

# exported <layout name>: Exportar Bitmap of the active layout window writes <name>N.bmp beside it.
exported() {
    local before
    before="$(ls "$MAPS" | grep -c "^$1[0-9]*\.bmp$")"
    menu i e
    wait_box
    close_box
    [ "$(ls "$MAPS" | grep -c "^$1[0-9]*\.bmp$")" -gt "$before" ] || fail "no export of $1 in $MAPS"
}

is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
socket_there() { [ -S "$SOCKET" ]; }

step "the first editor listens in the runtime folder"
start_program
wait_main_window
wait_until 5 "the socket $SOCKET" socket_there
[ "$(stat -c %a "$SOCKET")" = 700 ] || [ "$(stat -c %a "$SOCKET")" = 600 ] ||
    fail "the socket is open to others: mode $(stat -c %a "$SOCKET")"

step "a later start hands a layout named relative to its own folder, and the frame comes back"
xdotool windowminimize "$MAIN"
wait_until 5 "the frame to be iconified" iconic "$MAIN"
later_start 0 b.Q8K
wait_until 5 "the frame to be shown again" not_iconic "$MAIN"
wait_until 5 "the frame to be the active window" is_active "$MAIN"
let_first_tick_pass
exported b
[ -z "$(xdotool search --onlyvisible --name "$TITLE" 2>/dev/null | grep -v -x "$MAIN")" ] ||
    fail "a second frame is on the screen"

step "hostile bytes on the socket change nothing"
python3 - "$SOCKET" <<'PY' || fail "cannot write to the socket"
import socket, sys
for payload in [b"garbage" * 1000, b"Q8KF\xff\xff\xff\xff", b"Q8KF\x00\x00\x00\x01\x00\x00\x00\x03\xc3\x28x",
                b"Q8KF\x00\x00\x00\x01\x00\x00\x00\x05rel/x", b"Q8KF\x00\x00\x00\x01", b"\x00" * (2 << 20)]:
    s = socket.socket(socket.AF_UNIX)
    s.connect(sys.argv[1])
    try:
        s.sendall(payload)
    except OSError:
        pass   # the editor dropped the connection
    s.close()
PY
sleep 0.5
kill -0 "$PID" 2>/dev/null || fail "the editor ended after the hostile bytes"
no_window "$TYPE_DIALOG" "$TITLE" || fail "hostile bytes brought up a box"
later_start 0 "$MAPS/c.Q8K"
let_first_tick_pass
exported c

# as_nobody <command...>: runs a command as the unprivileged user "nobody".
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && [ -x /usr/bin/python3 ]; then
    step "files handed by another user are refused, even through a socket opened to others"
    opened=("$WORK" "$HOME" "$XDG_RUNTIME_DIR" "$SOCKET")
    modes=()
    for place in "${opened[@]}"; do modes+=("$(stat -c %a "$place")"); done
    chmod o+x "$WORK" "$HOME" "$XDG_RUNTIME_DIR" && chmod 777 "$SOCKET"
    if ! as_nobody test -w "$SOCKET"; then
        echo "   skipped: another user cannot reach $SOCKET (a folder above the work folder is closed)"
    else
        answer="$(as_nobody /usr/bin/python3 - "$SOCKET" "$MAPS/c.Q8K" <<'PY'
import socket, struct, sys
path = sys.argv[2].encode()
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
try:
    s.sendall(b"Q8KF" + struct.pack(">II", 1, len(path)) + path)
    s.shutdown(socket.SHUT_WR)
    s.settimeout(5)
    print(s.recv(1).decode() or "closed")
except OSError:
    print("closed")
PY
)" || fail "the other user could not connect to the socket: the test shows nothing"
        [ "$answer" = closed ] || fail "the editor took files from another user (answer: $answer)"
    fi
    for i in "${!opened[@]}"; do chmod "${modes[$i]}" "${opened[$i]}"; done
    kill -0 "$PID" 2>/dev/null || fail "the editor ended after another user's connection"
fi

step "--new-instance is an editor of its own, and leaves the socket to the first"
(cd "$WORK" && "$APP/quadrivo" --new-instance >"$WORK/other.log" 2>&1) &
OTHER=$!
other_frame() { [ -n "$(xdotool search --onlyvisible --pid "$OTHER" --name "^$TITLE\$" 2>/dev/null)" ]; }
wait_until 10 "the frame of the --new-instance editor" other_frame
kill "$OTHER"
wait "$OTHER"
OTHER=""
socket_there || fail "the --new-instance editor took the socket away"
later_start 0 b.Q8K
let_first_tick_pass
exported b

step "a socket left by a killed editor is replaced"
kill -9 "$PID"
wait "$PID" 2>/dev/null
PID=""
socket_there || fail "the killed editor's socket is gone already: the test shows nothing"
start_program
wait_main_window
later_start 0 c.Q8K
let_first_tick_pass
exported c
menu a r
wait_exit 5
[ ! -e "$SOCKET" ] || fail "the socket was left behind at the end"

step "a socket place that is not the user's own is left alone"
if [ "$(id -u)" -eq 0 ]; then
    python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$SOCKET"
    chown nobody "$SOCKET"
    what="another user's socket"
else
    : >"$SOCKET"
    what="a file that is not a socket"
fi
before="$(stat -c '%i %U %F' "$SOCKET")"
start_program
wait_main_window
# The editor runs on its own: a later start cannot reach it and is an editor too.
(cd "$WORK" && "$APP/quadrivo" >"$WORK/other.log" 2>&1) &
OTHER=$!
wait_until 10 "a second editor beside $what" other_frame
kill "$OTHER"
wait "$OTHER"
OTHER=""
[ "$(stat -c '%i %U %F' "$SOCKET")" = "$before" ] || fail "$what was replaced"
# Ended as Sair ends it (the focus may still be on its way back from the other editor).
kill -TERM "$PID"
wait_exit 5
rm -f "$SOCKET"

step "a runtime folder open to others is not used"
chmod 0755 "$XDG_RUNTIME_DIR"
start_program
wait_main_window
sleep 0.5
[ -z "$(find "$XDG_RUNTIME_DIR" -type s)" ] || fail "a socket was made in a runtime folder open to others"
kill -TERM "$PID"
wait_exit 5
chmod 0700 "$XDG_RUNTIME_DIR"
echo "PASS"
