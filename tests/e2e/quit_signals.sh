# SIGTERM, SIGHUP and SIGINT end the program as Arquivo > Sair does, also while a dialog is open:
# status 0, and the private settings folder (in the runtime folder, or in the temporary folder
# when the session has none; readable by its owner only) is gone.
# Usage (under an X server): bash quit_signals.sh <built app folder>
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
install_parts System Tiles/Demo
# A temporary folder of the test's own, to see what is left there.
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"

# start_caught [env option...]: the program with the three signals at their default action (a
# shell's background job would have SIGINT ignored, which the program keeps).
start_caught() {
    cd "$WORK" || fail "cannot enter $WORK"
    env --default-signal=TERM,HUP,INT "$@" "$APP/quadrivo" >"$WORK/program.log" 2>&1 &
    PID=$!
}

settings_folders() { find "$XDG_RUNTIME_DIR" "$TMPDIR" -maxdepth 1 -name 'quadrivo-settings-*'; }

# quit_by <signal> <folder the settings go to> <what is open: nothing or dialog> [env option...]
quit_by() {
    local signal="$1" parent="$2" open="$3" folder
    shift 3
    step "SIG$signal with $open open, settings in ${parent#"$WORK"/}"
    start_caught "$@"
    wait_main_window
    folder="$(settings_folders)"
    [ -n "$folder" ] && [ "$(wc -l <<<"$folder")" -eq 1 ] ||
        fail "one settings folder was expected, found: '$folder'"
    [ "$(dirname "$folder")" = "$parent" ] || fail "the settings folder $folder is not in $parent"
    [ "$(stat -c %a "$folder")" = 700 ] || fail "the settings folder has mode $(stat -c %a "$folder")"
    if [ "$open" = dialog ]; then
        menu t c
        wait_until 5 "the file dialog" found_window dialog "$TYPE_DIALOG" Abrir
    fi
    kill -s "$signal" "$PID"
    wait_exit 5
    [ -z "$(settings_folders)" ] || fail "left behind: $(settings_folders)"
    # Qt itself warns when the session has no runtime folder.
    ! grep -v '^QStandardPaths: XDG_RUNTIME_DIR not set' "$WORK/program.log" ||
        fail "the program wrote the lines above"
}

quit_by TERM "$XDG_RUNTIME_DIR" nothing
quit_by HUP "$XDG_RUNTIME_DIR" nothing
quit_by INT "$XDG_RUNTIME_DIR" nothing
# The file dialog has written Qt's settings into the folder by the time it closes.
quit_by TERM "$XDG_RUNTIME_DIR" dialog
quit_by HUP "$TMPDIR" dialog -u XDG_RUNTIME_DIR
echo "PASS"
