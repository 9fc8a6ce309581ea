# Helpers for the on-screen tests: sourced by each scenario script, which runs under its own X
# server (xvfb-run) and gets the built app folder as its first argument.
#
# The program runs without a window manager, so nobody hands the keyboard focus back after a
# dialog or box closes: every key sequence is preceded by an explicit focus on its target window.

set -uo pipefail

readonly TITLE='Quadrivo 1.1 KT'
# The X windows of the program can only be told apart by name and by window type.
readonly TYPE_NORMAL=_NET_WM_WINDOW_TYPE_NORMAL
readonly TYPE_DIALOG=_NET_WM_WINDOW_TYPE_DIALOG
readonly TYPE_MENU=_NET_WM_WINDOW_TYPE_DROPDOWN_MENU

# Where the frame puts things, in pixels from the top-left corner of its X window, at the
# default font: the menu bar is 18 high, the palette panel sits inside the upper tool bar's
# 4-pixel margin, and the MDI client area starts under both tool bars (18 + 93 + 20). A layout
# window's cells start inside its 4-pixel border, 24 pixels down with its title bar.
readonly PANEL_X=4 PANEL_Y=22
readonly AREA_Y=131
readonly CELLS_X=4 CELLS_DY=24

SOURCE_APP=""
WORK=""
APP=""
PID=""
MAIN=""
FAILED=""

fail() {
    FAILED=1
    echo "FAIL: $*" >&2
    local w
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
        for w in $(xdotool search --onlyvisible --pid "$PID" 2>/dev/null); do
            echo "visible window $w: '$(xdotool getwindowname "$w" 2>/dev/null)'" \
                "$(xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | sed 's/.*= //')" >&2
        done
    fi
    if [ -n "$WORK" ] && [ -s "$WORK/program.log" ]; then
        echo "--- program output ---" >&2
        cat "$WORK/program.log" >&2
    fi
    if [ -n "$WORK" ] && [ -n "${E2E_KEEP:-}" ] && command -v import >/dev/null; then
        import -window root "$WORK/failure.png" 2>/dev/null && echo "screen saved: $WORK/failure.png" >&2
    fi
    exit 1
}

step() { echo "-- $*"; }

# Every scenario ends the program through Arquivo > Sair and wait_exit, so the program's own end
# (and, in the sanitizer build, its leak check at exit) is part of every test. The program is
# killed here only after a failure; still running at a normal end is a failure of its own.
cleanup() {
    local status=$?
    [ -z "$KEYMAP_HOLDER" ] || kill "$KEYMAP_HOLDER" 2>/dev/null
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
        if [ -z "$FAILED" ]; then
            echo "FAIL: the scenario ended with the program still running" >&2
            status=1
        fi
        kill "$PID" 2>/dev/null
        wait "$PID" 2>/dev/null
    fi
    stop_session_bus
    if [ -n "$WORK" ]; then
        if [ -n "${E2E_KEEP:-}" ]; then
            echo "kept: $WORK"
        else
            rm -rf -- "$WORK"
        fi
    fi
    exit "$status"
}

# private_home [folder]: HOME and the XDG folders of the programs started from here on go into
# the folder (by default "home" in the work folder), so nothing the program or Qt writes (font
# caches, a settings file if one were ever written) reaches the user's files.
private_home() {
    export HOME="${1:-$WORK/home}"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$HOME/runtime"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" ||
        fail "cannot make the private home folders"
    chmod 0700 "$XDG_RUNTIME_DIR"
}

# e2e_init <built app folder>: a fresh work folder whose name has a space and non-ASCII letters,
# holding the program folder, whose name also has a "." (export names must cut only the file
# name at its first "."; a cut in the folder would still land inside the work folder).
e2e_init() {
    [ -n "${1:-}" ] || fail "usage: $0 <built app folder>"
    # A relative folder is taken from where the script was started: start_program changes folder.
    SOURCE_APP="$(cd -- "$1" 2>/dev/null && pwd)" || fail "no folder $1"
    [ -x "$SOURCE_APP/quadrivo" ] || fail "no program at $SOURCE_APP/quadrivo"
    [ -n "${DISPLAY:-}" ] || fail "no X display: run under xvfb-run"
    bind_extra_letters
    export LC_ALL=C.UTF-8
    WORK="$(mktemp -d "${TMPDIR:-/tmp}/quadrivo e2e ção XXXXXX")" || fail "mktemp failed"
    trap cleanup EXIT
    private_home
    APP="$WORK/jogo.2 ñandú"
    mkdir -p "$APP"
    # A copy, not a link: the program resolves its own path and works beside the executable.
    cp "$SOURCE_APP/quadrivo" "$APP/"
}

