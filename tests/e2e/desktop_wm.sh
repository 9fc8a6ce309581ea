# Under a window manager (openbox): the layout window keeps only the closing keys it is given,
# every box and dialog belongs to the frame, and the program leaves no settings file behind nor
# follows one it finds. HOME and the XDG folders are an empty folder of the test's own.
# Usage (under an X server): bash desktop_wm.sh <built app folder>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
trap 'status=$?; stop_wm; (exit "$status"); cleanup' EXIT
install_parts System Tiles/Demo Collide/Demo
TILES="$APP/Tiles/Demo/"
readonly ABOUT_TITLE='Sobre o Quadrivo v. 1.1 KT'

start_wm
private_home "$WORK/home"

# Under openbox a menu's popup is sometimes typed a normal window; it is the one window named
# after the program itself.
menu_open() { [ -n "$(windows_of "$TYPE_MENU")" ] || [ -n "$(windows_of "$TYPE_NORMAL" quadrivo)" ]; }

# cancel_dialog <title>: Esc on the open file dialog.
cancel_dialog() {
    local dialog=""
    wait_until 5 "the file dialog \"$1\"" found_window dialog "$TYPE_DIALOG" "$1"
    expect_owned_dialog "$dialog" "the file dialog \"$1\"" resizable
    focus "$dialog"
    xdotool key Escape
    wait_until 5 "the file dialog \"$1\" to close" no_window "$TYPE_DIALOG" "$1"
}

# The frame's own menu bar is on show (no layout window active): only it has Aj&uda.
frame_bar_shown() {
    focus "$MAIN"
    xdotool key alt+u
    wait_until 3 "the frame's Ajuda menu" menu_open
    xdotool key Escape
    wait_until 3 "the Ajuda menu to close" menu_closed
}

step "start under openbox"
start_program
wait_main_window

step "Tiles > Carregar de: cancelled, then the demo set (the dialog starts in Tiles)"
menu t c
cancel_dialog Abrir
menu t c
choose_file Abrir "Demo/Demo.Q8S"

step "an error box from a broken tile set is owned by the frame"
mkdir -p "$APP/Tiles/Quebrado"
: >"$APP/Tiles/Quebrado/q.Q8S"
printf 'BM not a bitmap' >"$APP/Tiles/Quebrado/0.bmp"
menu t c
# The dialog offers the last name, in the demo set's folder.
choose_file Abrir "../Quebrado/q.Q8S"
wait_box
expect_owned_dialog "$BOX" "the error box"
close_box
menu t c
choose_file Abrir "../Demo/Demo.Q8S"
sleep 0.3
no_window "$TYPE_DIALOG" "$TITLE" || fail "loading the demo set again failed"

step "Ctrl+W leaves a layout window open; the information box is owned and centred"
focus "$MAIN"
xdotool key ctrl+n
let_first_tick_pass
focus "$MAIN"
xdotool key ctrl+w
sleep 0.5
# Exportar Bitmap works only from an active layout window's menu.
menu i e
wait_box
expect_owned_dialog "$BOX" "the information box"
expect_client_centred "$BOX"
close_box
wait_until 5 "NONAME11.bmp in the set's folder" exists_file "${TILES}NONAME11.bmp"

step "Salvar Como: cancelled, then a bare name (the dialog starts in Docs)"
menu a c
cancel_dialog "Salvar como"
menu a c
choose_file "Salvar como" "quadro"
wait_until 5 "Docs/quadro.Q8K" exists_file "$APP/Docs/quadro.Q8K"

step "Detectar Colisão: cancelled, then the demo collision set (the dialog starts in Collide)"
menu i d
cancel_dialog Abrir
menu i d
choose_file Abrir "Demo/Demo.Q8C"
wait_until 5 "Temp/TMP1.Q8K" exists_file "$APP/Temp/TMP1.Q8K"
let_first_tick_pass

step "Ctrl+F4 closes the two layout windows"
focus "$MAIN"
xdotool key ctrl+F4
sleep 0.3
focus "$MAIN"
xdotool key ctrl+F4
frame_bar_shown

