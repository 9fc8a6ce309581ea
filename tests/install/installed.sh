# The program as a system install lays it out: installed into a fresh prefix (read-only, as for
# an ordinary user), started with HOME and the XDG folders in the test's own folder. The work
# folders must appear in the user's data folder, the demo set must load from the user's
# Tiles/Demo (a folder of the user's whose entries link to the installed pictures; an earlier
# version's whole-folder link gives way to it), and saving and exporting, also of a layout never
# saved, must write into the user's folders and leave the prefix byte for byte as installed.
# A layout of metafiles is drawn through the installed metafile renderer.
# Usage (under an X server): bash installed.sh <build folder> <write_metafiles program>
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

BUILD="${1:-}"
WRITE_METAFILES="${2:-}"
[ -d "$BUILD" ] && [ -x "$WRITE_METAFILES" ] || fail "usage: $0 <build folder> <write_metafiles program>"
[ -n "${DISPLAY:-}" ] || fail "no X display: run under xvfb-run"
export LC_ALL=C.UTF-8
WORK="$(mktemp -d "${TMPDIR:-/tmp}/quadrivo install ção XXXXXX")" || fail "mktemp failed"
# The installed prefix is made read-only below; give the cleanup its way back in, and hand it
# the script's own status (cleanup exits with the status it finds).
trap 'status=$?; chmod -R u+w "$WORK" 2>/dev/null; (exit "$status"); cleanup' EXIT

step "cmake --install into a fresh prefix"
PREFIX="$WORK/prefix ñ"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
APP="$PREFIX/bin"
SHARE="$PREFIX/share/quadrivo"
for f in bin/quadrivo bin/q8k libexec/quadrivo/q8k-full libexec/quadrivo/quadrivo-metafile \
         share/quadrivo/System/0.bmp share/quadrivo/System/ABOUTFRM.BMP \
         share/quadrivo/Tiles/Demo/Demo.Q8S share/quadrivo/Collide/Demo/Demo.Q8C \
         share/quadrivo/tiled/quadrivo-layout.js \
         share/applications/org.quadrivo.Quadrivo.desktop share/metainfo/org.quadrivo.Quadrivo.metainfo.xml \
         share/mime/packages/org.quadrivo.Quadrivo.xml share/icons/hicolor/256x256/apps/quadrivo.png \
         share/man/man1/quadrivo.1.gz; do
    [ -e "$PREFIX/$f" ] || fail "the install has no $f"
done
[ ! -e "$APP/System" ] || fail "the install put System beside the executable"

step "icons: the program's and the layout files' MIME type icon, at each size and scalable"
# The names as desktops look them up: the desktop entry's Icon, and the icon that the MIME
# database (made from the installed type, in a copy) gives the layout type.
app_icon="$(sed -n 's/^Icon=//p' "$PREFIX/share/applications/org.quadrivo.Quadrivo.desktop")"
mime_type="$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$PREFIX/share/mime/packages/org.quadrivo.Quadrivo.xml")"
[ "$mime_type" = application/x-quadrivo-layout ] || fail "the installed MIME type is '$mime_type'"
cp -r "$PREFIX/share/mime" "$WORK/mime"
update-mime-database "$WORK/mime" || fail "update-mime-database refuses the installed MIME type"
mime_icon="$(sed -n "s|^$mime_type:||p" "$WORK/mime/icons")"
[ "$mime_icon" = "${mime_type/\//-}" ] ||
    fail "the MIME database gives $mime_type the icon '$mime_icon', not its name with - for /"
[ "$(sed -n "s|^$mime_type:||p" "$WORK/mime/generic-icons")" = text-x-generic ] ||
    fail "the MIME database gives $mime_type no generic icon text-x-generic"
expected_icons=("scalable/apps/$app_icon.svg" "scalable/mimetypes/$mime_icon.svg")
for size in 16 22 24 32 48 64 128 256; do
    expected_icons+=("${size}x${size}/apps/$app_icon.png" "${size}x${size}/mimetypes/$mime_icon.png")