# install_parts <relative path>...: copy parts of the built app folder into the test's program folder.
install_parts() {
    local part
    for part in "$@"; do
        mkdir -p "$APP/$(dirname "$part")"
        cp -r "$SOURCE_APP/$part" "$APP/$part" || fail "cannot copy $part"
    done
}

# wait_until <seconds> <what> <command...>: poll every 0.1 s. The seconds are what the step takes
# on an idle machine; they are stretched by E2E_TIME_SCALE (3 by default) for loaded machines and
# sanitizer builds. Only a failing test waits that long.
wait_until() {
    local seconds=$(($1 * ${E2E_TIME_SCALE:-3})) what="$2"
    shift 2
    local tries=$((seconds * 10))
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "timed out after ${seconds} s waiting for: $what"
        sleep 0.1
    done
}

# Visible windows of the program: windows_of <type> [exact name].
windows_of() {
    local type="$1" name="${2:-}" w
    [ -n "$PID" ] || return 0
    for w in $(xdotool search --onlyvisible --pid "$PID" 2>/dev/null); do
        if [ -n "$name" ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" != "$name" ]; then
            continue
        fi
        # The type list names the most specific type first.
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "= $type" && echo "$w"
    done
}

# Sets the variable named by $1 to the one visible window of the given type and name.
found_window() {
    local var="$1" ids
    ids="$(windows_of "$2" "${3:-}")"
    [ -n "$ids" ] || return 1
    [ "$(wc -w <<<"$ids")" -eq 1 ] || fail "more than one window of type $2 named '${3:-}': $ids"
    printf -v "$var" '%s' "$ids"
}

no_window() { [ -z "$(windows_of "$1" "${2:-}")" ]; }

# start_program [arguments...]
start_program() {
    # The current folder resolves names without a folder (exports of NONAME windows).
    cd "$WORK" || fail "cannot enter $WORK"
    "$APP/quadrivo" "$@" >"$WORK/program.log" 2>&1 &
    PID=$!
}

wait_main_window() {
    wait_until 10 "the main window \"$TITLE\"" found_window MAIN "$TYPE_NORMAL" "$TITLE"
}

has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

focus() {
    xdotool windowfocus "$1" 2>/dev/null
    wait_until 3 "keyboard focus on window $1" has_focus "$1"
}

# Letters outside the US keymap get key codes of their own before the program starts. Otherwise
# xdotool remaps a spare key code for each such letter while typing it, and a program that reads
# the keymap a moment late (a loaded machine, a sanitizer build) sees the wrong letter or none.
KEYMAP_HOLDER=""
readonly EXTRA_LETTERS=(ccedilla atilde otilde ntilde aacute eacute iacute oacute uacute
                        acircumflex ecircumflex ocircumflex agrave udiaeresis)
bind_extra_letters() {
    command -v xmodmap >/dev/null || fail "xmodmap is not installed (x11-xserver-utils)"
    # Key codes of keys no test presses (launcher and touchpad keys), none of them a modifier:
    # 203 to 207 are Mode_switch, Meta and Super on this server.
    local codes=(183 184 191 192 193 194 195 196 197 198 199 200 201 202) i args=()
    for i in "${!EXTRA_LETTERS[@]}"; do
        args+=(-e "keycode ${codes[i]} = ${EXTRA_LETTERS[i]} ${EXTRA_LETTERS[i]^}")
    done
    # A server that resets when its last client leaves goes back to its first keymap: the
    # scenarios run on one started with -noreset, and one client stays connected in any case.
    xprop -root -spy >/dev/null 2>&1 &
    KEYMAP_HOLDER=$!
    letters_bound() {
        xmodmap "${args[@]}" || fail "cannot bind the extra letters to key codes"
        sleep 0.2
        xmodmap -pke | grep -q " = ${EXTRA_LETTERS[-1]} "
    }
    wait_until 5 "the extra letters to stay in the keymap" letters_bound
}

# Types text into the focused window; every letter of it is on the keymap (bind_extra_letters),
# capitals of the extra letters included.
type_text() {
    xdotool type --delay 12 -- "$1"
}

# A menu of the program on the screen: Qt gives its popups a menu window type, but a popup shown
# again may keep the type it was first mapped with; popups are the program's only
# override-redirect windows besides tool tips, which no test hovers long enough to raise.
menu_open() {
    [ -n "$(windows_of "$TYPE_MENU")" ] && return 0
    local w
    for w in $(xdotool search --onlyvisible --pid "$PID" 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
    done
    return 1
}
menu_closed() { ! menu_open; }

# menu <top access key> <entry access key>: chooses an entry of the menu bar on show.
menu() {
    focus "$MAIN"
    xdotool key "alt+$1"
    wait_until 3 "menu alt+$1 to open" menu_open
    xdotool key "$2"
    wait_until 3 "menu alt+$1 to close" menu_closed
}

# choose_file <dialog title> <path>: types a full path into the open file dialog and accepts it.
choose_file() {
    local dialog=""
    wait_until 5 "the file dialog \"$1\"" found_window dialog "$TYPE_DIALOG" "$1"
    focus "$dialog"
    type_text "$2"
    xdotool key Return
    wait_until 5 "the file dialog \"$1\" to close" no_window "$TYPE_DIALOG" "$1"
}

# Sets BOX to the one box titled with the application title.
wait_box() {
    BOX=""
    wait_until 5 "a box titled \"$TITLE\"" found_window BOX "$TYPE_DIALOG" "$TITLE"
}

expect_box_centred() {
    local X Y WIDTH HEIGHT SCREEN WINDOW screen_w screen_h
    read -r screen_w screen_h < <(xdotool getdisplaygeometry)
    eval "$(xdotool getwindowgeometry --shell "$BOX")"
    local dx=$((X + WIDTH / 2 - screen_w / 2)) dy=$((Y + HEIGHT / 2 - screen_h / 2))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] ||
        fail "the box at ${X},${Y} (${WIDTH}x${HEIGHT}) is not centred on the screen"
}

close_box() {
    focus "$BOX"
    xdotool key Return
    wait_until 5 "the box to close" no_window "$TYPE_DIALOG" "$TITLE"
}

main_origin() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$MAIN")"
    echo "$X $Y"
}