step "Abrir: cancelled, then the saved layout by its bare name (the dialog starts in Docs)"
focus "$MAIN"
xdotool key ctrl+o
cancel_dialog Abrir
focus "$MAIN"
xdotool key ctrl+o
choose_file Abrir "quadro"
let_first_tick_pass
menu i e
wait_box
close_box
wait_until 5 "Docs/quadro2.bmp" exists_file "$APP/Docs/quadro2.bmp"

step "Arquivo > Sair: nothing was written to the configuration folders"
menu a r
wait_exit 10
left="$(find "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" -mindepth 1)"
[ -z "$left" ] || fail "the program left in the configuration folders: $left"
left="$(find "$HOME" -name 'QtProject*')"
[ -z "$left" ] || fail "Qt's settings were written: $left"

step "a Qt settings file with another last folder is neither followed nor written"
private_home "$WORK/home 2"
mkdir -p "$WORK/bogus/Demo"
: >"$WORK/bogus/Demo/Demo.Q8S"
printf 'BM not a bitmap' >"$WORK/bogus/Demo/0.bmp"
cat >"$XDG_CONFIG_HOME/QtProject.conf" <<CONF
[FileDialog]
history=file://$WORK/bogus, file://$WORK/bogus/Demo
lastVisited=file://$WORK/bogus
qtVersion=6.4.2
shortcuts=file://$WORK/bogus
sidebarWidth=90
viewMode=Detail
CONF
cp "$XDG_CONFIG_HOME/QtProject.conf" "$WORK/settings.orig"
# Without the placeholder the start fails before the tile set dialog gets its folder: the
# dialog then starts in the process's current folder, the work folder.
rm "$APP/System/0.bmp"
cp -r "$SOURCE_APP/Tiles/Demo" "$WORK/Demo"
start_program
wait_box
close_box
wait_main_window
menu t c
choose_file Abrir "Demo/Demo.Q8S"
sleep 0.3
no_window "$TYPE_DIALOG" "$TITLE" || fail "the tile set dialog did not start in the current folder"
focus "$MAIN"
xdotool key ctrl+n
let_first_tick_pass
menu i e
wait_box
close_box
wait_until 5 "NONAME11.bmp in the work folder's set" exists_file "$WORK/Demo/NONAME11.bmp"
expect_cell "$WORK/Demo/NONAME11.bmp" 1 "$WORK/Demo/0.bmp"
menu a r
wait_exit 10
cmp -s "$XDG_CONFIG_HOME/QtProject.conf" "$WORK/settings.orig" || fail "QtProject.conf was rewritten"
left="$(find "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" -mindepth 1 ! -name QtProject.conf)"
[ -z "$left" ] || fail "the program left in the configuration folders: $left"

step "a new start for the about box"
start_program
wait_box
close_box
wait_main_window
step "the about box: owned by the frame, centred, no minimise or maximise"
menu u s
wait_until 5 "the about box" found_window ABOUT "$TYPE_DIALOG" "$ABOUT_TITLE"
expect_owned_dialog "$ABOUT" "the about box"
expect_client_centred "$ABOUT"

step "minimising the about box does not leave the frame stuck"
xdotool windowminimize "$ABOUT"
sleep 0.5
if iconic "$ABOUT"; then
    # The window manager iconifies the owner with it; both come back together.
    iconic "$MAIN" || fail "the about box is iconified alone, leaving the frame blocked"
    xdotool windowactivate "$MAIN" 2>/dev/null
    wait_until 5 "the frame to come back" not_iconic "$MAIN"
    wait_until 5 "the about box to come back" not_iconic "$ABOUT"
fi
wait_until 5 "the about box on the screen" found_window ABOUT "$TYPE_DIALOG" "$ABOUT_TITLE"
focus "$ABOUT"
xdotool key Return
wait_until 5 "the about box to close" no_window "$TYPE_DIALOG" "$ABOUT_TITLE"

step "the frame still answers and closes through the window manager"
frame_bar_shown
focus "$MAIN"
xdotool key alt+F4
wait_exit 10
echo "PASS"
