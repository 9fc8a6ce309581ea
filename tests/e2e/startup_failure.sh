# A start without the palette placeholder System/0.bmp: one error box before the main window,
# then the main window opens all the same and no work folder is created.
# Usage (under an X server): bash startup_failure.sh <built app folder>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
install_parts System/ABOUTFRM.BMP

no_work_folder() {
    local folder
    for folder in Export Docs Temp Tiles Collide; do
        [ ! -e "$APP/$folder" ] || fail "$folder was created $1"
    done
}

step "start: the error box comes first"
start_program
wait_box
no_window "$TYPE_NORMAL" "$TITLE" || fail "the main window is on the screen before the error box"
no_work_folder "before the error box was closed"

step "closing the box lets the main window open"
close_box
wait_main_window
sleep 0.3
no_window "$TYPE_DIALOG" || fail "another box or dialog followed the first error box"
no_work_folder "after the failed start"

step "one click on the scroll bar's arrow: one page change, one box"
# Without a set the page change looks for the pictures by bare name in the current folder.
click_page_right
wait_box
# Longer than the scroll bar's auto-repeat delay: the box must not let the arrow keep stepping.
sleep 0.6
boxes="$(windows_of "$TYPE_DIALOG" "$TITLE" | wc -l)"
[ "$boxes" -eq 1 ] || fail "one click on the arrow brought $boxes error boxes"
close_box
sleep 0.6
no_window "$TYPE_DIALOG" || fail "another error box followed the closed one"

step "Arquivo > Sair"
menu a r
wait_exit 5
echo "PASS"