done
diff <(printf '%s\n' "${expected_icons[@]}" | LC_ALL=C sort) \
     <(cd "$PREFIX/share/icons/hicolor" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >&2 ||
    fail "the icons installed under share/icons/hicolor are not the expected ones (diff above)"
for f in "${expected_icons[@]}"; do
    [ -s "$PREFIX/share/icons/hicolor/$f" ] || fail "the installed icon $f is empty"
done
[ ! -e "$APP/q8k-full" ] || fail "the install put q8k-full on PATH, beside q8k"
[ ! -e "$APP/quadrivo-metafile" ] || fail "the install put the metafile renderer on PATH"
chmod -R a-w "$PREFIX"
touch "$WORK/installed.stamp"
# Every entry of the prefix with its kind, mode and size, and every file's checksum: a write
# that the read-only mode does not stop (the tests may run as root) still shows.
prefix_listing() {
    (cd "$PREFIX" && find . -printf '%p %y %m %s\n' | LC_ALL=C sort &&
        find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}
prefix_listing >"$WORK/prefix-before.txt"

# The validators, where they are installed, check the files as installed.
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$PREFIX/share/applications/org.quadrivo.Quadrivo.desktop" ||
        fail "desktop-file-validate refuses the installed desktop entry"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$PREFIX/share/metainfo/org.quadrivo.Quadrivo.metainfo.xml" ||
        fail "appstreamcli refuses the installed metadata"
fi

export HOME="$WORK/home"
export XDG_DATA_HOME="$HOME/dados do usuário"
export XDG_CONFIG_HOME="$HOME/config" XDG_CACHE_HOME="$HOME/cache" XDG_STATE_HOME="$HOME/state"
export XDG_RUNTIME_DIR="$HOME/runtime"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
USER_FOLDER="$XDG_DATA_HOME/quadrivo"
# The paths typed into the dialogs hold "á" and "ç".
bind_extra_letters

step "q8k: bitmaps itself, a thumbnail through the full build in libexec"
# q8k itself starts without Qt's GUI library and the metafile libraries; it finds its full build
# in libexec for what needs them (a thumbnail), and exports the demo's bitmaps itself.
if ldd "$APP/q8k" | grep -E 'libQt6Gui|libQt6Svg|libwmf|libemf2svg'; then
    fail "the installed q8k links GUI or metafile libraries"
fi
(
    cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY sh -c '
        "$1/q8k" new "$2/Tiles/Demo" -o demo.Q8K >/dev/null &&
        "$1/q8k" export demo.Q8K >/dev/null &&
        "$1/q8k" thumbnail demo.Q8K demo.png --size 64 >/dev/null' sh "$APP" "$SHARE"
) || fail "the installed q8k does not export or make a thumbnail"
[ "$(head -c 2 "$WORK/demo.bmp")" = BM ] || fail "the installed q8k export is not a BMP"
[ "$(head -c 4 "$WORK/demo.png" | tail -c 3)" = PNG ] || fail "the installed q8k thumbnail is not a PNG"

step "start: the frame, no box; the old whole-folder link gives way to a folder of links"
# Tiles/Demo as an earlier version left it: one link to the installed set.
mkdir -p "$USER_FOLDER/Tiles"
ln -s "$SHARE/Tiles/Demo" "$USER_FOLDER/Tiles/Demo"
start_program
wait_main_window
sleep 0.5
no_window "$TYPE_DIALOG" || fail "a box or dialog came up at start"
for folder in Export Docs Temp Tiles Collide; do
    [ -d "$USER_FOLDER/$folder" ] || fail "the program did not create $folder in $USER_FOLDER"
done
for set in Tiles/Demo Collide/Demo; do
    [ -d "$USER_FOLDER/$set" ] && [ ! -L "$USER_FOLDER/$set" ] ||
        fail "$USER_FOLDER/$set is not a folder of the user's"
    [ "$(ls -A "$USER_FOLDER/$set")" = "$(ls -A "$SHARE/$set")" ] ||
        fail "$USER_FOLDER/$set does not hold the entries of $SHARE/$set"
    for entry in "$SHARE/$set"/*; do
        name="${entry##*/}"
        [ "$(readlink "$USER_FOLDER/$set/$name")" = "$entry" ] ||
            fail "$USER_FOLDER/$set/$name is not a link to $entry"
    done
done

step "Tiles > Carregar de: the demo set from the user's Tiles/Demo"
menu t c
choose_file Abrir "$USER_FOLDER/Tiles/Demo/Demo.Q8S"
click_slot 4
focus "$MAIN"
xdotool key ctrl+n
let_first_tick_pass
click_cell 6

step "Imagem > Exportar Bitmap of the unsaved layout: into the user's Tiles/Demo"
# The tile set dialog made the set's folder the current folder, and a layout never saved is
# exported there: in the user's folder, beside the links.
menu i e
wait_box
wait_until 5 "Tiles/Demo/NONAME11.bmp" exists_file "$USER_FOLDER/Tiles/Demo/NONAME11.bmp"
[ ! -L "$USER_FOLDER/Tiles/Demo/NONAME11.bmp" ] || fail "the export is a link"
expect_bmp "$USER_FOLDER/Tiles/Demo/NONAME11.bmp" 512 384
expect_cell "$USER_FOLDER/Tiles/Demo/NONAME11.bmp" 1 "$SHARE/Tiles/Demo/0.bmp"
expect_cell "$USER_FOLDER/Tiles/Demo/NONAME11.bmp" 6 "$SHARE/Tiles/Demo/4.bmp"
close_box

step "Arquivo > Salvar Como: a bare name lands in the user's Docs"
menu a c
choose_file "Salvar como" "castelo.Q8K"
wait_until 5 "Docs/castelo.Q8K" exists_file "$USER_FOLDER/Docs/castelo.Q8K"
expect_layout_file "$USER_FOLDER/Docs/castelo.Q8K" "$USER_FOLDER/Tiles/Demo/" 0 0 0 0 0 4 0 0 0 0 0 0

step "Imagem > Exportar Bitmap into the user's Docs"
menu i e
wait_box
wait_until 5 "Docs/NONAME12.bmp" exists_file "$USER_FOLDER/Docs/NONAME12.bmp"
expect_bmp "$USER_FOLDER/Docs/NONAME12.bmp" 512 384
expect_cell "$USER_FOLDER/Docs/NONAME12.bmp" 6 "$SHARE/Tiles/Demo/4.bmp"
close_box

step "Arquivo > Abrir a layout of metafiles: drawn by the installed renderer"
write_metafile_layout "$WRITE_METAFILES" "$USER_FOLDER/Docs/desenhos.Q8K" "$SHARE/Tiles/Demo/"
focus "$MAIN"
xdotool key ctrl+o
choose_file Abrir "$USER_FOLDER/Docs/desenhos.Q8K"
let_first_tick_pass
menu i e
wait_box
wait_until 5 "Docs/desenhos3.bmp" exists_file "$USER_FOLDER/Docs/desenhos3.bmp"
expect_metafile_cells "$USER_FOLDER/Docs/desenhos3.bmp"
close_box

step "quit: nothing was written into the installed prefix"
# Arquivo > Sair. The Arquivo menu opened a second time comes up as a window of type normal,
# which menu() does not recognise, so the keys go without waiting for the menu's type.
focus "$MAIN"
xdotool key alt+a
sleep 0.5
xdotool key r
wait_exit 5
[ -z "$(find "$PREFIX" -newer "$WORK/installed.stamp" -print -quit)" ] ||
    fail "the program changed the installed prefix: $(find "$PREFIX" -newer "$WORK/installed.stamp")"
prefix_listing >"$WORK/prefix-after.txt"
diff "$WORK/prefix-before.txt" "$WORK/prefix-after.txt" >&2 ||
    fail "the installed prefix differs from what was installed"
echo "PASS"
