# The editor as a native Wayland client: weston (its X11 backend on this script's X server gives
# it an output and a seat) runs the desktop shell, the editor runs with QT_QPA_PLATFORM=wayland
# and no DISPLAY, and xdotool's keys and clicks go to weston's X window, which hands them to the
# focused Wayland window. The typical road: start, load the demo set, Novo, a click on a cell,
# Salvar Como; the saved file must be the expected bytes, the screen must show the placed tile,
# and the compositor must know the window by the desktop entry's id.
# Weston's own scene graph (its debug protocol, weston-debug) says where each window is and under
# which app_id: a Wayland client cannot place its windows, and xdotool sees only weston's window.
# Exits 77 (skipped) only when weston cannot start at all here.
# Usage (under an X server): bash wayland.sh <built app folder>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
install_parts System/0.bmp System/ABOUTFRM.BMP Tiles/Demo
TILES="$APP/Tiles/Demo/"
readonly APP_ID=org.quadrivo.Quadrivo
# Qt draws the title bar itself under weston, which offers no server-side decorations: a border
# of 3 pixels and a title bar of 30 around the window's contents.
readonly DECORATION_X=3 DECORATION_Y=30

command -v weston >/dev/null && command -v weston-debug >/dev/null && command -v weston-screenshooter >/dev/null ||
    fail "weston is not installed (apt-get install weston)"
# Debian's Python, with its PIL (python3-pil), whatever other python3 comes first on PATH.
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import PIL' 2>/dev/null || fail "$PYTHON with PIL is not installed (apt-get install python3-pil)"

WESTON_PID=""
SOCKET="quadrivo-wayland-$$"
stop_weston() {
    if [ -n "$WESTON_PID" ] && kill -0 "$WESTON_PID" 2>/dev/null; then
        kill "$WESTON_PID" 2>/dev/null
        wait "$WESTON_PID" 2>/dev/null
    fi
    WESTON_PID=""
}
# The program goes before its compositor; after a failure it is killed first, so that it does
# not end on its own with a broken connection in place of what failed.
# After a failure the windows weston shows and the program's last input and focus events are
# printed too.
wayland_report() {
    [ -s "$WORK/scene.txt" ] && { echo "--- weston's windows ---"; grep -a -A1 'View' "$WORK/scene.txt"; }
    [ -s "$WORK/protocol.log" ] && { echo "--- the program's last input events ---"
        grep -a 'wl_keyboard@[0-9]*\.\(enter\|leave\|key\)(\|wl_pointer@[0-9]*\.\(enter\|button\)(\|xdg_popup@' \
            "$WORK/protocol.log" | tail -n 20; }
}
trap 'status=$?; [ "$status" -eq 0 ] || [ "$status" -eq 77 ] ||
      { [ -z "$PID" ] || kill "$PID" 2>/dev/null; wayland_report >&2; };
      stop_weston; (exit "$status"); cleanup' EXIT

# The scene graph of the running compositor, into $WORK/scene.txt.
scene_graph() {
    WAYLAND_DISPLAY="$SOCKET" timeout 5 weston-debug scene-graph >"$WORK/scene.txt" 2>/dev/null
}
weston_ready() {
    kill -0 "$WESTON_PID" 2>/dev/null || return 0
    scene_graph && grep -q 'panel for output' "$WORK/scene.txt"
}

step "weston with its X11 backend"
# x8r8g8b8 through the pixman renderer: the screen holds the clients' pixels as they drew them.
weston --backend=x11-backend.so --socket="$SOCKET" --use-pixman --width=1024 --height=768 \
    --no-config --idle-time=0 --debug >"$WORK/weston.log" 2>&1 &
WESTON_PID=$!
wait_until 10 "weston to start its desktop shell" weston_ready
if ! kill -0 "$WESTON_PID" 2>/dev/null; then
    echo "SKIP: weston cannot start on this machine:" >&2
    cat "$WORK/weston.log" >&2
    WESTON_PID=""
    exit 77
fi
WESTON_WINDOW="$(xdotool search --class '^Weston Compositor$' | head -n 1)"
[ -n "$WESTON_WINDOW" ] || fail "weston's X window is not on the screen"
eval "$(xdotool getwindowgeometry --shell "$WESTON_WINDOW")"
WESTON_X=$X WESTON_Y=$Y WESTON_W=$WIDTH WESTON_H=$HEIGHT
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
[ $((WESTON_X + WESTON_W + 20)) -lt "$screen_w" ] && [ $((WESTON_Y + WESTON_H + 20)) -lt "$screen_h" ] ||
    fail "weston's window fills the X screen: its pointer cannot be placed"

