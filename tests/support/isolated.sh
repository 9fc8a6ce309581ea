#!/usr/bin/env bash
# isolated.sh <home folder> <program> [arguments...]: runs a test program with HOME and the XDG
# folders in <home folder>, emptied first, so a test never reads or writes the user's settings
# (Qt's file dialogs keep their history in $XDG_CONFIG_HOME/QtProject.conf).
set -euo pipefail
home="$1"
shift
rm -rf -- "$home"
mkdir -p -- "$home/.config" "$home/.local/share" "$home/.cache" "$home/runtime"
chmod 0700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime"
exec "$@"