click_at() {
    xdotool mousemove "$1" "$2" click 1
    sleep 0.15
}

click_slot() {
    local x y
    read -r x y < <(main_origin)
    click_at $((x + PANEL_X + 65 * $1 + 32)) $((y + PANEL_Y + 1 + 32))
}

# The scroll bar under the slots: (0, 67) in the panel, 649 by 16, arrows at its ends.
click_page_right() {
    local x y
    read -r x y < <(main_origin)
    click_at $((x + PANEL_X + 649 - 8)) $((y + PANEL_Y + 67 + 8))
}

# click_cell <k>: cell k of the layout window placed at the client area's top-left corner (the
# first one opened).
click_cell() {
    local x y c=$((($1 - 1) % 4)) r=$((($1 - 1) / 4))
    read -r x y < <(main_origin)
    click_at $((x + CELLS_X + 128 * c + 64)) $((y + AREA_Y + CELLS_DY + 128 * r + 64))
}

# A new layout window fills its cells at the first tick of its 50 ms timer; nothing on the X
# side shows that, so give it a few ticks.
let_first_tick_pass() { sleep 0.5; }

exists_file() { [ -f "$1" ]; }

# expect_layout_file <file> <folder> <number>...: the file must be, byte for byte, the 12
# addresses folder + number + ".bmp" and then the 12 numbers, each line ended by CR LF.
expect_layout_file() {
    local file="$1" folder="$2" expected="$WORK/expected.Q8K" n
    shift 2
    [ $# -eq 12 ] || fail "expect_layout_file needs 12 numbers"
    : >"$expected"
    for n in "$@"; do printf '%s%s.bmp\r\n' "$folder" "$n" >>"$expected"; done
    for n in "$@"; do printf '%s\r\n' "$n" >>"$expected"; done
    if ! cmp -s "$file" "$expected"; then
        echo "expected:" >&2; cat -A "$expected" >&2
        echo "found in $file:" >&2; cat -A "$file" >&2
        fail "layout file $file differs from what was expected"
    fi
}

# write_layout <file> <folder> <number>...: a layout of the 12 cells folder + number + ".bmp".
write_layout() {
    local file="$1" folder="$2" n
    shift 2
    [ $# -eq 12 ] || fail "write_layout needs 12 numbers"
    mkdir -p "$(dirname "$file")"
    : >"$file"
    for n in "$@"; do printf '%s%s.bmp\r\n' "$folder" "$n" >>"$file"; done
    for n in "$@"; do printf '%s\r\n' "$n" >>"$file"; done
}

# Little-endian unsigned field of a file: le <file> <offset> <bytes>.
le() {
    local v=0 b i=0
    for b in $(od -An -v -tu1 -j "$2" -N "$3" "$1"); do
        v=$((v + (b << (8 * i))))
        i=$((i + 1))
    done
    echo "$v"
}

# expect_bmp <file> <width> <height>: an uncompressed 24-bit Windows bitmap, bottom-up.
expect_bmp() {
    local f="$1" w="$2" h="$3"
    [ -f "$f" ] || fail "no bitmap at $f"
    [ "$(head -c 2 "$f")" = "BM" ] || fail "$f does not start with BM"
    local size rows
    size=$(stat -c %s "$f")
    rows=$(((w * 3 + 3) / 4 * 4 * h))
    [ "$(le "$f" 2 4)" -eq "$size" ] || fail "$f: header size $(le "$f" 2 4), file size $size"
    [ "$(le "$f" 10 4)" -eq 54 ] || fail "$f: pixels at $(le "$f" 10 4), not 54"
    [ "$(le "$f" 14 4)" -eq 40 ] || fail "$f: info header of $(le "$f" 14 4) bytes, not 40"
    [ "$(le "$f" 18 4)" -eq "$w" ] || fail "$f: width $(le "$f" 18 4), not $w"
    [ "$(le "$f" 22 4)" -eq "$h" ] || fail "$f: height $(le "$f" 22 4), not $h"
    [ "$(le "$f" 26 2)" -eq 1 ] || fail "$f: planes $(le "$f" 26 2)"
    [ "$(le "$f" 28 2)" -eq 24 ] || fail "$f: $(le "$f" 28 2) bits per pixel, not 24"
    [ "$(le "$f" 30 4)" -eq 0 ] || fail "$f: compressed ($(le "$f" 30 4))"
    [ "$size" -eq $((54 + rows)) ] || fail "$f: $size bytes, not $((54 + rows))"
}

# expect_cell <export.bmp> <k> <picture.bmp>: the square of cell k in a 512 by 384 export holds
# exactly the pixels of a 128 by 128 24-bit picture.
expect_cell() {
    local export="$1" k="$2" picture="$3"
    local c=$(((k - 1) % 4)) r=$(((k - 1) / 4))
    # Rows are stored bottom-up: the cell's 128 rows start 256 - 128 r rows from the bottom.
    local first=$((256 - 128 * r))
    if ! cmp -s \
        <(od -An -v -tx1 -w1536 -j54 "$export" | awk -v a="$first" -v c="$c" \
            'NR > a && NR <= a + 128 { print substr($0, c * 384 * 3 + 1, 384 * 3) }') \
        <(od -An -v -tx1 -w384 -j54 "$picture"); then
        fail "cell $k of $export does not show the pixels of $picture"
    fi
}

# wait_exit <seconds>: the program must end by itself, with status 0.
wait_exit() {
    local tries=$(($1 * 10))
    # Until it is waited for, an ended child is a zombie that kill -0 still finds.
    while [ -e "/proc/$PID" ] && [ "$(cut -d' ' -f3 "/proc/$PID/stat" 2>/dev/null)" != Z ]; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "the program did not end within $1 s"
        sleep 0.1
    done
    local status
    wait "$PID"
    status=$?
    PID=""
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# --- A window manager on the virtual screen (openbox), for what only a managed desktop shows.

WM_PID=""

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# start_wm: openbox on this display, with a home of its own inside the work folder.
start_wm() {
    command -v openbox >/dev/null || fail "openbox is not installed"
    local home="$WORK/wm home"
    mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_CACHE_HOME="$home/cache" openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    wait_until 10 "openbox to manage the screen" wm_running
}

stop_wm() {
    if [ -n "$WM_PID" ] && kill -0 "$WM_PID" 2>/dev/null; then
        kill "$WM_PID" 2>/dev/null
        wait "$WM_PID" 2>/dev/null
    fi
    WM_PID=""
}

# The window a window is transient for, as a decimal id (empty when none).
transient_for() {
    local id
    id="$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')"
    [ -n "$id" ] && echo $((id))
}

# expect_owned_dialog <window> <what> [resizable]: transient for the frame, no minimise or
# maximise in the window's own hints and, unless resizable, no maximise offered by the window
# manager (openbox offers minimise on every window, and maximise on every resizable one, whatever
# the hints say).
expect_owned_dialog() {
    local w="$1" what="$2" resizable="${3:-}" hints flags functions decorations
    [ "$(transient_for "$w")" = "$MAIN" ] ||
        fail "$what is transient for '$(transient_for "$w")', not the frame $MAIN"
    hints="$(xprop -id "$w" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.*= //p')"
    [ -n "$hints" ] || fail "$what has no _MOTIF_WM_HINTS"
    IFS=', ' read -r flags functions decorations _ <<<"$hints"
    # Functions: 1 all, 8 minimise, 16 maximise. Decorations: 1 all, 32 minimise, 64 maximise.
    (((flags & 1) == 0 || (functions & (1 | 8 | 16)) == 0)) ||
        fail "$what offers minimise or maximise in its functions ($hints)"
    (((flags & 2) == 0 || (decorations & (1 | 32 | 64)) == 0)) ||
        fail "$what asks for minimise or maximise buttons ($hints)"
    [ -n "$resizable" ] || ! xprop -id "$w" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep -q MAXIMIZE ||
        fail "the window manager offers to maximise $what"
}

# expect_client_centred <window>: the window itself (inside the window manager's frame) is centred
# on the screen within 2 pixels. (xdotool's position of a reparented window is off by the frame.)
# The window manager may place a new window first and apply the program's own position a moment
# later, so the position is polled for a while before it counts as wrong.
client_centred() {
    local x y w h screen_w screen_h
    read -r screen_w screen_h < <(xdotool getdisplaygeometry)
    read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF }
        /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF }
        END { print x, y, w, h }')
    CLIENT_PLACE="${x},${y} (${w}x${h})"
    local dx=$((x + w / 2 - screen_w / 2)) dy=$((y + h / 2 - screen_h / 2))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}
expect_client_centred() {
    local tries=$((10 * ${E2E_TIME_SCALE:-3}))
    CLIENT_PLACE=""
    while ! client_centred "$1"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "window $1 at $CLIENT_PLACE is not centred on the screen"
        sleep 0.1
    done
}

# Whether the window manager has the window iconified (WM_STATE Iconic).
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
not_iconic() { ! iconic "$1"; }

# write_metafile_layout <write_metafiles program> <layout> <tile folder>: writes desenho.emf and
# desenho.wmf into the test's folder and a layout naming them in cells 1 and 2, tile 0 of the
# folder in the others.
write_metafile_layout() {
    local pictures="$WORK/desenhos"
    mkdir -p "$pictures"
    "$1" "$pictures" || fail "cannot write the metafiles"
    {
        printf '%s\r\n' "$pictures/desenho.emf" "$pictures/desenho.wmf"
        for _ in $(seq 10); do printf '%s0.bmp\r\n' "$3"; done
        for _ in $(seq 12); do printf '0\r\n'; done
    } >"$2"
}

# expect_metafile_cells <export>: cells 1 and 2 show the drawing of write_metafiles, a rectangle
# (10, 5, 20 by 15) in colour 18, 52, 86, on white.
expect_metafile_cells() {
    local cell_x found
    for cell_x in 0 128; do
        found="$(od -An -v -tx1 -j $((54 + (383 - 12) * 1536 + (cell_x + 20) * 3)) -N 3 "$1" | tr -d ' \n')"
        [ "$found" = 563412 ] || fail "the cell at x $cell_x of $1 does not show the metafile's rectangle: $found"
        found="$(od -An -v -tx1 -j $((54 + (383 - 2) * 1536 + (cell_x + 2) * 3)) -N 3 "$1" | tr -d ' \n')"
        [ "$found" = ffffff ] || fail "the cell at x $cell_x of $1 is not white beside the rectangle: $found"
    done
}

# --- A session bus of the test's own (dbus-run-session), with the accessibility bus that
# at-spi2-core starts on it, for what assistive tools see of the program.

BUS_PID="" BUS_ALIVE=""

# start_session_bus: a session bus for the programs started from here on, made with the private
# home (so its helpers write nothing of the user's). It lives until stop_session_bus (or the end
# of the test) removes the file its command waits on.
start_session_bus() {
    command -v dbus-run-session >/dev/null || fail "dbus-run-session is not installed (dbus-bin)"
    BUS_ALIVE="$WORK/session bus"
    : >"$BUS_ALIVE"
    dbus-run-session -- bash -c 'printf "%s" "$DBUS_SESSION_BUS_ADDRESS" >"$1.address"
        while [ -e "$1" ]; do sleep 0.1; done' _ "$BUS_ALIVE" >"$WORK/bus.log" 2>&1 &
    BUS_PID=$!
    wait_until 5 "the session bus" test -s "$BUS_ALIVE.address"
    DBUS_SESSION_BUS_ADDRESS="$(cat "$BUS_ALIVE.address")"
    export DBUS_SESSION_BUS_ADDRESS
}

stop_session_bus() {
    [ -n "$BUS_PID" ] || return 0
    rm -f -- "$BUS_ALIVE"
    wait "$BUS_PID" 2>/dev/null
    BUS_PID=""
}