# toplevel <title>: sets VIEW_X, VIEW_Y, VIEW_W, VIEW_H (in weston's output), VIEW_APP_ID and
# VIEW_SURFACE (the id of its surface, the same for the compositor and the client) of the one
# top-level window of that title; fails (status 1) when there is none.
toplevel() {
    scene_graph || return 1
    local found
    found="$("$PYTHON" - "$WORK/scene.txt" "$1" <<'EOF'
import re, sys
title = sys.argv[2]
lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
found = []
for i, line in enumerate(lines):
    m = re.search(r"role xdg_toplevel, .*surface ID (\d+), top-level window '(.*)' of (.*), 0x[0-9a-f]+\):$", line)
    if not m or m.group(2) != title:
        continue
    p = re.search(r"position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)", lines[i + 1])
    x0, y0, x1, y1 = map(int, p.groups())
    found.append(f"VIEW_X={x0} VIEW_Y={y0} VIEW_W={x1 - x0} VIEW_H={y1 - y0} VIEW_APP_ID='{m.group(3)}' "
                 f"VIEW_SURFACE={m.group(1)}")
print("\n".join(found))
EOF
)" || return 1
    [ -n "$found" ] || return 1
    [ "$(wc -l <<<"$found")" -eq 1 ] || fail "more than one window titled '$1' in weston: $found"
    eval "$found"
}
no_toplevel() { ! toplevel "$1"; }
# Whether a popup (an open menu) is on the screen.
popup_open() { scene_graph && grep -q 'role xdg_popup' "$WORK/scene.txt"; }
popup_closed() { ! popup_open; }

# keyboard_on <surface>: whether weston's keyboard focus is on that window of the program: the
# last keyboard focus event the program got is the enter of its surface.
keyboard_on() {
    grep -ao 'wl_keyboard@[0-9]*\.\(enter\|leave\)([0-9]*, wl_surface@[0-9]*' "$WORK/protocol.log" |
        tail -n 1 | grep -q "enter([0-9]*, wl_surface@$1\$"
}
# Keys go to weston's X window, and weston gives them to its focused window: focus_window
# <surface> waits until that is the given one, then keys and text are sent.
focus_window() {
    xdotool windowfocus "$WESTON_WINDOW" 2>/dev/null
    wait_until 3 "weston's keyboard focus on the program's surface $1" keyboard_on "$1"
}
# wl_menu <top access key> <entry access key>: an entry of the frame's menu bar. An open menu
# leaves the keyboard focus on the frame.
wl_menu() {
    focus_window "$FRAME_SURFACE"
    xdotool key --delay 60 "alt+$1"
    wait_until 3 "menu alt+$1 to open" popup_open
    focus_window "$FRAME_SURFACE"
    xdotool key --delay 60 "$2"
    wait_until 3 "menu alt+$1 to close" popup_closed
}
wl_choose_file() {
    wait_until 5 "the file dialog \"$1\"" toplevel "$1"
    focus_window "$VIEW_SURFACE"
    type_text "$2"
    xdotool key Return
    wait_until 5 "the file dialog \"$1\" to close" no_toplevel "$1"
}
# weston_pointer <x> <y>: weston's pointer to a point of its output. Weston's X11 backend takes
# the X pointer's place only when the pointer enters its window, and follows later motion by its
# steps, which it stops at the output's edges; so the X pointer leaves the window first (the X
# screen is larger than weston's output) and enters it again right at the point.
weston_pointer() {
    xdotool mousemove $((WESTON_X + WESTON_W + 20)) $((WESTON_Y + WESTON_H + 20))
    sleep 0.1
    xdotool mousemove $((WESTON_X + $1)) $((WESTON_Y + $2))
    sleep 0.1
}
# frame_click <x> <y>: a click at a point of the frame's contents.
frame_click() {
    weston_pointer $((FRAME_X + $1)) $((FRAME_Y + $2))
    xdotool click 1
    sleep 0.15
}

step "start: the frame as a Wayland window, not on X"
cd "$WORK" || fail "cannot enter $WORK"
: >"$WORK/program.log"
# WAYLAND_DEBUG makes the client log every request it sends and every event it gets, set_app_id
# among them, in lines of their own that begin with a time stamp; they go to a log of their own.
env -u DISPLAY WAYLAND_DISPLAY="$SOCKET" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    "$APP/quadrivo" >>"$WORK/program.log" \
    2> >(tee "$WORK/protocol.log" | grep -av '^\[ *[0-9]*\.[0-9]*\] ' >>"$WORK/program.log") &
