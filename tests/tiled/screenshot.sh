#!/usr/bin/env bash
# Takes docs/screenshot-tiled.png: Tiled, on a private X server with a home of its own holding
# only the extension, showing a layout of the demo set opened as a map.
# Usage: bash tests/tiled/screenshot.sh <built app folder> [docs folder]
# Needs tiled, xvfb-run, openbox, xdotool and ImageMagick (import, convert); not run as a test.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1500x860x24 -noreset" bash "$0" "$@"
fi
fail() { echo "screenshot: $*" >&2; exit 1; }
APP="$(cd "${1:?usage: $0 <built app folder> [docs folder]}" && pwd)"
DOCS="$(cd "${2:-$(dirname "${BASH_SOURCE[0]}")/../../docs}" && pwd)"
[ -f "$APP/tiled/quadrivo-layout.js" ] || fail "no extension in $APP/tiled"
command -v import >/dev/null || fail "ImageMagick's import is needed"

WORK="$(mktemp -d /tmp/quadrivo-tiled-XXXXXX)"
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf -- "$WORK"
}
trap cleanup EXIT
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_CACHE_HOME="$WORK/home/.cache" XDG_RUNTIME_DIR="$WORK/runtime" LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME/tiled/extensions" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
ln -s "$APP/tiled/quadrivo-layout.js" "$XDG_CONFIG_HOME/tiled/extensions/"
# Tiled looks for news and updates on the network at start: not here.
mkdir -p "$XDG_CONFIG_HOME/mapeditor.org"
printf '[Install]\nCheckForUpdates=false\nDisplayNews=false\n' >"$XDG_CONFIG_HOME/mapeditor.org/tiled.conf"

# A short layout folder: its path shows in the title and the tileset's pictures.
mkdir -p "$WORK/jogo/Docs"
cp -r "$APP/Tiles" "$WORK/jogo/"
sets="$WORK/jogo/Tiles/Demo/"
numbers=(20 21 22 23 208 34 35 208 40 41 42 43)
{
    for n in "${numbers[@]}"; do printf '%s%s.bmp\r\n' "$sets" "$n"; done
    for n in "${numbers[@]}"; do printf '%s\r\n' "$n"; done
} >"$WORK/jogo/Docs/castelo.Q8K"

openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
(cd "$WORK/jogo/Docs" && exec tiled castelo.Q8K) >"$WORK/tiled.log" 2>&1 &
pids+=($!)
win=""
for _ in $(seq 1 100); do
    win="$(xdotool search --pid "${pids[1]}" --name 'castelo' 2>/dev/null | head -n 1 || true)"
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { cat "$WORK/tiled.log" >&2; fail "Tiled showed no window for the layout"; }
xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool windowsize --sync "$win" 1500 860 2>/dev/null || true
xdotool key --window "$win" ctrl+0 2>/dev/null || true   # the map at its own size
sleep 2   # the tileset's pictures and the map view settle
import -window root "$WORK/full.png"
convert "$WORK/full.png" -resize 1000x -colors 256 -strip "PNG8:$DOCS/screenshot-tiled.png"
echo "$DOCS/screenshot-tiled.png"
