#!/usr/bin/env bash
# Installs what building and running the editor needs when it is missing, builds the runnable
# folder (build/app: the editor, its metafile renderer, its pictures and demo sets, and q8k), and
# starts the editor. The editor needs a display, so that is checked before anything is installed
# or built.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): the editor needs a graphical session; ./test.sh builds and tests without one, on its own virtual X servers" >&2
    exit 1
fi
source "$ROOT/scripts/setup.sh" editor
exec "${BUILD_DIR}/app/quadrivo"