PID=$!
wait_until 10 "the frame \"$TITLE\" in weston" toplevel "$TITLE"
# It is first shown with its contents at 720 by 520; once Qt's title bar is known, the whole
# window is brought to that size.
frame_fitted() { toplevel "$TITLE" && [ "$VIEW_W" = 720 ] && [ "$VIEW_H" = 520 ]; }
wait_until 3 "the frame to be 720x520 (first shown at ${VIEW_W}x${VIEW_H})" frame_fitted
FRAME_X=$((VIEW_X + DECORATION_X)) FRAME_Y=$((VIEW_Y + DECORATION_Y))
FRAME_APP_ID="$VIEW_APP_ID" FRAME_SURFACE="$VIEW_SURFACE"
[ -z "$(xdotool search --pid "$PID" 2>/dev/null)" ] || fail "the program has windows on the X server"

step "Tiles > Carregar de: the demo set"
# The frame has the focus: weston gives it to a window when it is first shown.
wl_menu t c
# Weston builds its keymap from the X server's layout names, so the letters bound with xmodmap
# do not reach the program: the names typed are ASCII, relative to the dialog's starting folder
# (the program's Tiles, then its Docs).
wl_choose_file Abrir "Demo/Demo.Q8S"
sleep "$(awk -v s="${E2E_TIME_SCALE:-3}" 'BEGIN { print 0.3 * s }')"

step "slot 4, Novo, a click on cell 6"
frame_click $((PANEL_X + 65 * 4 + 32)) $((PANEL_Y + 1 + 32))
focus_window "$FRAME_SURFACE"
xdotool key ctrl+n
let_first_tick_pass
frame_click $((CELLS_X + 128 + 64)) $((AREA_Y + CELLS_DY + 128 + 64))

step "Arquivo > Salvar Como"
wl_menu a c
wl_choose_file "Salvar como" "castelo.Q8K"
wait_until 5 "Docs/castelo.Q8K" exists_file "$APP/Docs/castelo.Q8K"
expect_layout_file "$APP/Docs/castelo.Q8K" "$TILES" 0 0 0 0 0 4 0 0 0 0 0 0

step "the screen shows tile 4 in cell 6 and tile 0 in cell 5"
# Tiles are drawn at natural size from the cell's top-left corner, so the cell on the screen must
# be the tile picture pixel for pixel. weston-screenshooter saves weston's output as it is (the
# debug protocol lets it), into the current folder.
weston_pointer 1000 700   # off the cells
sleep 0.5
mkdir -p "$WORK/screenshot"
(cd "$WORK/screenshot" && WAYLAND_DISPLAY="$SOCKET" timeout 10 weston-screenshooter) ||
    fail "weston-screenshooter failed"
screenshot=("$WORK"/screenshot/*.png)
[ -f "${screenshot[0]}" ] || fail "weston-screenshooter saved no picture"
"$PYTHON" - "${screenshot[0]}" "$TILES" $((FRAME_X + CELLS_X)) $((FRAME_Y + AREA_Y + CELLS_DY)) <<'EOF' ||
import sys
from PIL import Image
screen = Image.open(sys.argv[1]).convert("RGB")
tiles, x0, y0 = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
for cell, tile in ((6, 4), (5, 0)):
    c, r = (cell - 1) % 4, (cell - 1) // 4
    x, y = x0 + 128 * c, y0 + 128 * r
    shown = screen.crop((x, y, x + 128, y + 128))
    picture = Image.open(f"{tiles}{tile}.bmp").convert("RGB")
    if shown.tobytes() != picture.tobytes():
        sys.exit(f"cell {cell} on the screen at {x},{y} is not tile {tile}")
EOF
    fail "the screen does not show the layout's cells (see ${screenshot[0]} with E2E_KEEP=1)"
[ -z "${E2E_KEEP:-}" ] || echo "screenshot: ${screenshot[0]}"

step "Arquivo > Sair"
wl_menu a r
wait_exit 5

step "the window's app_id is the desktop entry's id"
[ "$FRAME_APP_ID" = "$APP_ID" ] ||
    fail "weston knows the frame by the app_id '$FRAME_APP_ID', not '$APP_ID'"
grep -q "xdg_toplevel@[0-9]*\.set_app_id(\"$APP_ID\")" "$WORK/protocol.log" ||
    fail "the program never sent set_app_id(\"$APP_ID\"): $(grep -o 'set_app_id([^)]*)' "$WORK/protocol.log")"
echo "PASS"
